/*
 * Runs vardeck-cli as a child process and checks its exit status, standard output and standard
 * error for the import-backup and import-invoices subcommands. The ODBC fixture is built once and
 * defines the data source that import-invoices reads. Each test gets a fresh temporary directory:
 * its Data folder holds the program's business store and its config folder is the program's
 * settings home. init adds one dealer both to the invoice database and, through add-enterprise, to
 * the program's store, so enterprise 1 exists before every test. Where a count matters, tests also
 * open Data/BizData.dbf and read the TaxValues table directly.
 */
#include "import/BackupFile.h"
#include "platform/GbkCodec.h"
#include "platform/IniSettingsStore.h"
#include "settings/Registry.h"
#include "store/DBClass.h"
#include "tests/CliRunner.h"
#include "tests/import/BackupLines.h"
#include "tests/import/InvoiceDatabase.h"
#include "tests/platform/OdbcFixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// User data source registered in initTestCase and passed to the program with --dsn.
const QString DataSource = u"jdcxs_invoice21"_s;
const QString Dealer = u"南方汽车"_s;
// Taxpayer number shared by the dealer in the invoice database, the enterprise added in init and
// every invoice line, so imports find a known seller.
const QString DealerNumber = u"440100123456789"_s;

using Ran = CliResult;

} // namespace

// The two import subcommands of vardeck-cli, run as a script runs them.
class TestImportCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void importBackupPrintsTheCount();
    void backupFileCases_data();
    void backupFileCases();
    void importBackupRefusals_data();
    void importBackupRefusals();
    void importInvoicesPrintsTheNumberStored();
    void importInvoicesRefusals_data();
    void importInvoicesRefusals();
    void importBackupOfAFileCutShort();
    void helpTellsTheExitStatuses();
    void importInvoicesTellsAnInvoiceAtFault();

private:
    // Starts the program with this test's config home and waits for its status and output.
    Ran run(const QStringList& args);

    // Built once per test case and kept, because the program inherits its environment.
    std::unique_ptr<OdbcFixture> m_odbc;
    // Recreated for every test so each starts with an empty store and empty settings.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Opens the fixture's database file anew for each test and is released in cleanup.
    std::unique_ptr<InvoiceDatabase> m_invoices;
};

void TestImportCli::initTestCase()
{
    m_odbc = std::make_unique<OdbcFixture>(); // its environment passes to the program
    QVERIFY(m_odbc->isValid());
    // Only this name is defined; import-invoices with any other --dsn cannot connect.
    m_odbc->setUserDataSources({DataSource});
}

void TestImportCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_invoices = std::make_unique<InvoiceDatabase>(m_odbc->databaseFile());
    QVERIFY(m_invoices->addDealer(Dealer, DealerNumber));
    // The test expects the program to print 1 for the new enterprise, and the invoice tests then
    // pass --enterprise 1.
    const Ran added = run({u"add-enterprise"_s, Dealer, u"广州"_s, u"02012345678"_s, DealerNumber,
                           u"144010000"_s, u"工行"_s, u"123"_s, u"5210"_s, u"159"_s});
    QCOMPARE(added.status, 0);
    QCOMPARE(added.out, u"1\n"_s);
}

void TestImportCli::cleanup()
{
    // Releases the invoice database and the temporary directory so the next init starts from
    // nothing.
    m_invoices.reset();
    m_dir.reset();
}

Ran TestImportCli::run(const QStringList& args)
{
    // Starts from the system environment so the ODBC variables set up by the fixture still reach
    // the child.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, m_dir->filePath(u"config"_s)); // the program's settings
    // The program's business store ends up under this Data folder, where the tests read
    // BizData.dbf.
    return runCli(m_dir->filePath(u"Data"_s), args, env);
}

void TestImportCli::importBackupPrintsTheCount()
{
    const QString file = m_dir->filePath(u"fp_bfhf.txt"_s);
    // The same line is written twice: the first run stores it once and reports the second copy as
    // already imported.
    const QString line = BackupLines::line(BackupLines::invoiceValues(u"LSVAA49J132047951"_s, DealerNumber));
    QVERIFY(BackupLines::write(file, BackupLines::fileBytes({line, line})));
    Ran r = run({u"import-backup"_s, file});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, u"本次共导入 1 条数据!!\n已经导入过的 1 条数据没有重复导入!!\n"_s);
    QCOMPARE(r.err, QString());
    // Everything already stored is done as well.
    r = run({u"import-backup"_s, file});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, u"本次共导入 0 条数据!!\n已经导入过的 2 条数据没有重复导入!!\n"_s);

    // Reads the program's store directly to show that exactly one row, carrying this VIN, was
    // written.
    DBClass business(m_dir->filePath(u"Data/BizData.dbf"_s));
    const std::optional<RecordSet> rs = business.SelectRec(u"Select CLSBH From TaxValues"_s);
    QVERIFY(rs);
    QCOMPARE(rs->recordCount(), 1);
    QCOMPARE(rs->text(u"CLSBH"_s), u"LSVAA49J132047951"_s);
}

void TestImportCli::backupFileCases_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("status");

    // n sets a two-digit VIN suffix and invoice number; a 1-based column replaces one value, e.g.
    // values(2, 7, "abc") puts "abc" at index 6, the value the expected message for that row
    // names.
    auto values = [](int n, int column = 0, const QString& value = QString()) {
        QStringList v =
            BackupLines::invoiceValues(u"LSVAA49J1320479%1"_s.arg(n, 2, 10, QChar(u'0')), DealerNumber);
        v[2] = u"000000%1"_s.arg(n, 2, 10, QChar(u'0')); // the invoice number
        if (column > 0)
            v[column - 1] = value;
        return v;
    };
    auto good = [&](int n) { return BackupLines::line(values(n)); };
    auto bad = [&](int n, int column, const QString& value) {
        return BackupLines::line(values(n, column, value));
    };
    auto bytes = [](const QStringList& lines) { return BackupLines::fileBytes(lines); };
    // GBK bytes of invoice 1 cut to its first count values, with no line end, so rows can append
    // their own ending or none.
    auto lineOf = [&](int count) { return GbkCodec::encode(BackupLines::line(values(1).mid(0, count))); };
    const QString count0 = u"本次共导入 0 条数据!!\n"_s;
    const QString count1 = u"本次共导入 1 条数据!!\n"_s;
    const QString count2 = u"本次共导入 2 条数据!!\n"_s;
    const QString oneBad = u"有 1 行数据有误,没有导入!!\n"_s;
    const QString lineOneCut = u"文件的最后一行(第 1 行)不完整,可能文件没有复制完,这一行没有导入!!\n"_s;

    // Exit statuses in this table: 0 when every line is stored, 3 when some are stored and some
    // are not, 1 when nothing is stored.
    QTest::newRow("all stored") << bytes({good(1), good(2)}) << 2 << count2 << QString() << 0;
    QTest::newRow("bad amount in the middle")
        << bytes({good(1), bad(2, 7, u"abc"_s), good(3)}) << 2 << count2 + oneBad
        << u"第 2 行(发票号码 00000002):价税合计“abc”不是数字\n"_s << 3;
    QTest::newRow("bad rate at the end")
        << bytes({good(1), good(2), bad(3, 5, u"x"_s)}) << 2 << count2 + oneBad
        << u"第 3 行(发票号码 00000003):税率“x”不是数字\n"_s << 3;
    QTest::newRow("bad date in the middle")
        << bytes({good(1), bad(2, 1, u"2007-02-30"_s), good(3)}) << 2 << count2 + oneBad
        << u"第 2 行(发票号码 00000002):开票日期“2007-02-30”不是日期\n"_s << 3;
    QTest::newRow("bad date at the end")
        << bytes({good(1), good(2), bad(3, 1, u"明天"_s)}) << 2 << count2 + oneBad
        << u"第 3 行(发票号码 00000003):开票日期“明天”不是日期\n"_s << 3;
    QTest::newRow("the only line bad") << bytes({bad(1, 7, u"1.2.3"_s)}) << 0 << count0 + oneBad
                                       << u"第 1 行(发票号码 00000001):价税合计“1.2.3”不是数字\n"_s << 1;
    // A last line without a line end counts as complete with 31 values but as cut short with 30,
    // while with CR LF 30 values still store.
    QTest::newRow("one line of 31 values, CR LF") << lineOf(31) + "\r\n" << 1 << count1 << QString() << 0;
    QTest::newRow("one line of 31 values, no line end") << lineOf(31) << 1 << count1 << QString() << 0;
    QTest::newRow("one line of 30 values, CR LF") << lineOf(30) + "\r\n" << 1 << count1 << QString() << 0;
    QTest::newRow("one line of 30 values, no line end")
        << lineOf(30) << 0 << count0 + lineOneCut << QString() << 1;
    QTest::newRow("one line of 11 values, no line end")
        << lineOf(11) << 0 << count0 + lineOneCut << QString() << 1;
    // Eleven values hold no VIN: read, and named for it.
    QTest::newRow("one line of 11 values, CR LF")
        << lineOf(11) + "\r\n"
        << 0 << count0 + oneBad << u"第 1 行(发票号码 00000001):没有车辆识别代号,无法判断是否已经导入\n"_s
        << 1;
    // The middle line names a seller that is no enterprise: it is counted on standard output, not
    // named on standard error, and the run ends with status 3.
    QTest::newRow("unknown dealer")
        << bytes({good(1),
                  BackupLines::line(BackupLines::invoiceValues(u"LSVAA49J132047999"_s, u"440100999999999"_s)),
                  good(3)})
        << 2
        << count2 + u"有 1 行发票的销售方(纳税人识别号 440100999999999)不在企业信息中,没有导入,"
                    "请先在企业信息中添加该企业再重新导入!!\n"_s
        << QString() << 3;
    QStringList many{good(1)};
    QString named;
    for (int n = 2; n <= 26; ++n) {
        many.append(bad(n, 7, u"abc"_s));
        if (n <= 21)
            named +=
                u"第 %1 行(发票号码 000000%2):价税合计“abc”不是数字\n"_s.arg(n).arg(n, 2, 10, QChar(u'0'));
    }
    QTest::newRow("25 lines bad: 20 named, 5 counted")
        << bytes(many) << 1 << count1 + u"有 25 行数据有误,没有导入!!\n"_s << named + u"另有 5 行…\n"_s << 3;
}

void TestImportCli::backupFileCases()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, stored);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, status);
    // The same name the backup file has in importBackupPrintsTheCount.
    const QString file = m_dir->filePath(u"fp_bfhf.txt"_s);
    QVERIFY(BackupLines::write(file, bytes));
    const Ran r = run({u"import-backup"_s, file});
    QCOMPARE(r.out, out);
    QCOMPARE(r.err, err);
    QCOMPARE(r.status, status);
    DBClass business(m_dir->filePath(u"Data/BizData.dbf"_s));
    // Counts every row, so a row stored from a line meant to be refused raises the total.
    const std::optional<RecordSet> rs = business.SelectRec(u"Select count(*) From TaxValues"_s);
    QVERIFY(rs);
    QCOMPARE(rs->value(0).toInt(), stored);
}

void TestImportCli::importBackupRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Status 1 for a file whose content is refused, 2 for a command line that cannot be used.
    QTest::newRow("too few values")
        << QStringList{u"FILE"_s} << QByteArray("a\tb\tc\r\n") << 1
        << u"您导入的文件格式不正确,或者机动车销售统一发票开票软件V2.0以下版本(包含V2.0)备份的数据!!!\n"_s;
    QTest::newRow("not GBK") << QStringList{u"FILE"_s} << QByteArray("2007-04-30\t\xFF\xFF\r\n") << 1
                             << BackupFile::encodingErrorText(1) + u"\n"_s;
    // With no arguments the written file is never passed, so the program prints usage and exits
    // with 2.
    QTest::newRow("no file") << QStringList{} << QByteArray() << 2
                             << u"usage: vardeck-cli [--data DIR] [--database URL] import-backup FILE\n"_s;
}

void TestImportCli::importBackupRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, content);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString file = m_dir->filePath(u"bad.txt"_s);
    QVERIFY(BackupLines::write(file, content));
    // The data function cannot know the temporary path, so the placeholder is swapped here.
    args.replaceInStrings(u"FILE"_s, file);
    const Ran r = run(QStringList{u"import-backup"_s} + args);
    QCOMPARE(r.status, status);
    QCOMPARE(r.err, message);
    QCOMPARE(r.out, QString());
}

void TestImportCli::importInvoicesPrintsTheNumberStored()
{
    InvoiceDatabase::Invoice invoice;
    // Dated today, so it falls inside the window; the second invoice, 91 days back, is expected to
    // be left out, giving a count of 1.
    invoice.kprq = QDate::currentDate();
    invoice.cjhm = u"LSVAA49J132047951"_s;
    invoice.nsrsbh = DealerNumber;
    QVERIFY(m_invoices->addInvoice(invoice));
    invoice.cjhm = u"LSVAA49J132047952"_s;
    invoice.kprq = QDate::currentDate().addDays(-91);
    QVERIFY(m_invoices->addInvoice(invoice));

    Ran r = run({u"import-invoices"_s, u"--enterprise"_s, u"1"_s, u"--dsn"_s, DataSource});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, u"本次共导入 1 条数据!!\n"_s);

    // Without --dsn, the saved data source.
    IniSettingsStore settings(m_dir->filePath(u"config/vardeck"_s), nullptr);
    QVERIFY(settings.setString(SettingsStore::Hive::LocalMachine, Registry::settingsKey(),
                               Registry::dataSourceValue(), DataSource));
    invoice.cjhm = u"LSVAA49J132047953"_s;
    invoice.kprq = QDate::currentDate();
    QVERIFY(m_invoices->addInvoice(invoice));
    // Expects one new invoice and the one from the first run already imported; the 91-day-old
    // invoice is still left out.
    r = run({u"import-invoices"_s, u"--enterprise"_s, u"1"_s});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, u"本次共导入 1 条数据!!\n已经导入过的 1 条数据没有重复导入!!\n"_s);
}

void TestImportCli::importInvoicesRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Messages are matched as prefixes in importInvoicesRefusals, so the usage rows only check how
    // standard error begins.
    QTest::newRow("no such dealer") << QStringList{u"--enterprise"_s, u"9"_s, u"--dsn"_s, DataSource} << 1
                                    << u"当前企业信息已经被破坏，请重初始化设置中重新设置企业信息！"_s;
    QTest::newRow("no such data source") << QStringList{u"--enterprise"_s, u"1"_s, u"--dsn"_s, u"nosuch"_s}
                                         << 1 << u"无法连接开票软件的数据源“nosuch”"_s;
    QTest::newRow("no enterprise") << QStringList{u"--dsn"_s, DataSource} << 2 << u"usage:"_s;
    QTest::newRow("enterprise not a number") << QStringList{u"--enterprise"_s, u"x"_s} << 2 << u"usage:"_s;
}

void TestImportCli::importInvoicesRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Ran r = run(QStringList{u"import-invoices"_s} + args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
    QCOMPARE(r.out, QString());
}

void TestImportCli::importBackupOfAFileCutShort()
{
    const QString file = m_dir->filePath(u"fp_bfhf.txt"_s);
    QByteArray bytes;
    for (const QString& vin : {u"LSVAA49J132047951"_s, u"LSVAA49J132047952"_s, u"LSVAA49J132047953"_s})
        bytes += BackupLines::fileBytes({BackupLines::line(BackupLines::invoiceValues(vin, DealerNumber))});
    bytes.chop(20); // the copy stopped before the buyer of the last line
    QVERIFY(BackupLines::write(file, bytes));
    const Ran r = run({u"import-backup"_s, file});
    // A cut-short last line is reported on standard output, not standard error, and the two
    // complete lines before it still give status 3.
    QCOMPARE(r.out, u"本次共导入 2 条数据!!\n"_s + BackupFile::incompleteLineText(3) + u"\n"_s);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 3);
}

void TestImportCli::helpTellsTheExitStatuses()
{
    const Ran r = run({u"--help"_s});
    QCOMPARE(r.status, 0);
    // Collapsing whitespace keeps the check independent of how the help text wraps its lines.
    const QString help = r.out.simplified();
    QVERIFY2(help.contains(u"1 refused or failed, nothing stored"_s), qPrintable(r.out));
    QVERIFY2(help.contains(u"3 an import stored part of its lines"_s), qPrintable(r.out));
}

void TestImportCli::importInvoicesTellsAnInvoiceAtFault()
{
    InvoiceDatabase::Invoice invoice;
    invoice.kprq = QDate::currentDate();
    invoice.cjhm = u"LSVAA49J132047951"_s;
    invoice.nsrsbh = DealerNumber;
    QVERIFY(m_invoices->addInvoice(invoice));
    invoice.cjhm = u"LSVAA49J132047952"_s;
    // A distinct number lets the expected message name the damaged invoice.
    invoice.jdhm = u"00099999"_s;
    QVERIFY(m_invoices->addInvoice(invoice));
    // Half a surrogate pair in the model, as a damaged record holds it.
    QVERIFY(m_invoices->exec(
        u"UPDATE bdjdcxstyfp SET cpxh = CAST(X'53EDA08057' AS TEXT) WHERE jdhm = '00099999'"_s));
    const Ran r = run({u"import-invoices"_s, u"--enterprise"_s, u"1"_s, u"--dsn"_s, DataSource});
    // The damaged invoice is counted as bad on standard output and named with its field on
    // standard error; the other invoice is stored, hence status 3.
    QCOMPARE(r.out, u"本次共导入 1 条数据!!\n有 1 行数据有误,没有导入!!\n"_s);
    QCOMPARE(r.err, u"发票号码 00099999:厂牌型号中含有无法识别的字符\n"_s);
    QCOMPARE(r.status, 3);
}

QTEST_GUILESS_MAIN(TestImportCli)
#include "tst_importcli.moc"
