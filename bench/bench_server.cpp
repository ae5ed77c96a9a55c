// The store's figures at 100,000 declarations on a PostgreSQL server, beside
// the same work on the SQLite files in the same run: inserts, the duplicate
// tests (a VIN anywhere in any payload, the exact payload) beside a plain scan
// of every payload, the window's lists and how soon they follow another
// seat's commit, backup imports of 10,000 lines into
// them and of 100,000 into an empty store, and a checked backup of them all.
// The stored payloads are one dealer's: every VIN begins with the same ten
// characters and only the serials differ.
//
// The server is a private one, started for the run (initdb in a temporary
// folder, a unix socket) and syncing each commit to disk as the files do.
// Without the server programs the run prints why and gives the files' figures
// alone.
//
//   bench_server [stored] [backup lines] [lines into an empty store]      (100000, 10000, 100000)
#include "backup/StoreBackup.h"
#include "bench/BenchText.h"
#include "declaration/InputCheck.h"
#include "declaration/MainForm.h"
#include "declaration/StoredDeclarations.h"
#include "import/BackupImport.h"
#include "platform/Clock.h"
#include "platform/UserPrompt.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "store/NameSearch.h"
#include "store/StoreChanges.h"
#include "store/StoreCopy.h"
#include "store/StoreLocation.h"
#include "tests/import/BackupLines.h"
#include "tests/mock/MockClock.h"
#include "tests/seats/PgTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

QTextStream out(stdout);

class QuietPrompt : public UserPrompt
{
public:
    void message(Icon, const QString& text, const QString&) override { last = text; }
    bool question(const QString&, const QString&) override { return true; }
    QString last;
};

const QString DealerNumber = u"440100123410000"_s;

// One dealer's VINs: maker, model, year and plant shared, the serial differs.
QString vin(qint64 n)
{
    return u"LSVAB4187E%1"_s.arg(n % 10000000, 7, 10, QChar(u'0'));
}

QString digits(QRandomGenerator& random, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + random.bounded(10));
    return s;
}

QString chinese(QRandomGenerator& random, int n)
{
    return chineseText(random, n);
}

// 29 values joined by line feeds, about 700 bytes in UTF-8; the same n gives
// the same payload on both stores.
QString payload(qint64 n)
{
    QRandomGenerator random(static_cast<quint32>(n * 2654435761u + 20070501));
    const QStringList values{u"20070501"_s,
                             digits(random, 12),
                             digits(random, 8),
                             chinese(random, 3),
                             u"1"_s,
                             digits(random, 18),
                             chinese(random, 24),
                             digits(random, 11),
                             digits(random, 6),
                             u"银行转帐"_s,
                             vin(n),
                             u"128000.00"_s,
                             DealerNumber,
                             chinese(random, 20),
                             digits(random, 19),
                             digits(random, 9),
                             u"17%"_s,
                             chinese(random, 10),
                             u"SVW7183"_s + digits(random, 4),
                             u"5"_s,
                             u""_s,
                             u""_s,
                             chinese(random, 30),
                             digits(random, 15),
                             digits(random, 17),
                             u"汽车"_s,
                             chinese(random, 40),
                             u" "_s,
                             u"银行转帐"_s};
    return values.join(u'\n');
}

FieldTable row(qint64 n)
{
    FieldTable d{{u"TaxValues"_s, payload(n)}, {u"FillDate"_s, u"2007-05-01"_s}, {u"EID"_s, u"1"_s}};
    d.appendSpare();
    return d;
}

double msPerCall(int calls, const std::function<void(int)>& f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < calls; ++i)
        f(i);
    return t.nsecsElapsed() / 1e6 / calls;
}

double medianMs(int runs, const std::function<void()>& f)
{
    QList<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.append(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms.at(ms.size() / 2);
}

[[noreturn]] void fail(const QString& what, const QString& error)
{
    out << what << u" failed: "_s << error << Qt::endl;
    std::exit(1);
}

QString ms(double v)
{
    return v < 1 ? QString::number(v * 1000, 'f', 0) + u" us"_s
                 : QString::number(v, 'f', v < 10 ? 2 : (v < 1000 ? 1 : 0)) + u" ms"_s;
}

// The figures of one store, by line of the table.
struct Column
{
    QString name;
    QHash<QString, QString> figures;
};
QStringList lines; // in the order first measured

void put(Column& c, const QString& line, const QString& figure)
{
    if (!lines.contains(line))
        lines.append(line);
    c.figures.insert(line, figure);
    out << u"  ["_s << c.name << u"] "_s << line << u": "_s << figure << Qt::endl;
}

// The stores of one engine: declarations, dealers, and an empty one for the
// insert figures. The backup import matches its dealers in a file (it opens
// the dealers' store by file name), so that file is given beside.
struct Engine
{
    QString name;
    StoreLocation business;
    StoreLocation dealers;
    StoreLocation scratch;
    // A store holding nothing, for the import of a whole file.
    StoreLocation empty;
    // Fills business with `rows` payloads 0..rows-1 of dealer 1 the fastest
    // way the engine has, its indexes kept.
    std::function<bool(qint64 rows, QString* error)> fill;
    // The same business store through a connection pooler, where there is one.
    std::optional<StoreLocation> pooled;
};

bool fillFile(const QString& file, qint64 rows, QString* error)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fill"_s);
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery q(db);
        ok = ok && q.exec(u"BEGIN"_s) &&
             q.prepare(u"INSERT INTO TaxValues (TaxValues, FillDate, EID) VALUES (?, '2007-05-01', 1)"_s);
        for (qint64 i = 0; ok && i < rows; ++i) {
            q.addBindValue(payload(i));
            ok = q.exec();
        }
        ok = ok && q.exec(u"COMMIT"_s);
        if (!ok)
            *error = q.lastError().text();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(u"fill"_s);
    return ok;
}

bool fillServer(const DatabaseUrl& url, qint64 rows, QString* error)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"fill"_s);
        url.applyTo(db);
        ok = db.open();
        QSqlQuery q(db);
        // The indexes made again after the rows, as a restore does: faster
        // than keeping them row by row, and the same indexes in the end.
        ok = ok && q.exec(u"DROP INDEX TaxValues_Trigrams"_s) && q.exec(u"DROP INDEX TaxValues_Payload"_s);
        constexpr int PerStatement = 500;
        for (qint64 first = 0; ok && first < rows; first += PerStatement) {
            QStringList values;
            for (qint64 i = first; i < std::min(rows, first + PerStatement); ++i)
                values.append(u"('"_s + payload(i) + u"', DATE '2007-05-01', 1)"_s);
            ok = q.exec(u"INSERT INTO TaxValues (TaxValues, FillDate, EID) VALUES "_s + values.join(u','));
        }
        ok = ok && q.exec(u"CREATE INDEX TaxValues_Payload ON TaxValues USING hash (TaxValues)"_s) &&
             q.exec(u"CREATE INDEX TaxValues_Trigrams ON TaxValues USING gin (TaxValues gin_trgm_ops) "
                    "WITH (fastupdate = on, gin_pending_list_limit = 256)"_s) &&
             q.exec(u"VACUUM ANALYZE"_s);
        if (!ok)
            *error = q.lastError().text();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(u"fill"_s);
    return ok;
}

// A plain scan of every payload for text, without any index: the baseline.
bool scanFinds(DBClass& db, const QString& text)
{
    const QString sql =
        db.isServer()
            ? u"Select Exists (Select 1 From TaxValues Where strpos(upper(TaxValues), upper(?)) > 0)"_s
            : u"Select Exists (Select 1 From TaxValues Where TaxValues Like ? Escape '\\')"_s;
    const auto rs = db.SelectRec(sql, {db.isServer() ? text : DBClass::likePattern(text)});
    if (!rs)
        fail(u"plain scan"_s, db.GetErrInfo());
    return rs->value(0).toLongLong() != 0;
}

// From the moment another seat's commit returns to the window's lists read
// again: told by the server at once; the files are read at the next tick.
QString reloadAfterOthersCommit(Engine& e, StoredDeclarations& records, qint64 rows)
{
    DBClass other(e.business);
    const bool told = other.isServer();
    QList<double> waits;
    for (int k = 0; k < 9; ++k) {
        // Commits a moment apart, as seats make them: one that follows the
        // last notice closely is told with the next ones, after a pause.
        {
            QEventLoop pause;
            QTimer::singleShot(StoreChanges::GatherMs * 2, &pause, &QEventLoop::quit);
            pause.exec();
        }
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&records.queryBox(), &QueryBox::itemsChanged, &loop, &QEventLoop::quit);
        if (other.addDeclaration(payload(rows + 1000 + k), QDate(2007, 5, 1), 1, nullptr) !=
            DBClass::StoreOutcome::Stored)
            fail(u"another seat's commit"_s, other.GetErrInfo());
        QElapsedTimer w;
        w.start();
        if (told) {
            limit.start(10000);
            loop.exec();
            if (!limit.isActive())
                fail(u"list reload"_s, u"no notice within 10 s"_s);
        } else if (!records.reloadIfStoreChanged()) {
            fail(u"list reload"_s, u"the tick found no change"_s);
        }
        waits.append(w.nsecsElapsed() / 1e6);
    }
    std::sort(waits.begin(), waits.end());
    const QString reload = ms(waits.at(waits.size() / 2));
    return told ? reload : u"the next tick, up to 8 s, then "_s + reload;
}

// One run of the backup import of file, every line new, then the same file
// again (all stored already).
void importFile(DBClass& business, const QString& dealerFile, const QString& file, int lineCount, Column& c,
                const QString& label)
{
    MockClock clock{QDate(2026, 12, 13)};
    QuietPrompt prompt;
    BackupImport import(business, dealerFile, prompt, clock);
    import.setSummaryShown(false);
    QElapsedTimer w;
    w.start();
    BackupImport::Result r = import.importFile(file);
    const double s = w.nsecsElapsed() / 1e9;
    if (r.stored != lineCount)
        fail(label, u"%1 of %2 stored: %3"_s.arg(r.stored).arg(lineCount).arg(prompt.last));
    put(c, label,
        QString::number(s, 'f', 2) + u" s ("_s + QString::number(s * 1000 / lineCount, 'f', 2) +
            u" ms a line)"_s);
    w.start();
    r = import.importFile(file);
    if (r.alreadyStored != lineCount)
        fail(label, u"%1 of %2 found stored"_s.arg(r.alreadyStored).arg(lineCount));
    put(c, u"  the same %1 lines again, all stored already"_s.arg(lineCount),
        QString::number(w.nsecsElapsed() / 1e9, 'f', 2) + u" s"_s);
}

// One number the store answers (a count, the largest ID).
qint64 scalar(DBClass& business, const QString& sql)
{
    const auto rs = business.SelectRec(sql);
    if (!rs)
        fail(sql, business.GetErrInfo());
    return rs->value(0).toLongLong();
}

// Takes the declarations a round of seats added away again, so that the
// next figures see the same stored rows.
void removeAfter(DBClass& business, qint64 lastId)
{
    if (const QString err = business.ExecNoQuery(u"Delete From TaxValues Where ID > ?"_s, {lastId});
        !err.isEmpty())
        fail(u"removing the seats' declarations"_s, err);
}

// The rounds' median, the time of one of its `count` steps and the rounds' spread.
QString medianOfRounds(QList<double> seconds, int count, const QString& step)
{
    std::sort(seconds.begin(), seconds.end());
    const double s = seconds.at(seconds.size() / 2);
    return QString::number(s, 'f', 2) + u" s ("_s + QString::number(s * 1000 / count, 'f', 1) + u" ms "_s +
           step + u"; rounds "_s + QString::number(seconds.first(), 'f', 2) + u" to "_s +
           QString::number(seconds.last(), 'f', 2) + u" s)"_s;
}

// The vardeck-cli options that name the store: the folder of the files, or
// the server's URL.
QStringList cliStore(const StoreLocation& store)
{
    if (!store.isServer())
        return {u"--data"_s, QFileInfo(store.file()).absolutePath()};
    const DatabaseUrl& url = store.server();
    return {u"--database"_s, u"postgresql://%1@%2:%3/%4"_s.arg(
                                 url.user(), QString::fromLatin1(QUrl::toPercentEncoding(url.host())),
                                 QString::number(url.port()), url.databaseName())};
}

// Eight seats adding at once, each 15 declarations one after another, a new
// vardeck-cli for each add on `target` (the business store, or the same
// through a pooler), as a seat's script would run them: from the first start
// to the last one's end. Every add is a declaration not stored
// yet, and each must store it. The median of three rounds, each taken away
// again afterwards, so the figures that follow see the stored rows they expect.
QString eightSeats(const StoreLocation& target, DBClass& business, qint64 rows)
{
    constexpr int Seats = 8;
    constexpr int AddsEach = 15;
    constexpr int Rounds = 3;
    const QString program = QCoreApplication::applicationDirPath() + u"/vardeck-cli"_s;
    if (!QFileInfo(program).isExecutable())
        return u"(no vardeck-cli beside this program)"_s;
    const QStringList store = cliStore(target);
    QTemporaryDir files;

    QList<double> seconds;
    for (int round = 0; round < Rounds; ++round) {
        const qint64 before = scalar(business, u"Select count(*) From TaxValues"_s);
        const qint64 lastId = scalar(business, u"Select max(ID) From TaxValues"_s);
        QList<QStringList> adds[Seats];
        for (int seat = 0; seat < Seats; ++seat) {
            for (int k = 0; k < AddsEach; ++k) {
                const qint64 n = rows + 500000 + round * 10000 + seat * 1000 + k;
                // A VIN whose check character holds, as the add's input check wants.
                QString v = vin(n);
                v[8] = InputCheck::vinCheckCharacter(v);
                const QString file = files.filePath(u"seat%1-%2-%3.txt"_s.arg(round).arg(seat).arg(k));
                QFile f(file);
                if (!f.open(QIODevice::WriteOnly))
                    fail(u"declaration file"_s, f.errorString());
                f.write(u"kprq=20070430\nfpdm=111001071001\nfphm=%1\nghdw=王五\nsfzhm=110108197001011232\n"
                        "fdjhm=E123456\ncjhm=%2\njshj=150000\ncpxh=SVW7182\n"_s
                            .arg(n % 100000000, 8, 10, QChar(u'0'))
                            .arg(v)
                            .toUtf8());
                adds[seat].append(store + QStringList{u"add"_s, u"--enterprise"_s, u"1"_s, file});
            }
        }

        QEventLoop loop;
        int running = Seats;
        QString failure;
        std::vector<std::unique_ptr<QProcess>> seats;
        std::function<void(int, int)> next = [&](int seat, int k) {
            if (k == AddsEach || !failure.isEmpty()) {
                if (--running == 0)
                    loop.quit();
                return;
            }
            seats[size_t(seat)]->start(program, adds[seat].at(k));
        };
        for (int seat = 0; seat < Seats; ++seat) {
            auto p = std::make_unique<QProcess>();
            QObject::connect(p.get(), &QProcess::finished, &loop,
                             [&, seat, k = 0](int code, QProcess::ExitStatus status) mutable {
                                 QProcess& done = *seats[size_t(seat)];
                                 if (status != QProcess::NormalExit || code != 0)
                                     failure =
                                         u"seat %1, add %2: status %3: %4"_s.arg(seat).arg(k).arg(code).arg(
                                             QString::fromUtf8(done.readAllStandardError()).trimmed());
                                 done.readAllStandardOutput();
                                 done.readAllStandardError();
                                 // Started again once the finished process is wholly done with.
                                 QMetaObject::invokeMethod(
                                     &loop, [&next, seat, n = ++k] { next(seat, n); }, Qt::QueuedConnection);
                             });
            seats.push_back(std::move(p));
        }
        QElapsedTimer t;
        t.start();
        for (int seat = 0; seat < Seats; ++seat)
            next(seat, 0);
        loop.exec();
        seconds.append(t.nsecsElapsed() / 1e9);
        if (!failure.isEmpty())
            fail(u"eight seats"_s, failure);
        if (const qint64 added = scalar(business, u"Select count(*) From TaxValues"_s) - before;
            added != Seats * AddsEach)
            fail(u"eight seats"_s, u"%1 of %2 stored"_s.arg(added).arg(Seats * AddsEach));
        removeAfter(business, lastId);
    }
    return medianOfRounds(seconds, Seats * AddsEach, u"an add"_s);
}

// Eight seats as eight open windows: each a program of its own that keeps its
// connection and saves 15 declarations one after another (the window's save:
// duplicate test and insert under the write lock), all at once; from the
// connection's set-up to the last save. The median of three rounds.
QString eightWindows(Engine& e, DBClass& business, qint64 rows)
{
    constexpr int Seats = 8;
    constexpr int AddsEach = 15;
    constexpr int Rounds = 3;
    QList<double> seconds;
    for (int round = 0; round < Rounds; ++round) {
        const qint64 lastId = scalar(business, u"Select max(ID) From TaxValues"_s);
        std::atomic<int> stored = 0;
        std::vector<std::thread> seats;
        QElapsedTimer t;
        t.start();
        for (int seat = 0; seat < Seats; ++seat) {
            seats.emplace_back([&, seat] {
                DBClass window(e.business);
                for (int k = 0; k < AddsEach; ++k) {
                    const qint64 n = rows + 700000 + round * 10000 + seat * 1000 + k;
                    if (window.addDeclaration(payload(n), QDate(2007, 5, 1), 1, nullptr) ==
                        DBClass::StoreOutcome::Stored)
                        ++stored;
                }
            });
        }
        for (std::thread& seat : seats)
            seat.join();
        seconds.append(t.nsecsElapsed() / 1e9);
        if (stored != Seats * AddsEach)
            fail(u"eight windows"_s, u"%1 of %2 stored"_s.arg(stored.load()).arg(Seats * AddsEach));
        removeAfter(business, lastId);
    }
    return medianOfRounds(seconds, Seats * AddsEach, u"a save"_s);
}

void measure(Engine& e, Column& c, qint64 rows, int backupLines, const QString& dealerFile,
             const QString& backupFile)
{
    out << u"-- "_s << e.name << Qt::endl;

    // Inserts into an empty store, as the programs make them.
    {
        DBClass db(e.scratch);
        if (!db.isConnected())
            fail(u"open"_s, db.connectionError());
        qint64 id = 0;
        constexpr int Single = 300;
        double each = msPerCall(Single, [&](int i) {
            if (const QString err = db.InsertRecRID(u"TaxValues"_s, row(i), u"ID"_s, id); !err.isEmpty())
                fail(u"insert"_s, err);
        });
        put(c, u"InsertRecRID, a transaction each (rows/s)"_s, QString::number(1000 / each, 'f', 0));
        constexpr int Batch = 2000;
        db.ExecNoQuery(u"BEGIN"_s);
        each = msPerCall(Batch, [&](int i) {
            if (const QString err = db.InsertRecRID(u"TaxValues"_s, row(Single + i), u"ID"_s, id);
                !err.isEmpty())
                fail(u"insert"_s, err);
        });
        if (const QString err = db.ExecNoQuery(u"COMMIT"_s); !err.isEmpty())
            fail(u"commit"_s, err);
        put(c, u"InsertRecRID, 2,000 in one transaction (rows/s)"_s, QString::number(1000 / each, 'f', 0));
        db.ExecNoQuery(u"BEGIN"_s);
        each = msPerCall(Batch, [&](int i) {
            if (const QString err =
                    db.ExecNoQuery(u"Insert Into TaxValues (TaxValues, FillDate, EID) Values (?, ?, ?)"_s,
                                   {payload(Single + Batch + i), u"2007-05-01"_s, 1});
                !err.isEmpty())
                fail(u"insert"_s, err);
        });
        db.ExecNoQuery(u"COMMIT"_s);
        put(c, u"  the same statement bound, no column lookup (rows/s)"_s,
            QString::number(1000 / each, 'f', 0));
    }

    QElapsedTimer t;
    t.start();
    {
        DBClass schema(e.business); // the tables made as the programs make them
        if (!schema.isConnected())
            fail(u"open"_s, schema.connectionError());
    }
    QString error;
    if (!e.fill(rows, &error))
        fail(u"fill"_s, error);
    out << u"  "_s << rows << u" declarations stored in "_s << t.elapsed() / 1000.0 << u" s"_s << Qt::endl;

    DBClass business(e.business);
    EDBClass dealers(e.dealers);
    for (int i = 0; i < 20; ++i) {
        dealers.SetIniData(u"经销商%1"_s.arg(i), u"地址"_s, u"020"_s, u"4401001234%1"_s.arg(10000 + i),
                           u"144010000"_s, u"工行"_s, u"1"_s, u"5210"_s, u"159"_s);
    }
    put(c, u"eight seats adding 15 each at once, a vardeck-cli each"_s,
        eightSeats(e.business, business, rows));
    put(c, u"  the same through a pooler (PgBouncer, session mode)"_s,
        e.pooled ? eightSeats(*e.pooled, business, rows) : u"-"_s);
    put(c, u"eight seats adding 15 each at once, a window each"_s, eightWindows(e, business, rows));

    // The imports' VIN test, and texts of other shapes.
    const struct
    {
        QString label;
        QString text;
        bool stored;
    } probes[] = {
        {u"stored VIN"_s, vin(7), true},
        {u"stored VIN, lower case"_s, vin(7).toLower(), true},
        {u"absent VIN, next serial"_s, vin(rows + 7), false},
        {u"short VIN (11), stored"_s, vin(rows / 2).right(11), true},
        {u"VIN with a space, absent"_s, u"LSVAB 4187E000007"_s, false},
        {u"VIN with a quote, absent"_s, u"LSVAB'4187E000007"_s, false},
    };
    for (const auto& probe : probes) {
        const double found = msPerCall(business.isServer() ? 50 : 200, [&](int) {
            bool ok = false;
            if (business.PayloadContains(probe.text, &ok) != probe.stored || !ok)
                fail(u"PayloadContains "_s + probe.text, business.GetErrInfo());
        });
        const double scan = msPerCall(3, [&](int) {
            if (scanFinds(business, probe.text) != probe.stored)
                fail(u"scan"_s, probe.text);
        });
        put(c, u"PayloadContains, "_s + probe.label,
            ms(found) + u" (scan "_s + ms(scan) + u", "_s + QString::number(scan / found, 'f', 0) + u"x)"_s);
    }

    // The window's save asks whether the exact payload is stored.
    for (const bool stored : {true, false}) {
        const QString p = payload(stored ? 9 : rows + 9);
        const double found = msPerCall(200, [&](int) {
            bool ok = false;
            if (business.PayloadStored(p, &ok) != stored || !ok)
                fail(u"PayloadStored"_s, business.GetErrInfo());
        });
        const double scan = msPerCall(3, [&](int) {
            const QString sql =
                business.isServer()
                    ? u"Select Exists (Select 1 From TaxValues Where md5(TaxValues) = md5(?))"_s
                    : u"Select Exists (Select 1 From TaxValues Where TaxValues = ?)"_s;
            const auto rs = business.SelectRec(sql, {p});
            if (!rs || (rs->value(0).toLongLong() != 0) != stored)
                fail(u"equality scan"_s, business.GetErrInfo());
        });
        put(c, stored ? u"PayloadStored, exact payload stored"_s : u"PayloadStored, exact payload absent"_s,
            ms(found) + u" (scan "_s + ms(scan) + u", "_s + QString::number(scan / found, 'f', 0) + u"x)"_s);
    }

    // The lists of dealer 1, who holds every declaration: what the store
    // reads for them, then the window's own.
    put(c, u"list read: the newest 8 of the dealer"_s, ms(medianMs(20, [&] {
            const auto rs = business.SelectRec(
                u"Select top 8 ID, TaxValues From TaxValues where EID=? order by ID desc"_s, {1});
            if (!rs || rs->recordCount() != 8)
                fail(u"recent list"_s, business.GetErrInfo());
        })));
    put(c, u"list read: every ID and payload of the dealer"_s, ms(medianMs(5, [&] {
            const auto rs = business.SelectRec(
                u"Select ID, TaxValues From TaxValues where EID=? order by ID desc"_s, {1});
            if (!rs || rs->recordCount() != rows)
                fail(u"full list"_s, business.GetErrInfo());
        })));
    {
        QuietPrompt prompt;
        SystemClock clock;
        MainForm form(1, business, dealers, prompt, clock);
        StoredDeclarations& records = form.records();
        form.Open();
        if (records.allDeclarations().count() != rows) {
            const QString none = u"(its list statement does not run here)"_s;
            for (const QString& line : {u"window opening"_s, u"window: LoadRecentList"_s,
                                        u"window: LoadAllList"_s, u"window: the full list's first use"_s})
                put(c, line, none);
        } else {
            put(c, u"window opening"_s, ms(medianMs(5, [&] { form.Open(); })));
            put(c, u"window: LoadRecentList"_s, ms(medianMs(20, [&] { records.LoadRecentList(); })));
            put(c, u"window: LoadAllList"_s, ms(medianMs(5, [&] { records.LoadAllList(); })));
            put(c, u"window: the full list's first use"_s, ms(medianMs(3, [&] {
                    form.Open();
                    records.allDeclarations();
                })));
            // A stored buyer's name, and its first character (many found):
            // the full list read and searched, as the query button did,
            // beside the store's own search.
            const QString name = payload(rows / 2).section(u'\n', 3, 3);
            NameSearch search(business);
            for (const QString& text : {name, name.left(1)}) {
                const qsizetype expected = records.allDeclarations().search(text).size();
                const std::optional<QList<NameSearch::Line>> found = search.find(1, text);
                if (!found || found->size() != expected)
                    fail(u"name search"_s, business.GetErrInfo());
                const QString what = u"name search at %1, %2 character(s), %3 found: "_s.arg(rows)
                                         .arg(text.size())
                                         .arg(expected);
                put(c, what + u"list read and searched"_s, ms(medianMs(3, [&] {
                        records.LoadAllList();
                        records.allDeclarations().search(text);
                    })));
                put(c, what + u"in the store"_s, ms(medianMs(20, [&] { search.find(1, text); })));
            }
        }
        put(c, u"window: the lists' tick, nothing changed"_s,
            ms(medianMs(20, [&] { records.reloadIfStoreChanged(); })));
        put(c, u"list reload after another seat's commit"_s, reloadAfterOthersCommit(e, records, rows));
    }

    // The backup file's lines, none stored yet.
    importFile(business, dealerFile, backupFile, backupLines, c,
               u"backup import, %1 lines into %2"_s.arg(backupLines).arg(rows));

    // A copy of the whole store, checked, as the daily backup makes it.
    {
        QTemporaryDir folder;
        QElapsedTimer w;
        w.start();
        const StoreBackup::Result backup = StoreBackup(StoreCopy::of(e.business, dealerFile))
                                               .run(folder.path(), 30, QDateTime::currentDateTime());
        if (!backup.done)
            fail(u"backup"_s, backup.message);
        put(c, u"backup of %1, copied and checked"_s.arg(rows),
            QString::number(w.nsecsElapsed() / 1e9, 'f', 2) + u" s"_s);
    }
}

// A whole file into a store that holds nothing yet: its first import.
void measureEmpty(Engine& e, Column& c, int lineCount, const QString& dealerFile, const QString& file)
{
    DBClass empty(e.empty);
    if (!empty.isConnected())
        fail(u"open"_s, empty.connectionError());
    importFile(empty, dealerFile, file, lineCount, c,
               u"backup import, %1 lines into an empty store"_s.arg(lineCount));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 rows = args.value(1, u"100000"_s).toLongLong();
    const int backupLines = args.value(2, u"10000"_s).toInt();
    const int wholeLines = args.value(3, u"100000"_s).toInt();

    QTemporaryDir dir;
    // The dealers the backup import matches, in a file for both engines.
    const QString dealerFile = dir.filePath(u"Enterprise.dbf"_s);
    {
        EDBClass dealers(dealerFile);
        for (int i = 0; i < 20; ++i) {
            dealers.SetIniData(u"经销商%1"_s.arg(i), u"地址"_s, u"020"_s, u"4401001234%1"_s.arg(10000 + i),
                               u"144010000"_s, u"工行"_s, u"1"_s, u"5210"_s, u"159"_s);
        }
    }
    // Backup files of lineCount invoices of the twenty dealers, VINs from firstSerial on.
    const auto backupFileOf = [&dir](const QString& name, qint64 firstSerial, int lineCount) {
        QStringList backup;
        for (int i = 0; i < lineCount; ++i)
            backup.append(BackupLines::line(
                BackupLines::invoiceValues(vin(firstSerial + i), u"4401001234%1"_s.arg(10000 + i % 20))));
        const QString path = dir.filePath(name);
        BackupLines::write(path, BackupLines::fileBytes(backup));
        return path;
    };
    const QString backupFile = backupFileOf(u"fp_bfhf.txt"_s, 2'000'000, backupLines);
    const QString wholeFile = backupFileOf(u"fp_bfhf_whole.txt"_s, 3'000'000, wholeLines);

    out << rows << u" stored declarations of one dealer (VINs "_s << vin(0) << u" .. "_s << vin(rows - 1)
        << u"), payload "_s << payload(0).toUtf8().size() << u" bytes"_s << Qt::endl;

    QList<Column> columns;
    {
        Engine files{u"SQLite"_s,
                     dir.filePath(u"BizData.dbf"_s),
                     dir.filePath(u"Dealers.dbf"_s),
                     dir.filePath(u"Scratch.dbf"_s),
                     dir.filePath(u"Empty.dbf"_s),
                     nullptr,
                     std::nullopt};
        files.fill = [&](qint64 n, QString* error) {
            return fillFile(dir.filePath(u"BizData.dbf"_s), n, error);
        };
        Column c{files.name, {}};
        measure(files, c, rows, backupLines, dealerFile, backupFile);
        measureEmpty(files, c, wholeLines, dealerFile, wholeFile);
        columns.append(c);
    }

    std::unique_ptr<PgTestServer> server;
    const QString missing = PgTestServer::missingReason();
    if (!missing.isEmpty()) {
        out << u"-- PostgreSQL skipped: "_s << missing << Qt::endl;
    } else {
        server = std::make_unique<PgTestServer>();
        server->setDurable(true);
        if (!server->start() || !server->createDatabase(u"business"_s) ||
            !server->createDatabase(u"scratch"_s) || !server->createDatabase(u"empty"_s))
            fail(u"the PostgreSQL server"_s, server->error());
        QString error;
        const DatabaseUrl url = *DatabaseUrl::parse(server->url(u"business"_s), &error);
        Engine pg{u"PostgreSQL"_s,
                  url,
                  url,
                  *DatabaseUrl::parse(server->url(u"scratch"_s), &error),
                  *DatabaseUrl::parse(server->url(u"empty"_s), &error),
                  nullptr,
                  std::nullopt};
        pg.fill = [&](qint64 n, QString* e) { return fillServer(url, n, e); };
        if (const QString noPooler = PgTestServer::poolerMissingReason(); !noPooler.isEmpty())
            out << u"-- no pooler: "_s << noPooler << Qt::endl;
        else if (!server->startPooler())
            fail(u"the pooler"_s, server->error());
        else
            pg.pooled = *DatabaseUrl::parse(server->poolerUrl(u"business"_s), &error);
        Column c{pg.name, {}};
        measure(pg, c, rows, backupLines, dealerFile, backupFile);
        measureEmpty(pg, c, wholeLines, dealerFile, wholeFile);
        columns.append(c);
    }

    out << Qt::endl << u"figure"_s.leftJustified(52);
    for (const Column& c : columns)
        out << u" | "_s << c.name.leftJustified(28);
    out << Qt::endl;
    for (const QString& line : lines) {
        out << line.leftJustified(52);
        for (const Column& c : columns)
            out << u" | "_s << c.figures.value(line).leftJustified(28);
        out << Qt::endl;
    }
    return 0;
}
