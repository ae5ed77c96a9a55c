// Vardeck, Selvane and vardeck-cli on one store at once, in processes of
// their own: 10,000 writes (a fifth under the sanitizers) from five processes
// and this one land, none twice, and no writer is told the store is locked;
// writers adding the same declaration or the same dealer at once store it
// once; dealers edited while the poll imports lose no change and no
// declaration; imports that wait out another's write lock store nothing twice.
// Each runs on the files and on a PostgreSQL server.
#include "TestConfig.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "store/FieldTable.h"
#include "store/SqlErrorText.h"
#include "tests/declaration/RecordsFixture.h"
#include "tests/import/BackupLines.h"
#include "tests/import/InvoiceDatabase.h"
#include "tests/platform/OdbcFixture.h"
#include "tests/robustness/Scale.h"
#include "tests/robustness/StoreCheck.h"
#include "tests/seats/TestBackend.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int WriterDeclarations = 2500 / ScaleDivisor; // each of two writers
constexpr int WriterDealers = 2000 / ScaleDivisor;
constexpr int CliDealers = 150 / ScaleDivisor;
constexpr int CliDeclarations = 150 / ScaleDivisor;
constexpr int OwnDealers = 1500 / ScaleDivisor;
constexpr int OwnDeclarations = 1200 / ScaleDivisor;

// Writers racing for the same rows, and how many rows each tries.
constexpr int RacingWriters = 4;
constexpr int RacedRows = 300 / ScaleDivisor;

// The poll's invoices, and the dealers edited meanwhile.
constexpr int PolledInvoices = 1500 / ScaleDivisor;
constexpr int EditedDealers = 40;
constexpr int EditRounds = 25 / ScaleDivisor;
constexpr int AddedDealers = 400 / ScaleDivisor;

const QString DataSource = u"concurrency_invoice"_s;
const QString Dealer = u"南方汽车销售公司"_s;
const QString DealerNumber = u"440100123456789"_s;

QString program(const QString& name)
{
    return QStringLiteral(VARDECK_BINARY_DIR) + u'/' + name;
}

QString payloadFor(const QString& vin)
{
    QStringList values(29);
    values[0] = u"20070430"_s;
    values[3] = u"直接写入"_s;
    values[10] = vin;
    return values.join(u'\n');
}

// A writer process and what it printed.
struct Writer
{
    QStringList args;
    QString outputFile;
    std::unique_ptr<QProcess> process;

    // The number printed after word ("stored", "duplicates"); -1 when absent.
    int printed(const QString& word) const
    {
        QFile f(outputFile);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            if (line.startsWith(word + u' '))
                return line.mid(word.size() + 1).toInt();
        }
        return -1;
    }
    QString output() const
    {
        QFile f(outputFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
};

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tenThousandWritesFromSixWriters();
    void writersAddingOneDeclarationStoreItOnce();
    void writersAddingOneDealerStoreItOnce();
    void dealersEditedWhileThePollImports();
    void twoPollsAtOnceStoreEachInvoiceOnce();
    void importsOutwaitedByAHeldLockStoreNothingTwice_data();
    void importsOutwaitedByAHeldLockStoreNothingTwice();

private:
    StoreLocation biz() const { return TestBackend::location(m_dir->filePath(u"BizData.dbf"_s)); }
    StoreLocation ent() const { return TestBackend::location(m_dir->filePath(u"Enterprise.dbf"_s)); }
    // Starts one store_writer for each list of arguments, all before any is waited for.
    std::vector<Writer> startWriters(const QList<QStringList>& argLists);
    // Waits for each; false, with the writer's output in why, when one failed.
    static bool finish(std::vector<Writer>& writers, QString* why);
    // Runs writers that all try to store the same RacedRows rows: between
    // them they store each once and are told of every other try.
    void storeEachOnce(const QList<QStringList>& args);
    // The invoice software's database with `count` new invoices of Dealer,
    // and Dealer as the store's dealer 1.
    bool prepareInvoices(int count);

    OdbcFixture m_odbc;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestConcurrency::initTestCase()
{
    QVERIFY(m_odbc.isValid());
    for (const QString& name : {u"store_writer"_s, u"vardeck-cli"_s})
        QVERIFY2(QFile::exists(program(name)), qPrintable(program(name)));
}

void TestConcurrency::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // On the server run the writers find the fresh database through
    // VARDECK_DATABASE, which they inherit.
    QCOMPARE(TestBackend::freshStore(), QString());
}

void TestConcurrency::cleanup()
{
    m_dir.reset();
}

std::vector<Writer> TestConcurrency::startWriters(const QList<QStringList>& argLists)
{
    std::vector<Writer> writers;
    for (const QStringList& args : argLists) {
        Writer w{args, m_dir->filePath(u"writer%1.txt"_s.arg(writers.size())), std::make_unique<QProcess>()};
        w.process->setStandardOutputFile(w.outputFile);
        w.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        w.process->start(program(u"store_writer"_s), w.args);
        writers.push_back(std::move(w));
    }
    return writers;
}

bool TestConcurrency::finish(std::vector<Writer>& writers, QString* why)
{
    bool ok = true;
    for (Writer& w : writers) {
        if (!w.process->waitForFinished(600000) || w.process->exitStatus() != QProcess::NormalExit ||
            w.process->exitCode() != 0) {
            why->append(w.args.first() + u": "_s + w.output().left(2000) + u'\n');
            ok = false;
        }
    }
    return ok;
}

bool TestConcurrency::prepareInvoices(int count)
{
    EDBClass dealers(ent());
    qint64 id = 0;
    if (!dealers.SetIniData(Dealer, u"广州"_s, u"020"_s, DealerNumber, u"144010000"_s, u"工行"_s, u"1"_s,
                            u"5210"_s, u"159"_s, &id) ||
        id != 1)
        return false;
    m_odbc.setUserDataSources({DataSource});
    InvoiceDatabase invoices(m_odbc.databaseFile());
    if (!invoices.isValid() || !invoices.addDealer(Dealer, DealerNumber) || !invoices.exec(u"BEGIN"_s))
        return false;
    for (int i = 0; i < count; ++i) {
        InvoiceDatabase::Invoice invoice;
        invoice.kprq = QDate::currentDate();
        invoice.cjhm = sampleVin(500000 + i);
        invoice.nsrsbh = DealerNumber;
        if (!invoices.addInvoice(invoice))
            return false;
    }
    return invoices.exec(u"COMMIT"_s);
}

void TestConcurrency::tenThousandWritesFromSixWriters()
{
    const QHash<QString, QString> d = sampleDealerRow();
    {
        EDBClass dealers(ent());
        qint64 id = 0;
        QVERIFY(dealers.SetIniData(u"甲汽车销售公司"_s, d[u"Address"_s], d[u"Telephone"_s], d[u"TaxerNo"_s],
                                   d[u"DirectorNo"_s], u"银行"_s, u"1"_s, d[u"TradeNo"_s], d[u"RegistNo"_s],
                                   &id));
        QCOMPARE(id, 1);
        DBClass business(biz());
        QVERIFY(business.isConnected());
    }

    // The window's saves and Selvane's adds, in processes of their own.
    std::vector<Writer> writers = startWriters(
        {{u"add-declarations"_s, m_dir->path(), u"1"_s, u"0"_s, QString::number(WriterDeclarations)},
         {u"add-declarations"_s, m_dir->path(), u"1"_s, u"100000"_s, QString::number(WriterDeclarations)},
         {u"add-dealers"_s, m_dir->path(), u"进程经销商"_s, QString::number(WriterDealers)}});

    // vardeck-cli, one command after another, between this process's writes
    // (on the store the environment names, as the test's backend chose it).
    const QString declarationFile = m_dir->filePath(u"declaration.txt"_s);
    auto writeDeclarationFile = [&](int i) {
        QFile f(declarationFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QString text =
            u"kprq=20070430\nfpdm=111001071001\nfphm=00012345\nghdw=命令行%1\n"
            "sfzhm=110108197001011232\nfdjhm=E123456\ncjhm=%2\njshj=150000\ncpxh=桑塔纳\n"_s.arg(i)
                .arg(sampleVin(200000 + i));
        return f.write(text.toUtf8()) > 0;
    };
    int cliStarted = 0;
    QStringList cliFailures;
    QProcess cli;
    cli.setProcessChannelMode(QProcess::MergedChannels);
    auto startNextCli = [&] {
        if (cliStarted >= CliDealers + CliDeclarations)
            return;
        const int i = cliStarted++;
        if (i % 2 == 0) {
            cli.start(program(u"vardeck-cli"_s),
                      {u"--data"_s, m_dir->path(), u"add-enterprise"_s, u"命令行经销商%1"_s.arg(i), u"地址"_s,
                       u"020"_s, u"440100123456789"_s, u"144010000"_s, u"工行"_s, u"1"_s, u"5210"_s,
                       u"159"_s});
        } else {
            writeDeclarationFile(i);
            cli.start(program(u"vardeck-cli"_s),
                      {u"--data"_s, m_dir->path(), u"add"_s, u"--enterprise"_s, u"1"_s, declarationFile});
        }
    };
    auto pollCli = [&](bool wait) {
        if (cli.state() != QProcess::NotRunning && !cli.waitForFinished(wait ? 120000 : 0))
            return;
        if (cliStarted > 0 && (cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0))
            cliFailures.append(QString::fromUtf8(cli.readAll()).trimmed() +
                               u" (exit %1)"_s.arg(cli.exitCode()));
        cli.readAll();
        startNextCli();
    };
    startNextCli();

    // Vardeck's own writes: dealers and declarations through the store classes.
    QStringList ownFailures;
    {
        EDBClass dealers(ent());
        DBClass business(biz());
        for (int i = 0; i < std::max(OwnDealers, OwnDeclarations); ++i) {
            if (i < OwnDealers &&
                !dealers.SetIniData(u"本进程经销商%1"_s.arg(i), u"地址"_s, u"020"_s, u"440100123456789"_s,
                                    u"144010000"_s, u"工行"_s, u"1"_s, u"5210"_s, u"159"_s))
                ownFailures.append(dealers.GetErrInfo());
            if (i < OwnDeclarations) {
                FieldTable row;
                row.append(u"TaxValues"_s, payloadFor(sampleVin(300000 + i)));
                row.append(u"FillDate"_s, u"2007-05-01"_s);
                row.append(u"EID"_s, u"1"_s);
                row.appendSpare();
                qint64 id = 0;
                const QString error = business.InsertRecRID(u"TaxValues"_s, row, u"ID"_s, id);
                if (!error.isEmpty())
                    ownFailures.append(error);
            }
            pollCli(false);
        }
    }
    while (cliStarted < CliDealers + CliDeclarations || cli.state() != QProcess::NotRunning)
        pollCli(true);

    QString why;
    QVERIFY2(finish(writers, &why), qPrintable(why));
    QVERIFY2(ownFailures.isEmpty(), qPrintable(ownFailures.mid(0, 5).join(u"\n"_s)));
    QVERIFY2(cliFailures.isEmpty(), qPrintable(cliFailures.mid(0, 5).join(u"\n"_s)));

    StoreCheck declarations(biz());
    if (!declarations.isServer())
        QCOMPARE(declarations.integrity(), u"ok"_s);
    QCOMPARE(declarations.count(u"TaxValues"_s), 2 * WriterDeclarations + CliDeclarations + OwnDeclarations);
    QCOMPARE(declarations.repeatedVins(), 0);
    StoreCheck dealers(ent());
    if (!dealers.isServer())
        QCOMPARE(dealers.integrity(), u"ok"_s);
    QCOMPARE(dealers.count(u"Enterprise"_s), 1 + WriterDealers + CliDealers + OwnDealers);
    QCOMPARE(dealers.scalar(u"SELECT count(DISTINCT Name) FROM Enterprise"_s).toInt(),
             1 + WriterDealers + CliDealers + OwnDealers);
}

void TestConcurrency::storeEachOnce(const QList<QStringList>& args)
{
    std::vector<Writer> writers = startWriters(args);
    QString why;
    QVERIFY2(finish(writers, &why), qPrintable(why));

    int stored = 0, duplicates = 0;
    for (const Writer& w : writers) {
        stored += w.printed(u"stored"_s);
        duplicates += w.printed(u"duplicates"_s);
    }
    QCOMPARE(stored, RacedRows);
    QCOMPARE(duplicates, (RacingWriters - 1) * RacedRows);
}

void TestConcurrency::writersAddingOneDeclarationStoreItOnce()
{
    {
        EDBClass dealers(ent());
        QVERIFY(dealers.SetIniData(Dealer, u"广州"_s, u"020"_s, DealerNumber, u"144010000"_s, u"工行"_s,
                                   u"1"_s, u"5210"_s, u"159"_s));
    }
    // Every writer saves the same declarations in the same order, so they
    // reach each one at nearly the same moment; the one that finds it
    // already stored is told so.
    QList<QStringList> args;
    for (int w = 0; w < RacingWriters; ++w)
        args.append({u"add-declarations"_s, m_dir->path(), u"1"_s, u"0"_s, QString::number(RacedRows),
                     u"--duplicates"_s});
    storeEachOnce(args);
    if (QTest::currentTestFailed())
        return;
    StoreCheck check(biz());
    QCOMPARE(check.count(u"TaxValues"_s), RacedRows);
    QCOMPARE(check.repeatedVins(), 0);
    QCOMPARE(check.halfWrittenDeclarations(), QStringList());
}

void TestConcurrency::writersAddingOneDealerStoreItOnce()
{
    QList<QStringList> args;
    for (int w = 0; w < RacingWriters; ++w)
        args.append({u"add-dealers"_s, m_dir->path(), u"同名经销商"_s, QString::number(RacedRows),
                     u"--duplicates"_s});
    storeEachOnce(args);
    if (QTest::currentTestFailed())
        return;
    StoreCheck check(ent());
    QCOMPARE(check.count(u"Enterprise"_s), RacedRows);
    QCOMPARE(check.scalar(u"SELECT count(DISTINCT lower(Name)) FROM Enterprise"_s).toInt(), RacedRows);
}

void TestConcurrency::dealersEditedWhileThePollImports()
{
    QVERIFY(prepareInvoices(PolledInvoices));
    {
        EDBClass dealers(ent());
        for (const QString& prefix : {u"甲编辑"_s, u"乙编辑"_s}) {
            for (int i = 0; i < EditedDealers; ++i)
                QVERIFY(dealers.SetIniData(prefix + QString::number(i), u"起初"_s, u"020"_s, DealerNumber,
                                           u"144010000"_s, u"工行"_s, u"0"_s, u"5210"_s, u"159"_s));
        }
    }

    // The poll of the window's timer, two Selvanes changing dealers and a
    // third adding them, all at once.
    std::vector<Writer> writers =
        startWriters({{u"poll"_s, m_dir->path(), DataSource, u"1"_s, Dealer},
                      {u"edit-dealers"_s, m_dir->path(), u"甲编辑"_s, QString::number(EditedDealers),
                       QString::number(EditRounds)},
                      {u"edit-dealers"_s, m_dir->path(), u"乙编辑"_s, QString::number(EditedDealers),
                       QString::number(EditRounds)},
                      {u"add-dealers"_s, m_dir->path(), u"新增经销商"_s, QString::number(AddedDealers)}});
    QString why;
    QVERIFY2(finish(writers, &why), qPrintable(why));
    QCOMPARE(writers[0].printed(u"stored"_s), PolledInvoices);
    QCOMPARE(writers[1].printed(u"stored"_s), EditedDealers * EditRounds);
    QCOMPARE(writers[2].printed(u"stored"_s), EditedDealers * EditRounds);

    StoreCheck declarations(biz());
    QCOMPARE(declarations.count(u"TaxValues"_s), PolledInvoices);
    QCOMPARE(declarations.repeatedVins(), 0);
    QCOMPARE(declarations.halfWrittenDeclarations(), QStringList());
    // Every dealer holds its last change, and every added one is there.
    StoreCheck dealers(ent());
    QCOMPARE(dealers.count(u"Enterprise"_s), 1 + 2 * EditedDealers + AddedDealers);
    QCOMPARE(dealers
                 .scalar(u"SELECT count(*) FROM Enterprise WHERE Address = '第%1轮' AND bankNo = '%1'"_s.arg(
                     EditRounds))
                 .toInt(),
             2 * EditedDealers);
}

void TestConcurrency::twoPollsAtOnceStoreEachInvoiceOnce()
{
    // Two seats' windows polling the same invoice database: each invoice is
    // stored by one of them.
    QVERIFY(prepareInvoices(PolledInvoices));
    std::vector<Writer> writers = startWriters({{u"poll"_s, m_dir->path(), DataSource, u"1"_s, Dealer},
                                                {u"poll"_s, m_dir->path(), DataSource, u"1"_s, Dealer}});
    QString why;
    QVERIFY2(finish(writers, &why), qPrintable(why));
    QCOMPARE(writers[0].printed(u"stored"_s) + writers[1].printed(u"stored"_s), PolledInvoices);
    StoreCheck declarations(biz());
    QCOMPARE(declarations.count(u"TaxValues"_s), PolledInvoices);
    QCOMPARE(declarations.repeatedVins(), 0);
}

void TestConcurrency::importsOutwaitedByAHeldLockStoreNothingTwice_data()
{
    QTest::addColumn<bool>("backupFile");
    QTest::newRow("polls") << false;         // a failure ends the run
    QTest::newRow("backup imports") << true; // a failure is passed over
}

void TestConcurrency::importsOutwaitedByAHeldLockStoreNothingTwice()
{
    // A third program holds the write lock longer than a store waits for it;
    // two imports of the same invoices start meanwhile. A store that gives
    // up waiting stores nothing of what it was at and says why; none stores
    // an invoice the other stored.
    QFETCH(bool, backupFile);
    QVERIFY(prepareInvoices(PolledInvoices));
    QStringList importer = {u"poll"_s, m_dir->path(), DataSource, u"1"_s, Dealer};
    if (backupFile) {
        QStringList lines;
        for (int i = 0; i < PolledInvoices; ++i)
            lines.append(BackupLines::line(BackupLines::invoiceValues(sampleVin(500000 + i), DealerNumber)));
        const QString file = m_dir->filePath(u"fp_bfhf.txt"_s);
        QVERIFY(BackupLines::write(file, BackupLines::fileBytes(lines)));
        importer = QStringList{u"import-backup"_s, m_dir->path(), file};
    }
    DBClass holder(biz());
    QCOMPARE(holder.beginImmediate(), QString());
    std::vector<Writer> writers = startWriters({importer, importer});
    const auto bothDone = [&] {
        return writers[0].process->state() == QProcess::NotRunning &&
               writers[1].process->state() == QProcess::NotRunning;
    };
    // Held until both gave up, or a little past the wait of a store that
    // began late: then it comes free while a fallback would still wait.
    (void)QTest::qWaitFor(bothDone, (StoreLockWaitSeconds + 4) * 1000);
    holder.rollback();
    for (Writer& w : writers) {
        QVERIFY(w.process->state() == QProcess::NotRunning || w.process->waitForFinished(600000));
        QCOMPARE(w.process->exitStatus(), QProcess::NormalExit);
    }

    int stored = 0;
    int refused = 0;
    for (const Writer& w : writers) {
        stored += w.printed(u"stored"_s);
        if (w.process->exitCode() != 0) {
            ++refused;
            // The store's own sentence, the driver's words behind it.
            QVERIFY2(w.output().contains(u"正在保存数据，等了 %1 秒"_s.arg(StoreLockWaitSeconds)),
                     qPrintable(w.output()));
        }
    }
    StoreCheck declarations(biz());
    QCOMPARE(declarations.count(u"TaxValues"_s), stored);
    QCOMPARE(declarations.repeatedVins(), 0);
    QCOMPARE(declarations.halfWrittenDeclarations(), QStringList());
    QVERIFY2(refused > 0, "no import waited out the lock");

    // Run again with the lock free, they bring the store to each invoice once.
    std::vector<Writer> again = startWriters({importer, importer});
    QString why;
    QVERIFY2(finish(again, &why), qPrintable(why));
    StoreCheck after(biz());
    QCOMPARE(after.count(u"TaxValues"_s), PolledInvoices);
    QCOMPARE(after.repeatedVins(), 0);
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
