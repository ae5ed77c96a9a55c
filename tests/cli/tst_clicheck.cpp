/*
 * Runs the command-line tool's check command on declaration files and compares its exit status,
 * the lines on standard output and the trimmed standard error. initTestCase makes one fresh store
 * with dealer 1, which every later test names with --enterprise 1. Each test writes a valid
 * declaration and appends its own lines to it, so a row changes one thing at a time. Status 0
 * means passed, possibly with a warning, 1 means the input was refused, and 2 is reserved for
 * arguments that cannot be used. add and add-enterprise are checked to store values that check
 * only warns about.
 */
#include "tests/CliRunner.h"
#include "tests/IdentityNumberOracle.h"
#include "tests/seats/TestBackend.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// vardeck-cli check: the window's input check on a declaration file.
class TestCliCheck : public QObject
{
    Q_OBJECT

private:
    struct Result
    {
        int status = -1;
        QStringList out;
        QString err;
    };

    // Standard output is split into lines and standard error is trimmed, so expectations ignore
    // the trailing newline.
    Result cli(const QStringList& args)
    {
        const CliResult r = runCli(m_dir.path(), args);
        return {r.status, r.outLines(), r.err.trimmed()};
    }

    // Each call truncates the same file, so a test sees only its own lines. On an open failure the
    // empty path is returned and passed on to the tool. The extra lines follow the base lines, so
    // a row that repeats a base key, such as cjhm, expects the later value to count.
    QString writeDeclaration(const QString& extraLines)
    {
        const QString path = m_dir.filePath(u"declaration.txt"_s);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        const QString text = u"# typed by the clerk\n"
                             u"kprq=20070430\nfpdm=111001071001\nfphm=00012345\nghdw=王五\n"
                             u"sfzhm=110108197001011232\nfdjhm=E123456\ncjhm=LSVAU033612345678\n"
                             u"jshj=150000\ncpxh=SVW7182\n\n"
                             u"nsrsbh=ignored, the dealer's row holds it\n"_s +
                             extraLines;
        f.write(text.toUtf8());
        return path;
    }

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // One store for the class: the checks store nothing.
        QCOMPARE(TestBackend::freshStore(), QString());
        const Result r =
            cli({u"add-enterprise"_s, u"甲汽车销售公司"_s, u"长江路1号"_s, u"08886666"_s,
                 u"530102123456789"_s, u"153010200"_s, u"工商银行"_s, u"62220001"_s, u"5261"_s, u"173"_s});
        QCOMPARE(r.status, 0);
        // The tool prints the new dealer's number, which is 1 in a fresh store.
        QCOMPARE(r.out, QStringList{u"1"_s});
    }

    void check_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("valid") << QString() << 0 << QStringList{u"OK"_s} << QString();
        QTest::newRow("list items by text, card kind by code")
            << u"zzssl=13%\ncmbCarType=摩托车\nnsrzjzlmc=20\n"_s << 0 << QStringList{u"OK"_s} << QString();
        QTest::newRow("amount and tonnage in letters")
            << u"jshj=abc\ndw=x\n"_s << 1 << QStringList{u"jshj"_s} << u"黄色背景必须为数字！"_s;
        QTest::newRow("bank transfer without bank")
            << u"fkfs=银行转帐\nzh=622202\n"_s << 1 << QStringList{u"khyh"_s, u"zh"_s}
            << u"黄色背景为必填项！"_s;
        QTest::newRow("bad check digit")
            << u"cjhm=LSVAU033712345678\n"_s << 1 << QStringList{u"cjhm"_s} << u"车辆识别代号校验未通过!"_s;
        QTest::newRow("NUL inside a value, as a file can hold it")
            << QString(u"ghdw=王"_s + QChar(0) + u"五\n"_s) << 1 << QStringList{u"ghdw"_s}
            << u"黄色背景中含有不可见的控制字符(U+0000)，请删除后再保存！"_s;
        QTest::newRow("backspace in the VIN")
            << u"cjhm=LSVAU0336123456\b8\n"_s << 1 << QStringList{u"cjhm"_s}
            << u"黄色背景中含有不可见的控制字符(U+0008)，请删除后再保存！"_s;
        QTest::newRow("line ends of another system pass")
            << u"cpxh=SVW7182\r\nfdjhm=E123456\r\n"_s << 0 << QStringList{u"OK"_s} << QString();
        QTest::newRow("value untrimmed as typed")
            << u"ghdw=   \n"_s << 1 << QStringList{u"ghdw"_s} << u"黄色背景为必填项！"_s;

        // What the window would ask about is a warning: the check still passes.
        const QString doubtful = u"证件号码校验未通过，请核对。"_s;
        QTest::newRow("identity number with a wrong check character")
            << u"sfzhm=110108197001011234\n"_s << 0 << QStringList{u"OK"_s} << doubtful;
        QTest::newRow("identity number born on 30 February")
            << QString(u"sfzhm="_s + IdentityNumberOracle::identityNumber(u"11010819700230123"_s) + u"\n"_s)
            << 0 << QStringList{u"OK"_s} << doubtful;
        QTest::newRow("old identity number of 15 digits")
            << u"sfzhm=110108700101123\n"_s << 0 << QStringList{u"OK"_s} << QString();
        QTest::newRow("credit code of an organisation")
            << QString(u"nsrzjzlmc=90\nghdw=甲公司\nsfzhm="_s +
                       IdentityNumberOracle::creditCode(u"91530102MA6K3D7P2"_s) + u"\n"_s)
            << 0 << QStringList{u"OK"_s} << QString();
        QTest::newRow("credit code with a wrong check character")
            << QString(u"nsrzjzlmc=90\nghdw=甲公司\nsfzhm="_s +
                       IdentityNumberOracle::withWrongCheck(
                           IdentityNumberOracle::creditCode(u"91530102MA6K3D7P2"_s)) +
                       u"\n"_s)
            << 0 << QStringList{u"OK"_s} << doubtful;
        // When the identity number would draw a warning and the amount is a fault, only the
        // fault's message is written.
        QTest::newRow("a fault is reported alone") << u"sfzhm=110108197001011234\njshj=abc\n"_s << 1
                                                   << QStringList{u"jshj"_s} << u"黄色背景必须为数字！"_s;
    }

    // add stores a declaration whose number the window would ask about and
    // says so on standard error.
    void addWarnsAndStores()
    {
        const QString file = writeDeclaration(u"sfzhm=110108197001011234\ncjhm=LSVAU033812345679\n"_s);
        const Result r = cli({u"add"_s, u"--enterprise"_s, u"1"_s, file});
        QCOMPARE(r.status, 0);
        // The warning comes before the success message, both on standard error, and the
        // declaration is still stored, as show confirms.
        QCOMPARE(r.err.split(u'\n'), QStringList({u"证件号码校验未通过，请核对。"_s, u"增加成功！"_s}));
        QCOMPARE(r.out.size(), 1);
        const Result shown = cli({u"show"_s, r.out.first()});
        QVERIFY(shown.out.contains(u"sfzhm=110108197001011234"_s));
    }

    // add-enterprise too: a taxpayer number of 18 characters failing its
    // check character is stored with a warning.
    void addEnterpriseWarnsAndStores()
    {
        const QString number =
            IdentityNumberOracle::withWrongCheck(IdentityNumberOracle::creditCode(u"91530102MA6K3D7P2"_s));
        const Result r = cli({u"add-enterprise"_s, u"乙汽车销售公司"_s, u"长江路2号"_s, u"08886667"_s, number,
                              u"153010200"_s, u"工商银行"_s, u"62220002"_s, u"5261"_s, u"173"_s});
        QCOMPARE(r.status, 0);
        // Only the warning is on standard error here, and the listing shows the number stored
        // exactly as given.
        QCOMPARE(r.err, u"纳税人识别号校验未通过，请核对。"_s);
        QCOMPARE(r.out.size(), 1);
        const Result listed = cli({u"enterprises"_s});
        QVERIFY(listed.out.contains(r.out.first() + u"\t乙汽车销售公司\t"_s + number));
    }

    void check()
    {
        QFETCH(QString, extra);
        QFETCH(int, status);
        QFETCH(QStringList, out);
        QFETCH(QString, err);
        const Result r = cli({u"check"_s, u"--enterprise"_s, u"1"_s, writeDeclaration(extra)});
        QCOMPARE(r.status, status);
        QCOMPARE(r.out, out);
        QCOMPARE(r.err, err);
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown dealer") << QStringList{u"--enterprise"_s, u"99"_s} << 1;
        QTest::newRow("dealer not a number") << QStringList{u"--enterprise"_s, u"x"_s} << 2;
        QTest::newRow("missing file") << QStringList{u"--enterprise"_s, u"1"_s, u"/nonexistent/file"_s} << 1;
        QTest::newRow("rate not an item") << QStringList{u"--enterprise"_s, u"1"_s, u"@zzssl=3%"_s} << 2;
        QTest::newRow("code 80 is not a kind")
            << QStringList{u"--enterprise"_s, u"1"_s, u"@nsrzjzlmc=80"_s} << 2;
        QTest::newRow("unknown field") << QStringList{u"--enterprise"_s, u"1"_s, u"@zgswjgdm=1"_s} << 2;
        QTest::newRow("no file") << QStringList{u"--enterprise"_s, u"1"_s} << 2;
        QTest::newRow("file not UTF-8") << QStringList{u"--enterprise"_s, u"1"_s, u"#gbk"_s} << 1;
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        // A dealer other than 1 gets a valid file appended, so the dealer is the only fault;
        // {"--enterprise", "1"} keeps no file and must give status 2.
        if (args.size() == 2 && args.at(1) != u"1"_s)
            args.append(writeDeclaration(QString()));
        // An argument starting with @ becomes a declaration with that one extra line, for example
        // @zzssl=3% adds the line zzssl=3%.
        if (args.size() == 3 && args.at(2).startsWith(u'@'))
            args[2] = writeDeclaration(args.at(2).mid(1) + u'\n');
        if (args.size() == 3 && args.at(2) == u"#gbk"_s) {
            // 王五 in GBK, as a file saved by a Chinese Windows editor would hold it.
            args[2] = m_dir.filePath(u"gbk.txt"_s);
            QFile f(args[2]);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file holds bytes that are not valid UTF-8, which the tool must refuse with
            // status 1.
            f.write("ghdw=\xcd\xf5\xce\xe5\n");
        }
        const Result r = cli(QStringList{u"check"_s} + args);
        QCOMPARE(r.status, status);
        QVERIFY(!r.err.isEmpty());
        QVERIFY(!r.out.contains(u"OK"_s));
    }
};

QTEST_GUILESS_MAIN(TestCliCheck)
#include "tst_clicheck.moc"
