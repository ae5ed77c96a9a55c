#include "EDBClass.h"
#include "CliRunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// add-enterprise's nine values, in its order.
QStringList dealer(const QString& name)
{
    return {name,          u"长江路1号"_s, u"08886666"_s, u"530102123456789"_s, u"153010200"_s, u"工商银行"_s,
            u"62220001"_s, u"5261"_s,      u"173"_s};
}

} // namespace

class TestVardeckCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addAndList();
    void refusals_data();
    void refusals();
    void wrongUsage_data();
    void wrongUsage();
    void unusableDataFolder();
    void twoProcessesLoseNothing();

private:
    int dealers() const
    {
        EDBClass db(m_dir->filePath(u"Enterprise.dbf"_s));
        const auto rs = db.SelectRec(u"Select count(*) From Enterprise"_s);
        return rs ? rs->value(0).toInt() : -1;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestVardeckCli::initTestCase()
{
    QVERIFY2(QFile::exists(cliProgram()), qPrintable(cliProgram()));
}

void TestVardeckCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestVardeckCli::cleanup()
{
    m_dir.reset();
}

void TestVardeckCli::addAndList()
{
    // An empty folder: both files are made, no dealer listed.
    CliResult r = runCli(m_dir->path(), {u"enterprises"_s});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QString());
    QVERIFY(QFile::exists(m_dir->filePath(u"Enterprise.dbf"_s)));
    QVERIFY(QFile::exists(m_dir->filePath(u"BizData.dbf"_s)));

    r = runCli(m_dir->path(), QStringList{u"add-enterprise"_s} + dealer(u"昆明华丰汽车销售有限公司"_s));
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, u"1\n"_s);
    QCOMPARE(r.err, QString());
    QStringList second = dealer(u"Li's Motors"_s);
    second[3] = u"53010212345678901234"_s;
    r = runCli(m_dir->path(), QStringList{u"add-enterprise"_s} + second);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, u"2\n"_s);

    r = runCli({}, QStringList{u"--data="_s + m_dir->path(), u"enterprises"_s});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out,
             u"2\tLi's Motors\t53010212345678901234\n1\t昆明华丰汽车销售有限公司\t530102123456789\n"_s);
    QCOMPARE(r.err, QString());

    // Stored as given, untrimmed, as the editor stores it.
    r = runCli(m_dir->path(), QStringList{u"add-enterprise"_s} + dealer(u"  Spaced  "_s));
    QCOMPARE(r.status, 0);
    EDBClass db(m_dir->filePath(u"Enterprise.dbf"_s));
    QCOMPARE(db.SelectRec(u"Select Name From Enterprise Where ID = 3"_s)->value(0).toString(),
             u"  Spaced  "_s);
}

void TestVardeckCli::refusals_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    QTest::newRow("a blank field") << 6 << u"  "_s << u"请将信息填写完整后再保存！"_s;
    QTest::newRow("telephone with a dash") << 2 << u"0888-6666"_s << u"企业电话必须是数字！"_s;
    QTest::newRow("taxpayer number of 14") << 3 << u"53010212345678"_s << u"纳税人识别号必须大于等于15位！"_s;
    QTest::newRow("tax office code of 8") << 4 << u"15301020"_s << u"主管税务机关代码必须为9位！"_s;
    QTest::newRow("taxpayer number of 21") << 3 << QString(21, u'1') << u"纳税人识别号不能超过20个字符！"_s;
    QTest::newRow("name taken, other case and blanks") << 0 << u" LI'S MOTORS "_s << u"该企业已存在！"_s;
}

void TestVardeckCli::refusals()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QString, message);

    QCOMPARE(runCli(m_dir->path(), QStringList{u"add-enterprise"_s} + dealer(u"Li's Motors"_s)).status, 0);
    QStringList values = dealer(u"Other Motors"_s);
    values[column] = value;
    const CliResult r = runCli(m_dir->path(), QStringList{u"add-enterprise"_s} + values);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, message + u'\n');
    QCOMPARE(dealers(), 1);
}

void TestVardeckCli::wrongUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("usage");

    const QString general = u"usage: vardeck-cli [--data DIR] SUBCOMMAND ARGS..."_s;
    const QString add = u"usage: vardeck-cli [--data DIR] add-enterprise NAME ADDRESS TELEPHONE TAXERNO "
                        "DIRECTORNO BANKNAME BANKNO TRADENO REGISTNO"_s;
    QTest::newRow("no subcommand") << QStringList() << general;
    QTest::newRow("unknown subcommand") << QStringList{u"frobnicate"_s} << general;
    QTest::newRow("unknown option") << QStringList{u"--verbose"_s, u"enterprises"_s} << general;
    QTest::newRow("data without a folder") << QStringList{u"--data"_s} << general;
    QTest::newRow("eight values") << (QStringList{u"add-enterprise"_s} + dealer(u"A"_s).mid(1)) << add;
    QTest::newRow("ten values") << (QStringList{u"add-enterprise"_s} + dealer(u"A"_s) + QStringList{u"x"_s})
                                << add;
    QTest::newRow("enterprises takes nothing")
        << QStringList{u"enterprises"_s, u"x"_s} << u"usage: vardeck-cli [--data DIR] enterprises"_s;
}

void TestVardeckCli::wrongUsage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, usage);

    const QString folder = m_dir->filePath(u"data"_s);
    const CliResult r = runCli({}, args.value(0) == u"--data"_s ? args : QStringList{u"--data"_s, folder} + args);
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err.split(u'\n').first(), usage);
    // Nothing was made.
    QVERIFY(!QFile::exists(folder + u"/Enterprise.dbf"_s));
}

void TestVardeckCli::unusableDataFolder()
{
    const QString file = m_dir->filePath(u"plain-file"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    CliResult r = runCli({}, {u"--data"_s, file, u"enterprises"_s});
    QCOMPARE(r.status, 1);
    QVERIFY(!r.err.trimmed().isEmpty());
    r = runCli({}, QStringList{u"--data"_s, file, u"add-enterprise"_s} + dealer(u"A"_s));
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
    QVERIFY(!r.err.trimmed().isEmpty());
}

void TestVardeckCli::twoProcessesLoseNothing()
{
    // Two writers side by side, each adding 200 dealers of its own and
    // racing for 40 shared names: every own dealer is stored, and each
    // shared name exactly once.
    const QString script = uR"sh(i=1
while [ $i -le 200 ]; do
  "$0" --data "$1" add-enterprise "$2 $i" addr 08886666 530102123456789 153010200 bank 6222 5261 173 >/dev/null 2>>"$1/$2.err" || echo "own $i" >>"$1/$2.fail"
  if [ $((i % 5)) -eq 0 ]; then
    "$0" --data "$1" add-enterprise "shared $((i / 5))" addr 1 530102123456789 153010200 bank 6222 5261 173 >>"$1/$2.shared" 2>>"$1/$2.refused"
  fi
  i=$((i + 1))
done)sh"_s;
    QProcess a, b;
    for (auto [p, name] : {std::pair{&a, u"A"_s}, std::pair{&b, u"B"_s}})
        p->start(u"sh"_s, {u"-c"_s, script, cliProgram(), m_dir->path(), name});
    QVERIFY(a.waitForFinished(240000));
    QVERIFY(b.waitForFinished(240000));

    auto read = [&](const QString& name) {
        QFile f(m_dir->filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QCOMPARE(read(u"A.fail"_s) + read(u"B.fail"_s), QString());
    QCOMPARE(read(u"A.err"_s) + read(u"B.err"_s), QString());

    const CliResult r = runCli(m_dir->path(), {u"enterprises"_s});
    QCOMPARE(r.status, 0);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 440);
    QSet<QString> ids, names;
    for (const QString& line : lines) {
        const QStringList f = line.split(u'\t');
        ids.insert(f[0]);
        names.insert(f[1]);
    }
    QCOMPARE(ids.size(), 440);
    QCOMPARE(names.size(), 440);
    for (int i = 1; i <= 200; ++i) {
        QVERIFY(names.contains(u"A %1"_s.arg(i)));
        QVERIFY(names.contains(u"B %1"_s.arg(i)));
    }
    // Each shared name went to one writer; the other was refused.
    const QStringList storedShared =
        QString(read(u"A.shared"_s) + read(u"B.shared"_s)).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(storedShared.size(), 40);
    const QStringList refused =
        QString(read(u"A.refused"_s) + read(u"B.refused"_s)).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(refused.size(), 40);
    for (const QString& line : refused)
        QCOMPARE(line, u"该企业已存在！"_s);
}

QTEST_GUILESS_MAIN(TestVardeckCli)
#include "tst_vardeckcli.moc"
