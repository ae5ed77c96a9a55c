// A writer killed part-way (kill -9) through a long backup-file import and
// through a poll of the invoice database: the files stay sound, no row is
// half there, and the next run stores the rest without storing any twice.
#include "TestConfig.h"
#include "platform/GbkCodec.h"
#include "store/EDBClass.h"
#include "tests/import/BackupLines.h"
#include "tests/import/InvoiceDatabase.h"
#include "tests/platform/OdbcFixture.h"
#include "tests/robustness/Scale.h"
#include "tests/robustness/StoreCheck.h"

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int Lines = 10000 / ScaleDivisor;
const QString Dealer = u"南方汽车销售公司"_s;
const QString DealerNumber = u"440100123456789"_s;
const QString DataSource = u"robustness_invoice"_s;

QString vin(int i)
{
    return u"LSVCR"_s + QStringLiteral("%1").arg(i, 12, 10, QLatin1Char('0'));
}

QString program(const QString& name)
{
    return QStringLiteral(VARDECK_BINARY_DIR) + u'/' + name;
}

// The backup import runs as the clerk's script would run it; the poll, which
// the window runs on a timer, in a writer of this test's own.
const QString Cli = u"vardeck-cli"_s;
const QString Writer = u"store_writer"_s;

} // namespace

class TestCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void killedBackupImport();
    void killedPoll();

private:
    QString bizFile() const { return m_dir->filePath(u"BizData.dbf"_s); }
    // Starts the writer, kills it once a quarter of its work is stored; the
    // rows stored at that moment.
    int killPartWay(const QString& name, const QStringList& args);
    // Runs the writer to its end; its output.
    QString runToEnd(const QString& name, const QStringList& args);
    void checkSound(int expectedRows);

    OdbcFixture m_odbc;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCrash::initTestCase()
{
    QVERIFY(m_odbc.isValid());
    QVERIFY2(QFile::exists(program(Cli)), qPrintable(program(Cli)));
    QVERIFY2(QFile::exists(program(Writer)), qPrintable(program(Writer)));
}

void TestCrash::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    EDBClass dealers(m_dir->filePath(u"Enterprise.dbf"_s));
    QVERIFY(dealers.SetIniData(Dealer, u"广州"_s, u"020"_s, DealerNumber, u"144010000"_s, u"工行"_s, u"1"_s,
                               u"5210"_s, u"159"_s));
}

int TestCrash::killPartWay(const QString& name, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program(name), args);
    if (!p.waitForStarted())
        return -1;
    // Until a quarter of the rows are in, or the writer has ended.
    (void)QTest::qWaitFor(
        [&] {
            return p.state() != QProcess::Running || StoreCheck(bizFile()).count(u"TaxValues"_s) >= Lines / 4;
        },
        240000);
    if (p.state() != QProcess::Running)
        return -2; // ended before it could be killed
    p.kill();      // SIGKILL: no clean-up of any kind
    p.waitForFinished();
    return StoreCheck(bizFile()).count(u"TaxValues"_s);
}

QString TestCrash::runToEnd(const QString& name, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program(name), args);
    if (!p.waitForFinished(600000))
        return u"did not end"_s;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() +
           (p.exitCode() == 0 ? QString() : u" (exit %1)"_s.arg(p.exitCode()));
}

void TestCrash::checkSound(int expectedRows)
{
    StoreCheck check(bizFile());
    QCOMPARE(check.integrity(), u"ok"_s);
    QCOMPARE(check.halfWrittenDeclarations(), QStringList());
    QCOMPARE(check.repeatedVins(), 0);
    if (expectedRows >= 0)
        QCOMPARE(check.count(u"TaxValues"_s), expectedRows);
    // The VIN index agrees with the rows.
    QCOMPARE(check.run(u"INSERT INTO TaxValuesText(TaxValuesText, rank) VALUES ('integrity-check', 1)"_s),
             QString());
}

void TestCrash::killedBackupImport()
{
    QStringList lines;
    lines.reserve(Lines);
    for (int i = 0; i < Lines; ++i)
        lines.append(BackupLines::line(BackupLines::invoiceValues(vin(i), DealerNumber)));
    const QString file = m_dir->filePath(u"fp_bfhf.txt"_s);
    QVERIFY(BackupLines::write(file, BackupLines::fileBytes(lines)));
    const QStringList args = {u"--data"_s, m_dir->path(), u"import-backup"_s, file};

    const int stored = killPartWay(Cli, args);
    QVERIFY2(stored >= 0, "the import ended before it could be killed");
    qInfo("killed with %d of %d stored", stored, Lines);
    QVERIFY(stored < Lines);
    checkSound(stored);

    QCOMPARE(
        runToEnd(Cli, args),
        u"本次共导入 %1 条数据!!\n已经导入过的 %2 条数据没有重复导入!!"_s.arg(Lines - stored).arg(stored));
    checkSound(Lines);
}

void TestCrash::killedPoll()
{
    m_odbc.setUserDataSources({DataSource});
    {
        InvoiceDatabase invoices(m_odbc.databaseFile());
        QVERIFY(invoices.isValid());
        QVERIFY(invoices.addDealer(Dealer, DealerNumber));
        QVERIFY(invoices.exec(u"BEGIN"_s));
        for (int i = 0; i < Lines; ++i) {
            InvoiceDatabase::Invoice invoice;
            invoice.kprq = QDate::currentDate();
            invoice.cjhm = vin(i);
            invoice.nsrsbh = DealerNumber;
            QVERIFY2(invoices.addInvoice(invoice), qPrintable(invoices.lastError()));
        }
        QVERIFY(invoices.exec(u"COMMIT"_s));
    }
    const QStringList args = {u"poll"_s, m_dir->path(), DataSource, u"1"_s, Dealer};

    const int stored = killPartWay(Writer, args);
    QVERIFY2(stored >= 0, "the poll ended before it could be killed");
    qInfo("killed with %d of %d stored", stored, Lines);
    QVERIFY(stored < Lines);
    checkSound(stored);

    QCOMPARE(runToEnd(Writer, args), u"stored %1"_s.arg(Lines - stored));
    checkSound(Lines);
}

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
