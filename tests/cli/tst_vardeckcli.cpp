/*
 * Runs the built vardeck-cli as a child process and checks its exit status, standard output,
 * standard error and what ends up in the store. Each test gets a store reset by
 * TestBackend::freshStore and a new QTemporaryDir from init, which cleanup deletes again. The
 * tests cover adding and listing dealers, refused values, usage errors (exit 2), unusable data
 * folders and server URLs, ids that do not parse, arguments that are not UTF-8, racing processes,
 * the print-and-scan round trip, backup import and file writes that fail part-way. dealers()
 * counts rows through EDBClass directly, so it does not depend on the CLI's output.
 */
#include "store/DBClass.h"
#include "store/DatabaseUrl.h"
#include "store/EDBClass.h"
#include "store/ServerConnection.h"
#include "tests/CliRunner.h"
#include "tests/import/BackupLines.h"
#include "tests/seats/TestBackend.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// add-enterprise's nine values, in its order.
QStringList dealer(const QString& name)
{
    // The positions match the usage line: 0 NAME, 1 ADDRESS, 2 TELEPHONE, 3 TAXERNO, 4 DIRECTORNO,
    // 5 BANKNAME, 6 BANKNO, 7 TRADENO, 8 REGISTNO. Tests replace a single entry by its index.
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
    void unusableDataFolder_data();
    void unusableDataFolder();
    void unusableServer_data();
    void unusableServer();
    void idsParseAlike_data();
    void idsParseAlike();
    void invalidUtf8IsRefused_data();
    void invalidUtf8IsRefused();
    void twoProcessesLoseNothing();
    void simultaneousAddsStoreOnce();
    void printedSymbolCarriesTheStoredDeclaration();
    void backupFileImportsOnce();
    void filesAreWrittenWholeOrNotAtAll_data();
    void filesAreWrittenWholeOrNotAtAll();

private:
    // Reads the count straight from the Enterprise store, so a refused command can be shown to
    // have stored nothing. It gives -1 when SelectRec yields no result.
    int dealers() const
    {
        EDBClass db(TestBackend::location(m_dir->filePath(u"Enterprise.dbf"_s)));
        const auto rs = db.SelectRec(u"Select count(*) From Enterprise"_s);
        return rs ? rs->value(0).toInt() : -1;
    }

    // Held by pointer so that init can make a new folder and cleanup can delete it, giving each
    // test an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestVardeckCli::initTestCase()
{
    // Fails once, up front, and names the expected binary path if the program was not built.
    QVERIFY2(QFile::exists(cliProgram()), qPrintable(cliProgram()));
}

void TestVardeckCli::init()
{
    // freshStore returns an error text, so an empty string means the store was reset.
    QCOMPARE(TestBackend::freshStore(), QString());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestVardeckCli::cleanup()
{
    m_dir.reset();
}

void TestVardeckCli::addAndList()
{
    // An empty folder: both files are made (on a server: its tables, and
    // nothing in the folder), no dealer listed.
    CliResult r = runCli(m_dir->path(), {u"enterprises"_s});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QString());
    QCOMPARE(QFile::exists(m_dir->filePath(u"Enterprise.dbf"_s)), !TestBackend::onServer());
    QCOMPARE(QFile::exists(m_dir->filePath(u"BizData.dbf"_s)), !TestBackend::onServer());

    r = runCli(m_dir->path(), QStringList{u"add-enterprise"_s} + dealer(u"昆明华丰汽车销售有限公司"_s));
    QCOMPARE(r.status, 0);
    // add-enterprise prints only the new dealer's ID. The first dealer in a fresh store gets 1 and
    // the next gets 2.
    QCOMPARE(r.out, u"1\n"_s);
    QCOMPARE(r.err, QString());
    QStringList second = dealer(u"Li's Motors"_s);
    // A taxpayer number of 20 digits is the longest accepted; the refusals rows refuse 21 digits
    // and 14.
    second[3] = u"53010212345678901234"_s;
    r = runCli(m_dir->path(), QStringList{u"add-enterprise"_s} + second);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, u"2\n"_s);

    // The folder is given in the --data=DIR form and runCli's own folder argument is left empty,
    // so both spellings of the option are exercised.
    r = runCli({}, QStringList{u"--data="_s + m_dir->path(), u"enterprises"_s});
    QCOMPARE(r.status, 0);
    // The output is one line per dealer: ID, name and taxpayer number separated by tabs, with the
    // highest ID first.
    QCOMPARE(r.out,
             u"2\tLi's Motors\t53010212345678901234\n1\t昆明华丰汽车销售有限公司\t530102123456789\n"_s);
    QCOMPARE(r.err, QString());

    // Stored as given, untrimmed, as the editor stores it.
    r = runCli(m_dir->path(), QStringList{u"add-enterprise"_s} + dealer(u"  Spaced  "_s));
    QCOMPARE(r.status, 0);
    EDBClass db(TestBackend::location(m_dir->filePath(u"Enterprise.dbf"_s)));
    // ID 3 is the third dealer added in this test.
    QCOMPARE(db.SelectRec(u"Select Name From Enterprise Where ID = 3"_s)->value(0).toString(),
             u"  Spaced  "_s);
}

void TestVardeckCli::refusals_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    // A value of spaces only counts as blank. Column 6 is BANKNO.
    QTest::newRow("a blank field") << 6 << u"  "_s << u"请将信息填写完整后再保存！"_s;
    QTest::newRow("telephone with a dash") << 2 << u"0888-6666"_s << u"企业电话必须是数字！"_s;
    QTest::newRow("taxpayer number of 14") << 3 << u"53010212345678"_s << u"纳税人识别号必须大于等于15位！"_s;
    QTest::newRow("tax office code of 8") << 4 << u"15301020"_s << u"主管税务机关代码必须为9位！"_s;
    QTest::newRow("taxpayer number of 21") << 3 << QString(21, u'1') << u"纳税人识别号不能超过20个字符！"_s;
    // The dealer added first in refusals is matched again, even though case and surrounding blanks
    // differ.
    QTest::newRow("name taken, other case and blanks") << 0 << u" LI'S MOTORS "_s << u"该企业已存在！"_s;
    // The declaration takes 30 GBK bytes of the address: 22 Chinese
    // characters fit the editor's box but no declaration.
    QTest::newRow("address longer in GBK bytes than the declaration takes")
        << 1 << QString(22, u'路') << u"企业地址超过要求最长30个字符！ (一个汉字占两个字符)"_s;
    // The message names the control character by its code point.
    QTest::newRow("backspace in the address")
        << 1 << u"长江路\b1号"_s << u"企业地址中含有不可见的控制字符(U+0008)，请删除后再保存！"_s;
    // This name holds a character that has no GBK encoding, and the message quotes that character
    // back.
    QTest::newRow("name outside GBK")
        << 0 << u"华丰😀"_s << u"企业名称中含有系统无法处理的字符“😀”，请删除或改用其他字符！"_s;
}

// Every row first stores one dealer, so the duplicate-name row has a name to collide with. The
// second add differs from it only in the one column under test.
void TestVardeckCli::refusals()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QString, message);

    QCOMPARE(runCli(m_dir->path(), QStringList{u"add-enterprise"_s} + dealer(u"Li's Motors"_s)).status, 0);
    QStringList values = dealer(u"Other Motors"_s);
    values[column] = value;
    const CliResult r = runCli(m_dir->path(), QStringList{u"add-enterprise"_s} + values);
    // A refusal exits 1, prints nothing on stdout and only the message plus a newline on stderr.
    // The store must still hold exactly the one dealer.
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, message + u'\n');
    QCOMPARE(dealers(), 1);
}

// When the subcommand is unknown or missing, the first stderr line is the general usage. When only
// the argument count is wrong, it is that subcommand's own usage.
void TestVardeckCli::wrongUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("usage");

    const QString general = u"usage: vardeck-cli [--data DIR] [--database URL] SUBCOMMAND ARGS..."_s;
    const QString add =
        u"usage: vardeck-cli [--data DIR] [--database URL] add-enterprise NAME ADDRESS TELEPHONE TAXERNO "
        "DIRECTORNO BANKNAME BANKNO TRADENO REGISTNO"_s;
    QTest::newRow("no subcommand") << QStringList() << general;
    QTest::newRow("unknown subcommand") << QStringList{u"frobnicate"_s} << general;
    QTest::newRow("unknown option") << QStringList{u"--verbose"_s, u"enterprises"_s} << general;
    QTest::newRow("data without a folder") << QStringList{u"--data"_s} << general;
    // mid(1) drops the name, which leaves eight values.
    QTest::newRow("eight values") << (QStringList{u"add-enterprise"_s} + dealer(u"A"_s).mid(1)) << add;
    QTest::newRow("ten values") << (QStringList{u"add-enterprise"_s} + dealer(u"A"_s) + QStringList{u"x"_s})
                                << add;
    QTest::newRow("enterprises takes nothing")
        << QStringList{u"enterprises"_s, u"x"_s}
        << u"usage: vardeck-cli [--data DIR] [--database URL] enterprises"_s;
}

void TestVardeckCli::wrongUsage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, usage);

    const QString folder = m_dir->filePath(u"data"_s);
    // A row that starts with --data is passed unchanged, so the missing-folder case reaches the
    // option parser. Every other row is pointed at a folder that does not exist yet.
    const CliResult r =
        runCli({}, args.value(0) == u"--data"_s ? args : QStringList{u"--data"_s, folder} + args);
    // Usage errors exit 2, which keeps them apart from refusals, which exit 1. The .dbf check
    // afterwards shows the command stopped before it opened any store.
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err.split(u'\n').first(), usage);
    // Nothing was made.
    QVERIFY(!QFile::exists(folder + u"/Enterprise.dbf"_s));
}

// The check and add rows carry a bare file name, which the test replaces with the real path.
void TestVardeckCli::unusableDataFolder_data()
{
    QTest::addColumn<QStringList>("args");
    const QString declaration = u"declaration.txt"_s;
    QTest::newRow("enterprises") << QStringList{u"enterprises"_s};
    QTest::newRow("add-enterprise") << QStringList{u"add-enterprise"_s} + dealer(u"A"_s);
    QTest::newRow("list") << QStringList{u"list"_s};
    QTest::newRow("show") << QStringList{u"show"_s, u"1"_s};
    QTest::newRow("check") << QStringList{u"check"_s, u"--enterprise"_s, u"1"_s, declaration};
    QTest::newRow("add") << QStringList{u"add"_s, u"--enterprise"_s, u"1"_s, declaration};
}

void TestVardeckCli::unusableDataFolder()
{
    QFETCH(QStringList, args);
    QFile declaration(m_dir->filePath(u"declaration.txt"_s));
    QVERIFY(declaration.open(QIODevice::WriteOnly));
    declaration.write("ghdw=x\n");
    declaration.close();
    // Only rows that end in the placeholder name get the absolute path of the file just written.
    if (args.last() == u"declaration.txt"_s)
        args.last() = declaration.fileName();

    // A plain file where the data folder should be: every refusal names the
    // cause. The folder's files are the store here, also in the server run.
    const QString file = m_dir->filePath(u"plain-file"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // VARDECK_DATABASE is removed only from the child's environment. The test process keeps its
    // own server settings.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"VARDECK_DATABASE"_s);
    const CliResult r = runCli(file, args, env);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
    // Only the mention of a .dbf file is checked, not the exact wording, since each command may
    // fail on a different file.
    QVERIFY2(r.err.contains(u".dbf"_s), qPrintable(r.err));
}

void TestVardeckCli::unusableServer_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");

    QString badPort;
    // Port 99999 is above 65535, so parse fails and leaves its error text in badPort. That text is
    // the expected message for the first URL.
    QVERIFY(!DatabaseUrl::parse(u"postgresql://clerk@db:99999/vardeck"_s, &badPort));
    // A socket folder where no server listens.
    const QString absent = u"postgresql://clerk@%2Fnonexistent%2Fvardeck-socket/vardeck"_s;
    const QList<std::pair<const char*, QString>> urls{
        {"URL that does not parse", u"postgresql://clerk@db:99999/vardeck"_s}, {"server not there", absent}};
    QString ignored;
    const QStringList messages{
        badPort, ServerConnection::unreachableText(DatabaseUrl::parse(absent, &ignored)->describe())};
    // The @FILE and @OUT placeholders are replaced in unusableServer with paths under the
    // temporary folder.
    const QString file = u"@FILE"_s;
    const QList<QStringList> commands{
        {u"enterprises"_s},
        QStringList{u"add-enterprise"_s} + dealer(u"A"_s),
        {u"list"_s},
        {u"show"_s, u"1"_s},
        {u"check"_s, u"--enterprise"_s, u"1"_s, file},
        {u"add"_s, u"--enterprise"_s, u"1"_s, file},
        {u"export-xml"_s, u"1"_s, u"@OUT"_s},
        {u"print-pdf"_s, u"1"_s, u"@OUT"_s},
        {u"import-backup"_s, file},
        {u"import-invoices"_s, u"--enterprise"_s, u"1"_s},
    };
    // This gives two URLs times ten commands, 20 rows in all. Each row is named after the command
    // and the URL's label.
    for (int u = 0; u < urls.size(); ++u) {
        for (const QStringList& args : commands) {
            QTest::addRow("%s, %s", qPrintable(args.first()), urls.at(u).first)
                << args << urls.at(u).second << messages.at(u);
        }
    }
}

void TestVardeckCli::unusableServer()
{
    QFETCH(QStringList, args);
    QFETCH(QString, url);
    QFETCH(QString, message);
    const QString file = m_dir->filePath(u"declaration.txt"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("ghdw=x\n");
    f.close();
    args.replaceInStrings(u"@FILE"_s, file);
    args.replaceInStrings(u"@OUT"_s, m_dir->filePath(u"out"_s));

    // The store's message, and nothing else: no file made, no second line.
    const QString data = m_dir->filePath(u"data"_s);
    const CliResult r = runCli({}, QStringList{u"--data"_s, data, u"--database"_s, url} + args);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, message + u'\n');
    QVERIFY(!QFile::exists(data));
    QVERIFY(!QFile::exists(m_dir->filePath(u"out"_s)));
}

// Each row is a form other than a plain positive decimal. Twenty nines is past the 64-bit range,
// so it must be refused, not wrapped around.
void TestVardeckCli::idsParseAlike_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("negative") << u"-1"_s;
    QTest::newRow("zero") << u"0"_s;
    QTest::newRow("plus sign") << u"+1"_s;
    QTest::newRow("blank before") << u" 1"_s;
    QTest::newRow("letters after") << u"1x"_s;
    QTest::newRow("full-width digit") << u"１"_s;
    QTest::newRow("beyond 64 bits") << u"99999999999999999999"_s;
    QTest::newRow("empty") << QString();
}

// Every command that takes an ID must treat the same bad text the same way: a usage error, exit 2,
// with that subcommand's usage, and no output file written.
void TestVardeckCli::idsParseAlike()
{
    QFETCH(QString, id);
    const QString out = m_dir->filePath(u"out"_s);
    const QString file = m_dir->filePath(u"declaration.txt"_s);
    const QList<QStringList> commands{
        {u"show"_s, id},
        {u"export-xml"_s, id, out},
        {u"print-pdf"_s, id, out},
        {u"list"_s, u"--enterprise"_s, id},
        {u"check"_s, u"--enterprise"_s, id, file},
        {u"add"_s, u"--enterprise"_s, id, file},
        {u"import-invoices"_s, u"--enterprise"_s, id},
    };
    // The loop stops at the first failing command; the failure message names the command and its
    // actual exit status.
    for (const QStringList& args : commands) {
        const CliResult r = runCli(m_dir->path(), args);
        QVERIFY2(r.status == 2, qPrintable(args.join(u' ') + u" exits "_s + QString::number(r.status)));
        QVERIFY2(r.err.startsWith(u"usage: vardeck-cli [--data DIR] [--database URL] "_s + args.first()),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
    }
}

void TestVardeckCli::invalidUtf8IsRefused_data()
{
    // These are octal escapes that printf turns into raw bytes. The rows are a lone 0xFF byte, a
    // GBK-encoded pair, a truncated multi-byte sequence and a UTF-8-encoded surrogate.
    QTest::addColumn<QString>("value"); // printf's notation
    QTest::newRow("byte FF") << u"\\377"_s;
    QTest::newRow("GBK bytes") << u"\\326\\320\\316\\304"_s;
    QTest::newRow("cut-off sequence") << u"\\344\\270"_s;
    QTest::newRow("encoded surrogate") << u"\\355\\240\\200"_s;
}

void TestVardeckCli::invalidUtf8IsRefused()
{
    QFETCH(QString, value);
    // Bytes that are not UTF-8 only get onto a command line through a shell.
    const QString script =
        u"exec \"$0\" --data \"$1\" add-enterprise \"$(printf '%1')\" addr 08886666 530102123456789 "
        "153010200 bank 6222 5261 173"_s.arg(value);
    QProcess p;
    p.start(u"sh"_s, {u"-c"_s, script, cliProgram(), m_dir->path()});
    QVERIFY(p.waitForFinished(60000));
    // The CLI refuses before it runs the subcommand, so dealers() must still find none.
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), u"命令行的第4项不是UTF-8文字，没有执行！\n"_s);
    QCOMPARE(dealers(), 0);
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
    // Both writers are started before either is waited for, so their adds interleave.
    for (auto [p, name] : {std::pair{&a, u"A"_s}, std::pair{&b, u"B"_s}})
        p->start(u"sh"_s, {u"-c"_s, script, cliProgram(), m_dir->path(), name});
    // Each writer runs about 240 processes in sequence, hence the long timeout.
    QVERIFY(a.waitForFinished(240000));
    QVERIFY(b.waitForFinished(240000));

    auto read = [&](const QString& name) {
        QFile f(m_dir->filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // Empty .fail and .err files show that every own add exited 0 and wrote nothing to stderr.
    QCOMPARE(read(u"A.fail"_s) + read(u"B.fail"_s), QString());
    QCOMPARE(read(u"A.err"_s) + read(u"B.err"_s), QString());

    const CliResult r = runCli(m_dir->path(), {u"enterprises"_s});
    QCOMPARE(r.status, 0);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // 440 = 2 × 200 own dealers + 40 shared names stored once each.
    QCOMPARE(lines.size(), 440);
    QSet<QString> ids, names;
    for (const QString& line : lines) {
        const QStringList f = line.split(u'\t');
        ids.insert(f[0]);
        names.insert(f[1]);
    }
    // With 440 distinct IDs and names, no ID was handed out twice and no name was stored twice.
    QCOMPARE(ids.size(), 440);
    QCOMPARE(names.size(), 440);
    for (int i = 1; i <= 200; ++i) {
        QVERIFY(names.contains(u"A %1"_s.arg(i)));
        QVERIFY(names.contains(u"B %1"_s.arg(i)));
    }
    // Each shared name went to one writer; the other was refused.
    const QStringList storedShared =
        QString(read(u"A.shared"_s) + read(u"B.shared"_s)).split(u'\n', Qt::SkipEmptyParts);
    // One printed ID per stored shared add and one refusal per losing add: 40 of each across both
    // writers.
    QCOMPARE(storedShared.size(), 40);
    const QStringList refused =
        QString(read(u"A.refused"_s) + read(u"B.refused"_s)).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(refused.size(), 40);
    for (const QString& line : refused)
        QCOMPARE(line, u"该企业已存在！"_s);
}

void TestVardeckCli::simultaneousAddsStoreOnce()
{
    // Four clerks' programs saving the same declaration at the same moment:
    // the duplicate test and the insert hold one write lock, so one stores
    // it and the others are refused. Several rounds give the race its chances.
    QCOMPARE(runCli(m_dir->path(), QStringList{u"add-enterprise"_s} + dealer(u"甲汽车销售公司"_s)).status, 0);
    // Each round writes a new declaration and starts Writers processes on it at once.
    constexpr int Rounds = 3;
    constexpr int Writers = 4;
    for (int round = 0; round < Rounds; ++round) {
        const QString file = m_dir->filePath(u"declaration%1.txt"_s.arg(round));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The invoice number changes with the round, so each round's declaration is new and no
        // round collides with an earlier one.
        f.write(u"kprq=20070430\nfpdm=111001071001\nfphm=0001234%1\nghdw=王五\n"
                "sfzhm=110108197001011232\nfdjhm=E123456\ncjhm=LSVAU033612345678\n"
                "jshj=150000\ncpxh=SVW7182\n"_s.arg(round)
                    .toUtf8());
        f.close();
        std::vector<std::unique_ptr<QProcess>> writers;
        // All writers are started before any is waited for, so their adds overlap.
        for (int i = 0; i < Writers; ++i) {
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->start(cliProgram(),
                                  {u"--data"_s, m_dir->path(), u"add"_s, u"--enterprise"_s, u"1"_s, file});
        }
        int stored = 0;
        for (const auto& p : writers) {
            QVERIFY(p->waitForFinished(60000));
            const QString err = QString::fromUtf8(p->readAllStandardError());
            // Even a successful add reports on stderr. A duplicate must exit 1 with the duplicate
            // message, not some other failure.
            if (p->exitCode() == 0) {
                ++stored;
                QCOMPARE(err, u"增加成功！\n"_s);
            } else {
                QCOMPARE(p->exitCode(), 1);
                QCOMPARE(err, u"此申报信息已经存在，不能重复增加！\n"_s);
            }
        }
        // Exactly one writer per round stored the declaration.
        QCOMPARE(stored, 1);
    }
    const CliResult r = runCli(m_dir->path(), {u"list"_s});
    QCOMPARE(r.status, 0);
    // list prints one line per stored declaration, so Rounds lines in all.
    QCOMPARE(r.outLines().size(), Rounds);
}

void TestVardeckCli::printedSymbolCarriesTheStoredDeclaration()
{
    // Stored, printed from the store and scanned back: the symbol holds the
    // values show reads from the store, Chinese text and all.
    QCOMPARE(runCli(m_dir->path(), QStringList{u"add-enterprise"_s} + dealer(u"甲汽车销售公司"_s)).status, 0);
    const QString declaration = m_dir->filePath(u"declaration.txt"_s);
    QFile f(declaration);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(
        u"kprq=20070430\nfpdm=111001071001\nfphm=00012345\nghdw=王五\nsfzhm=110108197001011232\n"
        "fdjhm=E123456\ncjhm=LSVAU033612345678\njshj=150000\ncpxh=SVW7182\nzypz=天窗、真皮座椅\n"_s.toUtf8());
    f.close();
    CliResult r = runCli(m_dir->path(), {u"add"_s, u"--enterprise"_s, u"1"_s, declaration});
    // add prints the stored declaration's ID, 1 in a fresh store.
    QCOMPARE(r.out, u"1\n"_s);
    const CliResult shown = runCli(m_dir->path(), {u"show"_s, u"1"_s});
    QCOMPARE(shown.status, 0);
    QVERIFY(shown.out.contains(u"ghdw=王五\n"_s));

    const QString pdf = m_dir->filePath(u"declaration.pdf"_s);
    // print-pdf reads the stored declaration by ID and writes the symbol into the PDF. scan then
    // decodes it again.
    r = runCli(m_dir->path(), {u"print-pdf"_s, u"1"_s, pdf, u"--instructions"_s});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    r = runCli(m_dir->path(), {u"scan"_s, pdf});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    // scan's output must equal show's output exactly, Chinese values included.
    QCOMPARE(r.out, shown.out);
}

void TestVardeckCli::backupFileImportsOnce()
{
    // The invoice's seller is found among the dealers by taxpayer number,
    // and an invoice imported before is not stored again.
    QCOMPARE(runCli(m_dir->path(), QStringList{u"add-enterprise"_s} + dealer(u"甲汽车销售公司"_s)).status, 0);
    const QString file = m_dir->filePath(u"fp_bfhf.txt"_s);
    // The invoice line's seller taxpayer number equals dealer()'s TAXERNO, which is how the import
    // finds dealer 1.
    const QString line =
        BackupLines::line(BackupLines::invoiceValues(u"LSVAA49J132047951"_s, u"530102123456789"_s));
    QVERIFY(BackupLines::write(file, BackupLines::fileBytes({line})));
    CliResult r = runCli(m_dir->path(), {u"import-backup"_s, file});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, u"本次共导入 1 条数据!!\n"_s);
    r = runCli(m_dir->path(), {u"import-backup"_s, file});
    // A second run of the same file stores nothing and reports the one line it skipped.
    QCOMPARE(r.out, u"本次共导入 0 条数据!!\n已经导入过的 1 条数据没有重复导入!!\n"_s);
    r = runCli(m_dir->path(), {u"list"_s, u"--enterprise"_s, u"1"_s});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.outLines().size(), 1);
    // The listed line ends with the buyer name and vehicle number from the backup line.
    QVERIFY2(r.out.endsWith(u"\t张三\tLSVAA49J132047951\n"_s), qPrintable(r.out));
}

// Full-device rows write to /dev/full, where every write fails. The other rows limit file size
// with ulimit -f 1, so writes past the first 1 KB fail.
void TestVardeckCli::filesAreWrittenWholeOrNotAtAll_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("fullDevice"); // else: the disk fills after 1 KB
    QTest::addColumn<QString>("message");
    QTest::newRow("export-xml to a full device") << u"export-xml"_s << true << u"导出文件失败"_s;
    QTest::newRow("export-xml to a full disk") << u"export-xml"_s << false << u"导出文件失败"_s;
    QTest::newRow("print-pdf to a full device") << u"print-pdf"_s << true << u"无法写入文件"_s;
    QTest::newRow("print-pdf to a full disk") << u"print-pdf"_s << false << u"无法写入文件"_s;
}

void TestVardeckCli::filesAreWrittenWholeOrNotAtAll()
{
    QFETCH(QString, command);
    QFETCH(bool, fullDevice);
    QFETCH(QString, message);
    if (fullDevice && !QFile::exists(u"/dev/full"_s))
        QSKIP("no /dev/full on this system");

    QCOMPARE(runCli(m_dir->path(), QStringList{u"add-enterprise"_s} + dealer(u"甲汽车销售公司"_s)).status, 0);
    const QString declaration = m_dir->filePath(u"declaration.txt"_s);
    QFile f(declaration);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(u"kprq=20070430\nfpdm=111001071001\nfphm=00012345\nghdw=王五\nsfzhm=110108197001011232\n"
            "fdjhm=E123456\ncjhm=LSVAU033612345678\njshj=150000\ncpxh=SVW7182\n"_s.toUtf8());
    // Long enough that every file written is over the 1 KB limit.
    f.write(u"scqymc=%1\nzypz=%1\n"_s.arg(QString(100, u'配')).toUtf8());
    f.close();
    QCOMPARE(runCli(m_dir->path(), {u"add"_s, u"--enterprise"_s, u"1"_s, declaration}).out, u"1\n"_s);

    QString out = u"/dev/full"_s;
    CliResult r;
    if (fullDevice) {
        r = runCli(m_dir->path(), {command, u"1"_s, out});
    } else {
        // A file already sits at the target path, so the test can show that a failed write leaves
        // it untouched.
        out = m_dir->filePath(u"previous"_s);
        QFile previous(out);
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("the previous file");
        previous.close();
        // Held open here, the stores' shared-memory files need not grow
        // under the limit; only the file the command writes does.
        DBClass business(TestBackend::location(m_dir->filePath(u"BizData.dbf"_s)));
        EDBClass dealers(TestBackend::location(m_dir->filePath(u"Enterprise.dbf"_s)));
        QVERIFY(business.SelectRec(u"Select count(*) From TaxValues"_s));
        QVERIFY(dealers.SelectRec(u"Select count(*) From Enterprise"_s));
        QProcess p;
        // The ulimit applies only inside this bash, which then execs the CLI. "bash" fills $0, so
        // "$@" is the program and its arguments.
        p.start(u"bash"_s, {u"-c"_s, u"ulimit -f 1; exec \"$@\""_s, u"bash"_s, cliProgram(), u"--data"_s,
                            m_dir->path(), command, u"1"_s, out});
        QVERIFY(p.waitForFinished(60000));
        // A process killed by a signal gives -1, so it fails the comparison with 1 below.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
    }
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    if (!fullDevice) {
        QFile previous(out);
        QVERIFY(previous.open(QIODevice::ReadOnly));
        QCOMPARE(previous.readAll(), QByteArray("the previous file"));
        // No hidden file whose name starts with .previous may remain in the folder after the
        // failure.
        QCOMPARE(QDir(m_dir->path()).entryList({u".previous*"_s}, QDir::Files | QDir::Hidden), QStringList());
    }
}

QTEST_GUILESS_MAIN(TestVardeckCli)
#include "tst_vardeckcli.moc"
