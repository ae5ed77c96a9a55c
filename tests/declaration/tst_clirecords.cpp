/*
 * Runs the command-line tool against one temporary data folder that every test function shares, so
 * rows stored by one test are still there for the next, in the order the slots are declared.
 * initTestCase adds two enterprises. addListShowAndExport writes a key=value declaration file,
 * stores it with add, and reads the row back through list, show and export-xml. The other tests
 * check refusals: status 1 with a message on stderr, or status 2 with a usage line, and never any
 * output on stdout. Some tests open the business database directly to insert rows that the store's
 * own inserts would refuse.
 */
#include "platform/GbkCodec.h"
#include "store/DBClass.h"
#include "tests/CliRunner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// vardeck-cli add, list, show and export-xml: the window's save, lists and
// export run from the command line on one data folder.
class TestCliRecords : public QObject
{
    Q_OBJECT

private:
    // One run of the tool: its exit status (-1 until set), its stdout split into lines, and its
    // stderr.
    struct Result
    {
        int status = -1;
        QStringList out;
        QString err;
    };

    // Each call sees the same data folder. Trimming stderr lets tests compare whole messages
    // without a trailing newline.
    Result cli(const QStringList& args)
    {
        const CliResult r = runCli(m_dir.path(), args);
        return {r.status, r.outLines(), r.err.trimmed()};
    }

    // Always writes to the same declaration.txt, so each call replaces the previous file's
    // contents. Returns an empty path if the file cannot be opened. Lines in extra must each end
    // in a newline. Because extra is appended last, a key it repeats comes after the file's own
    // line for that key.
    QString declarationFile(const QString& buyer, const QString& vin, const QString& extra = QString())
    {
        const QString path = m_dir.filePath(u"declaration.txt"_s);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        // Only these nine fields are given; show still prints 29 lines, so the tool fills the rest
        // itself.
        f.write(QString(u"kprq=20070430\nfpdm=111001071001\nfphm=00012345\nghdw="_s + buyer +
                        u"\nsfzhm=110108197001011232\nfdjhm=E123456\ncjhm="_s + vin +
                        u"\njshj=150000\ncpxh=SVW7182\n"_s + extra)
                    .toUtf8());
        return path;
    }

    // Lives as long as the test object, so the databases the tool creates here persist across all
    // slots.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Both enterprises share every particular except the name. Later tests pass --enterprise 1
        // and 2 and treat 7 as absent.
        for (const QString& name : {u"甲汽车销售公司"_s, u"乙汽车销售公司"_s}) {
            const Result r =
                cli({u"add-enterprise"_s, name, u"长江路1号"_s, u"08886666"_s, u"530102123456789"_s,
                     u"153010200"_s, u"工商银行"_s, u"62220001"_s, u"5261"_s, u"173"_s});
            QCOMPARE(r.status, 0);
        }
    }

    void addListShowAndExport()
    {
        Result r =
            cli({u"add"_s, u"--enterprise"_s, u"1"_s, declarationFile(u"王五"_s, u"LSVAU033612345678"_s)});
        QCOMPARE(r.status, 0);
        // The tool prints the new row's ID. The store is empty at this point, so the first row
        // gets ID 1.
        QCOMPARE(r.out, QStringList{u"1"_s});
        // The same VIN under another enterprise and buyer is accepted, unlike the exact repeat
        // below. The extra lines set bank transfer with its bank and account.
        r = cli({u"add"_s, u"--enterprise"_s, u"2"_s,
                 declarationFile(u"A&B公司"_s, u"LSVAU033612345678"_s,
                                 u"fkfs=银行转帐\nkhyh=工行\nzh=6222\n"_s)});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringList{u"2"_s});

        // The same declaration again is refused before anything is stored.
        r = cli({u"add"_s, u"--enterprise"_s, u"1"_s, declarationFile(u"王五"_s, u"LSVAU033612345678"_s)});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QStringList());
        QCOMPARE(r.err, u"此申报信息已经存在，不能重复增加！"_s);

        // The stored date is the real current date, not the file's kprq, so the expected lines are
        // built from today. Rows come newest first, as ID, enterprise, date, buyer and VIN
        // separated by tabs.
        const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
        r = cli({u"list"_s});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringList({u"2\t2\t"_s + today + u"\tA&B公司\tLSVAU033612345678"_s,
                                     u"1\t1\t"_s + today + u"\t王五\tLSVAU033612345678"_s}));
        r = cli({u"list"_s, u"--enterprise"_s, u"1"_s});
        QCOMPARE(r.out, QStringList{u"1\t1\t"_s + today + u"\t王五\tLSVAU033612345678"_s});

        r = cli({u"show"_s, u"2"_s});
        QCOMPARE(r.status, 0);
        // show prints all 29 fields as name=value, from kprq through fkfs. The amount is
        // formatted: 150000 becomes 150000.00.
        QCOMPARE(r.out.size(), 29);
        QCOMPARE(r.out.first(), u"kprq=20070430"_s);
        QVERIFY(r.out.contains(u"ghdw=A&B公司"_s));
        QVERIFY(r.out.contains(u"jshj=150000.00"_s));
        QCOMPARE(r.out.last(), u"fkfs=银行转帐"_s);

        // The export is GBK with CRLF line ends. The & in the buyer is escaped as &amp;, and the
        // rate the file never set comes out as 0.17.
        const QString out = m_dir.filePath(u"exchange.xml"_s);
        r = cli({u"export-xml"_s, u"2"_s, out});
        QCOMPARE(r.status, 0);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GBK\" ?>\r\n"));
        // The Chinese text is compared as GBK bytes because the file is not UTF-8.
        QVERIFY(bytes.contains(GbkCodec::encode(u"<ghdw>A&amp;B公司</ghdw>\r\n"_s)));
        QVERIFY(bytes.contains("<zzssl>0.17</zzssl>\r\n"));
    }

    // A status of 2 marks wrong usage, whose message is checked only for its prefix, so those rows
    // carry an empty err.
    void refusalsAndWrongUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::newRow("show of a missing row")
            << QStringList{u"show"_s, u"99"_s} << 1 << u"没有找到编号为 99 的申报信息！"_s;
        QTest::newRow("export of a missing row")
            << QStringList{u"export-xml"_s, u"99"_s, u"x.xml"_s} << 1 << u"没有找到编号为 99 的申报信息！"_s;
        QTest::newRow("show without a number") << QStringList{u"show"_s, u"one"_s} << 2 << QString();
        QTest::newRow("list of a dealer without a number")
            << QStringList{u"list"_s, u"--enterprise"_s, u"x"_s} << 2 << QString();
        QTest::newRow("add without a file")
            << QStringList{u"add"_s, u"--enterprise"_s, u"1"_s} << 2 << QString();
        // Enterprise 7 was never added. The file is written now, while the data rows are being
        // built.
        QTest::newRow("add for a dealer that does not exist")
            << QStringList{u"add"_s, u"--enterprise"_s, u"7"_s,
                           declarationFile(u"王五"_s, u"LSVAU033612345678"_s)}
            << 1 << u"当前企业信息已经被破坏，请重初始化设置中重新设置企业信息！"_s;
    }

    void refusalsAndWrongUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, err);
        const Result r = cli(args);
        QCOMPARE(r.status, status);
        // No refusal or usage error prints anything on stdout.
        QCOMPARE(r.out, QStringList());
        if (status == 2)
            QVERIFY(r.err.startsWith(u"usage: vardeck-cli"_s));
        else
            QCOMPARE(r.err, err);
    }

    void addFailingTheCheckStoresNothing()
    {
        // Counting the list's lines, rather than expecting fixed IDs, keeps this test independent
        // of the rows earlier tests left.
        const int before = cli({u"list"_s}).out.size();
        const Result r = cli({u"add"_s, u"--enterprise"_s, u"1"_s,
                              declarationFile(u"赵六"_s, u"LSVAU033612345678"_s, u"jshj=abc\n"_s)});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QStringList());
        QCOMPARE(r.err, u"黄色背景必须为数字！"_s);
        QCOMPARE(cli({u"list"_s}).out.size(), before);
    }

    void listShowsEveryStoredRowWhole()
    {
        // Rows as an earlier version or an import could leave them, of a
        // dealer of their own: one whose values hold a NUL, one that is no
        // declaration at all. The list shows both, values and all.
        qint64 withNul = 0;
        // Both IDs are read back with max(ID) right after each insert, since the rows' numbers
        // depend on earlier tests.
        qint64 bare = 0;
        {
            // The block ends this connection before the tool opens the same file.
            DBClass business(m_dir.filePath(u"BizData.dbf"_s));
            // char(10) separates 12 values. The 4th, the buyer, is 张, NUL, 三, and the 11th, the
            // VIN, is VIN, NUL, TAIL. List takes its buyer and VIN columns from those positions.
            QCOMPARE(
                business.ExecNoQuery(
                    u"Insert Into TaxValues (TaxValues, FillDate, EID) Values ('1' || char(10) || '2' || "
                    "char(10) || '3' || char(10) || '张' || char(0) || '三' || char(10) || '5' || char(10) "
                    "|| "
                    "'6' || char(10) || '7' || char(10) || '8' || char(10) || '9' || char(10) || '10' || "
                    "char(10) || 'VIN' || char(0) || 'TAIL' || char(10) || '12', '2007-05-01', 7)"_s),
                QString());
            withNul = business.SelectRec(u"Select max(ID) From TaxValues"_s)->value(0).toLongLong();
            // A single value with no 4th or 11th position, so both of its columns in the list are
            // empty.
            QCOMPARE(
                business.ExecNoQuery(
                    u"Insert Into TaxValues (TaxValues, FillDate, EID) Values ('none', '2007-05-02', 7)"_s),
                QString());
            bare = business.SelectRec(u"Select max(ID) From TaxValues"_s)->value(0).toLongLong();
        }
        // Enterprise 7 has no enterprise record, yet its rows are listed. The newer row (bare)
        // comes first.
        const Result r = cli({u"list"_s, u"--enterprise"_s, u"7"_s});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringList({QString::number(bare) + u"\t7\t2007-05-02\t\t"_s,
                                     QString::number(withNul) + u"\t7\t2007-05-01\t张"_s + QChar(0) +
                                         u"三\tVIN"_s + QChar(0) + u"TAIL"_s}));
        // The unfiltered list holds the same line unchanged.
        QVERIFY(cli({u"list"_s}).out.contains(r.out.first()));
    }

    void unreadablePayloadIsRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("show") << u"show"_s;
        QTest::newRow("export-xml") << u"export-xml"_s;
    }

    // The payload 'x', newline, 'y' holds two values, far short of a declaration. show and
    // export-xml both refuse it with status 1.
    void unreadablePayloadIsRefused()
    {
        QFETCH(QString, command);
        qint64 id = 0;
        {
            DBClass business(m_dir.filePath(u"BizData.dbf"_s));
            // As an earlier version could leave it; the store now refuses it.
            QCOMPARE(business.ExecNoQuery(u"Insert Into TaxValues (TaxValues, FillDate, EID) "
                                          "Values ('x' || char(10) || 'y', '2007-05-01', 1)"_s),
                     QString());
            id = business.SelectRec(u"Select max(ID) From TaxValues"_s)->value(0).toLongLong();
        }
        const QString out = m_dir.filePath(u"unreadable.xml"_s);
        QStringList args{command, QString::number(id)};
        // export-xml takes the output path as its third argument.
        if (command == u"export-xml"_s)
            args.append(out);
        const Result r = cli(args);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, u"错误的源数据信息,系统无法读取！"_s);
        // A refused export leaves no file behind.
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_GUILESS_MAIN(TestCliRecords)
#include "tst_clirecords.moc"
