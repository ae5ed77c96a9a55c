// The invoice imports at the size of a busy dealer: 100,000 stored
// declarations. Each figure of the duplicate test through the payload index
// stands beside the same work with a plain LIKE '%VIN%' scan of every payload,
// measured in the same run on a copy of the same store.
//
// First, in the fresh process, the peak memory of a backup import of a large
// file (50 MB unless given), which is read as a stream.
//
//   bench_import [stored] [invoices] [backup lines] [LIKE sample] [backup MB]
#include "import/BackupFile.h"
#include "import/BackupImport.h"
#include "import/InvoiceConnection.h"
#include "import/InvoiceImport.h"
#include "import/InvoicePayload.h"
#include "import/InvoicePoll.h"
#include "import/StoreTransaction.h"
#include "platform/GbkCodec.h"
#include "platform/UserPrompt.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "store/FieldTable.h"
#include "tests/import/BackupLines.h"
#include "tests/import/InvoiceDatabase.h"
#include "tests/mock/MockClock.h"
#include "tests/platform/OdbcFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDate Today(2026, 12, 13);
const QString Dealer = u"广州南方汽车有限公司"_s;
const QString DealerNumber = u"440100123456789"_s;

class QuietPrompt : public UserPrompt
{
public:
    void message(Icon, const QString& text, const QString&) override { last = text; }
    bool question(const QString&, const QString&) override { return true; }
    QString last;
};

// A VIN as one dealer's look: the same maker, model, year and plant (the
// first ten characters), a serial number unique per n.
QString vin(quint64 n)
{
    return u"LSVAB4187E%1"_s.arg(n % 10000000, 7, 10, QChar(u'0'));
}

QString payload(quint64 n)
{
    QStringList v = {u"20260101"_s,
                     u"144001234567"_s,
                     QString::number(10000000 + n),
                     u"张三%1"_s.arg(n),
                     u"1"_s,
                     u"440101199001011234"_s,
                     u"13800000000"_s,
                     u"广州市天河区天河路%1号"_s.arg(n % 997),
                     u"510000"_s,
                     u"E%1"_s.arg(n),
                     vin(n),
                     u"150000.00"_s,
                     DealerNumber,
                     u"广州市天河路1号"_s,
                     u"020-12345678"_s,
                     u"工商银行"_s,
                     u"6222020200001234567"_s,
                     u"144010000"_s,
                     u"17%"_s,
                     u"桑塔纳 SVW7182"_s,
                     u"0"_s,
                     u"5"_s,
                     QString(),
                     u"5210"_s,
                     u"159"_s,
                     u"汽车"_s,
                     u"上海大众汽车有限公司"_s,
                     u"手动 1.8L"_s,
                     u"现金"_s};
    return v.join(u'\n');
}

// The process's resident memory in MB, from /proc: now (VmRSS) or at its
// peak since resetPeakMemory (VmHWM).
double memoryMb(const char* key)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

void resetPeakMemory()
{
    QFile refs(u"/proc/self/clear_refs"_s);
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// A backup file of at least mb megabytes, written line by line; its line
// count. One line in ten is of one of the 20 known dealers (4401001234100nn)
// and is stored; every line is read, checked and mapped all the same.
int writeLargeBackupFile(const QString& path, int mb)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    int lines = 0;
    while (out.size() < qint64(mb) * 1000 * 1000) {
        const QString seller = lines % 10 == 0 ? u"4401001234%1"_s.arg(10000 + lines / 10 % 20)
                                               : u"4402009999%1"_s.arg(10000 + lines % 20);
        QStringList values = BackupLines::invoiceValues(vin(4'000'000 + lines), seller);
        values[29] = u"广州市某某汽车用品有限公司%1"_s.arg(lines);
        out.write(GbkCodec::encode(BackupLines::line(values)) + "\r\n");
        ++lines;
    }
    return lines;
}

double seconds(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e9;
}

// The processor time of this process so far: on a machine shared with
// others' work it moves far less than the time on the clock.
double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// The store file with `count` declarations of earlier vehicles (VIN numbers
// from 1'000'000 up), made through the same schema as the program's.
bool makeStore(const QString& file, int count)
{
    {
        DBClass schema(file);
        if (!schema.isConnected())
            return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"bulk"_s);
    db.setDatabaseName(file);
    bool ok = db.open();
    if (ok) {
        QSqlQuery q(db);
        ok = q.exec(u"BEGIN"_s) &&
             q.prepare(u"INSERT INTO TaxValues (TaxValues, FillDate, EID) VALUES (?, ?, ?)"_s);
        for (int i = 0; ok && i < count; ++i) {
            q.addBindValue(payload(1'000'000 + i));
            q.addBindValue(u"2026-01-01"_s);
            q.addBindValue(1 + i % 5);
            ok = q.exec();
        }
        ok = ok && q.exec(u"COMMIT"_s);
        db.close();
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"bulk"_s);
    return ok;
}

bool copyStore(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

bool likeStored(DBClass& db, const QString& text)
{
    const auto rs =
        db.SelectRec(u"Select Exists (Select 1 From TaxValues Where TaxValues Like ? Escape '\\')"_s,
                     {DBClass::likePattern(text)});
    return rs && rs->value(0).toLongLong() != 0;
}

// The store half with the LIKE scan in place of the index, in the same
// batches: n invoices.
int storeWithLike(DBClass& db, const ImportedInvoiceList& invoices, int n, bool batched = true)
{
    int stored = 0;
    StoreTransaction batch(db);
    for (int i = 0; i < n && i < invoices.size(); ++i) {
        if (batched && i % StoreTransaction::MaxRecords == 0) {
            batch.commit();
            batch.begin();
        }
        if (likeStored(db, invoices.at(i).vin))
            continue;
        FieldTable d{
            {u"TaxValues"_s, invoices.at(i).payload}, {u"FillDate"_s, u"2026-12-13"_s}, {u"EID"_s, u"1"_s}};
        d.appendSpare();
        qint64 id = 0;
        if (db.InsertRecRID(u"TaxValues"_s, d, u"ID"_s, id).isEmpty())
            ++stored;
    }
    batch.commit();
    return stored;
}

int pollOnce(InvoicePoll& poll)
{
    int stored = -1;
    QEventLoop loop;
    QObject::connect(&poll, &InvoicePoll::runFinished, &loop, [&](int n) {
        stored = n;
        loop.quit();
    });
    poll.updateNow();
    loop.exec();
    return stored;
}

} // namespace

int main(int argc, char* argv[])
{
    OdbcFixture odbc; // before the first ODBC call
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int storedCount = args.value(1, u"100000"_s).toInt();
    const int invoiceCount = args.value(2, u"1000"_s).toInt();
    const int backupLines = args.value(3, u"10000"_s).toInt();
    const int likeSample = args.value(4, u"200"_s).toInt();
    const int backupMb = args.value(5, u"50"_s).toInt();

    QTemporaryDir dir;
    MockClock clock{Today};
    QuietPrompt prompt;
    {
        QDir(dir.path()).mkdir(u"memory"_s);
        const QString folder = dir.filePath(u"memory"_s);
        const QString file = folder + u"/fp_bfhf.txt"_s;
        const int lines = writeLargeBackupFile(file, backupMb);
        const double fileMb = QFileInfo(file).size() / 1e6;
        {
            EDBClass dealers(QString(folder + u"/Enterprise.dbf"_s));
            for (int i = 0; i < 20; ++i) {
                dealers.SetIniData(u"经销商%1"_s.arg(i), u"地址"_s, u"020"_s,
                                   u"4401001234%1"_s.arg(10000 + i), u"144010000"_s, u"工行"_s, u"1"_s,
                                   u"5210"_s, u"159"_s);
            }
        }
        DBClass business(QString(folder + u"/BizData.dbf"_s));
        BackupImport import(business, QString(folder + u"/Enterprise.dbf"_s), prompt, clock);
        import.setSummaryShown(false);
        const double before = memoryMb("VmRSS:");
        resetPeakMemory();
        BackupImport::Result r;
        const double t = seconds([&] { r = import.importFile(file); });
        const double peak = memoryMb("VmHWM:");
        std::printf("-- backup file of %.1f MB (%d lines), read as a stream\n", fileMb, lines);
        std::printf("backup import: %8.1f s, %d stored; peak memory %.1f MB (%.1f MB before the import)\n", t,
                    r.stored, peak, before);
        QFile::remove(file);
    }

    // A value longer than any field is refused before it is searched for or
    // stored: the time grows with the value's length, not its square.
    std::printf("\n-- one value far longer than any field, refused\n");
    for (const int mb : {1, 5, 10}) {
        QVariantHash row{{u"kprq"_s, Today},
                         {u"jdhm"_s, u"00012345"_s},
                         {u"cjhm"_s, u"LSVAA49J132047951"_s},
                         {u"ghdw"_s, QString(mb * 1'000'000 / 2, u'张')}};
        ImportedInvoice invoice;
        const double t = seconds([&] { invoice = InvoicePayload::invoice(row, u"440100123456789"_s); });
        std::printf("invoice row, buyer of %2d MB:   %8.1f ms (refused: %s)\n", mb, t * 1000,
                    invoice.tooLong ? "yes" : "no");
    }
    // The buyer as the line's last value: no separator after it lies too far
    // for the line to be split. A line beyond 1 MB is refused whole.
    for (const int kb : {100, 400, 900}) {
        QStringList v = BackupLines::invoiceValues(u"LSVAA49J132047951"_s, u"440100123456789"_s).mid(0, 30);
        v[29] = QString(kb * 1000 / 2, u'张');
        const QByteArray bytes = BackupLines::fileBytes({BackupLines::line(v)});
        BackupFile file;
        const double t = seconds([&] { file.readBytes(bytes); });
        std::printf("backup line, buyer of %4d KB: %8.1f ms (passed over: %d)\n", kb, t * 1000,
                    file.passedOverCount());
    }

    odbc.setUserDataSources({u"jdcxs_invoice21"_s});
    const QString seed = dir.filePath(u"seed.dbf"_s);
    const QString indexed = dir.filePath(u"BizData.dbf"_s);
    const QString scanned = dir.filePath(u"BizData-like.dbf"_s);
    std::printf("making a store of %d declarations ... ", storedCount);
    std::fflush(stdout);
    const double made = seconds([&] { makeStore(seed, storedCount); });
    std::printf("%.1f s\n", made);
    if (!copyStore(seed, indexed) || !copyStore(seed, scanned))
        return 1;

    {
        InvoiceDatabase invoices(odbc.databaseFile());
        invoices.addDealer(Dealer, DealerNumber);
        invoices.exec(u"BEGIN"_s);
        for (int i = 0; i < invoiceCount; ++i) {
            InvoiceDatabase::Invoice inv;
            inv.kprq = Today.addDays(-(i % 90));
            inv.cjhm = vin(i);
            inv.nsrsbh = DealerNumber;
            invoices.addInvoice(inv);
        }
        // Older invoices and other dealers' invoices the query passes over.
        for (int i = 0; i < 4 * invoiceCount; ++i) {
            InvoiceDatabase::Invoice inv;
            inv.kprq = Today.addDays(-100 - i % 300);
            inv.cjhm = vin(500'000 + i);
            inv.nsrsbh = i % 2 ? DealerNumber : u"440100999999999"_s;
            invoices.addInvoice(inv);
        }
        invoices.exec(u"COMMIT"_s);
    }

    std::printf("\n-- invoice database poll: %d new invoices, %d stored declarations\n", invoiceCount,
                storedCount);
    ImportedInvoiceList read;
    const double reading = seconds([&] {
        InvoiceConnection c;
        c.open(u"jdcxs_invoice21"_s, InvoiceLogin());
        read = c.invoices(DealerNumber, InvoiceImport::startDate(Today), InvoiceImport::endDate(Today))
                   .value_or(ImportedInvoiceList());
    });
    std::printf("connect and read %lld invoices over ODBC (worker thread):  %8.3f s\n",
                static_cast<long long>(read.size()), reading);
    {
        DBClass business(indexed);
        InvoicePoll poll(business, prompt, clock, 1, Dealer);
        poll.setDataSource(u"jdcxs_invoice21"_s);
        int stored = 0;
        const double first = seconds([&] { stored = pollOnce(poll); });
        std::printf("poll, all new, payload index:     %8.3f s whole run (%d stored)\n", first, stored);
        const double again = seconds([&] { stored = pollOnce(poll); });
        std::printf("poll, nothing new, payload index: %8.3f s whole run, on the worker (%d stored)\n", again,
                    stored);
        const double steady = seconds([&] { stored = pollOnce(poll); });
        std::printf("the next poll, store unchanged:   %8.3f s whole run (%d stored)\n", steady, stored);
        // What the window's thread does when all are new / none is: the store half.
        copyStore(seed, dir.filePath(u"ui.dbf"_s));
        DBClass ui(dir.filePath(u"ui.dbf"_s));
        InvoiceImport import(ui, prompt, clock);
        int storedFirst = 0;
        const double uiFirst = seconds([&] {
            for (qsizetype i = 0; i < read.size(); i += InvoicePoll::StoreSlice)
                storedFirst += import.store(read.mid(i, InvoicePoll::StoreSlice), 1).stored;
        });
        const double uiAgain = seconds([&] { import.store(read, 1); });
        std::printf("  window thread, all new:          %8.3f s (%d stored) in slices of %d, %.3f s each\n",
                    uiFirst, storedFirst, InvoicePoll::StoreSlice,
                    uiFirst * InvoicePoll::StoreSlice / qMax<qsizetype>(1, read.size()));
        std::printf("  window thread, nothing new, had the worker not sorted them out: %8.3f s\n", uiAgain);
    }
    {
        DBClass business(scanned);
        const int n = int(read.size());
        int stored = 0;
        const double first = seconds([&] { stored = storeWithLike(business, read, n); });
        std::printf("poll, all new, LIKE scan:         %8.3f s + read (%d stored)\n", first, stored);
        const double again = seconds([&] { stored = storeWithLike(business, read, n); });
        std::printf("poll, nothing new, LIKE scan:     %8.3f s + read, all of it on the window's thread\n",
                    again);
        // The stores one by one, each its own commit.
        ImportedInvoiceList more;
        for (int i = 0; i < 100; ++i)
            more.append({payload(3'000'000 + i), vin(3'000'000 + i), QString(), QString()});
        const double single = seconds([&] { storeWithLike(business, more, 100, false); });
        std::printf("  for scale: a store in its own commit, duplicate test included: %.2f ms\n",
                    single * 10);
    }

    std::printf("\n-- backup file: %d lines into %d stored declarations\n", backupLines, storedCount);
    const QString dealerFile = dir.filePath(u"Enterprise.dbf"_s);
    {
        EDBClass dealers(dealerFile);
        for (int i = 0; i < 20; ++i) {
            dealers.SetIniData(u"经销商%1"_s.arg(i), u"地址"_s, u"020"_s, u"4401001234%1"_s.arg(10000 + i),
                               u"144010000"_s, u"工行"_s, u"1"_s, u"5210"_s, u"159"_s);
        }
    }
    QStringList lines;
    for (int i = 0; i < backupLines; ++i)
        lines.append(BackupLines::line(
            BackupLines::invoiceValues(vin(2'000'000 + i), u"4401001234%1"_s.arg(10000 + i % 20))));
    const QString backupFile = dir.filePath(u"fp_bfhf.txt"_s);
    BackupLines::write(backupFile, BackupLines::fileBytes(lines));
    copyStore(seed, indexed);
    {
        DBClass business(indexed);
        BackupImport import(business, dealerFile, prompt, clock);
        BackupImport::Result r;
        const double cpu = cpuSeconds();
        const double t = seconds([&] { r = import.importFile(backupFile); });
        std::printf("backup import, payload index: %8.3f s  (%d stored, %.2f ms a line; processor %.3f s)\n",
                    t, r.stored, t * 1000 / backupLines, cpuSeconds() - cpu);
        const double again = seconds([&] { r = import.importFile(backupFile); });
        std::printf("the same file again:          %8.3f s  (%d stored)\n", again, r.stored);
    }
    {
        // A dealer switching to this program brings its whole history: the
        // first import into an empty store, timed a tenth at a time to show
        // whether a line costs more as the store grows.
        const int first = storedCount;
        const int parts = 10;
        const QString empty = dir.filePath(u"first.dbf"_s);
        QFile::remove(empty);
        DBClass business(empty);
        BackupImport import(business, dealerFile, prompt, clock);
        double total = 0;
        double cpu = 0;
        int stored = 0;
        QStringList perPart;
        for (int p = 0; p < parts; ++p) {
            QStringList part;
            for (int i = p * first / parts; i < (p + 1) * first / parts; ++i)
                part.append(BackupLines::line(
                    BackupLines::invoiceValues(vin(5'000'000 + i), u"4401001234%1"_s.arg(10000 + i % 20))));
            BackupLines::write(backupFile, BackupLines::fileBytes(part));
            BackupImport::Result r;
            const double cpuBefore = cpuSeconds();
            const double t = seconds([&] { r = import.importFile(backupFile); });
            cpu += cpuSeconds() - cpuBefore;
            total += t;
            stored += r.stored;
            perPart.append(QString::number(t * 1000 * parts / first, 'f', 2));
        }
        std::printf("first import of %d lines into an empty store: %8.3f s (%d stored; processor %.3f s); "
                    "ms a line by tenths: %s\n",
                    first, total, stored, cpu, qPrintable(perPart.join(u' ')));
    }
    {
        // A sample of the lines with the LIKE scan, scaled to the whole file.
        copyStore(seed, scanned);
        DBClass business(scanned);
        EDBClass dealers(dealerFile);
        const int sample = qMin(likeSample, backupLines);
        int stored = 0;
        const double t = seconds([&] {
            StoreTransaction batch(business);
            batch.begin();
            QHash<QString, BackupImport::Dealer> matches; // looked up once a number, as the import does
            for (int i = 0; i < sample; ++i) {
                const QString number = u"4401001234%1"_s.arg(10000 + i % 20);
                if (!matches.contains(number))
                    BackupImport::matchDealer(dealers, number, &matches[number]);
                const BackupImport::Dealer match = matches.value(number);
                const QString v = vin(2'000'000 + i);
                if (likeStored(business, v))
                    continue;
                FieldTable d{{u"TaxValues"_s, payload(2'000'000 + i)},
                             {u"FillDate"_s, u"2026-12-13"_s},
                             {u"EID"_s, QString::number(match.id)}};
                d.appendSpare();
                qint64 id = 0;
                if (business.InsertRecRID(u"TaxValues"_s, d, u"ID"_s, id).isEmpty())
                    ++stored;
            }
            batch.commit();
        });
        std::printf(
            "backup import, LIKE scan:     %8.3f s  (%d-line sample: %.2f ms a line, %.1f s for %d lines)\n",
            t * backupLines / sample, sample, t * 1000 / sample, t * backupLines / sample, backupLines);
    }
    return 0;
}
