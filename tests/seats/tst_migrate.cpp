/*
 * Runs the vardeck-cli program's migrate command against a data folder and a server database
 * prepared by MigrationFixture. It checks the command's exit status, its stdout and the exact
 * lines it writes to stderr. One test migrates filled files and then compares several read
 * commands run on the files and on the server. The others break a file, the server or the
 * arguments, and check that each refusal is reported and that the source is left untouched.
 */
#include "store/ServerConnection.h"
#include "tests/CliRunner.h"
#include "tests/seats/MigrationFixture.h"

using namespace Qt::Literals::StringLiterals;

// vardeck-cli migrate: what it is given, and what it says. What the move
// itself does is the store's, and tested there.
class TestMigrate : public QObject, private MigrationFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void clerkSeesTheSameOnBoth();
    void everyReasonOnALineOfItsOwn_data();
    void everyReasonOnALineOfItsOwn();
    void badTargets_data();
    void badTargets();

private:
    CliResult migrate(const QStringList& args);
};

void TestMigrate::initTestCase()
{
    // The message names the program path expected at that location.
    QVERIFY2(QFile::exists(cliProgram()), qPrintable(cliProgram()));
    VARDECK_START_TEST_SERVER(m_server);
}

void TestMigrate::cleanupTestCase()
{
    m_server.reset();
}

void TestMigrate::init()
{
    makeFolderAndDatabase();
}

void TestMigrate::cleanup()
{
    dropConnections();
}

CliResult TestMigrate::migrate(const QStringList& args)
{
    // The files of the data folder, whatever store the environment chooses.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"VARDECK_DATABASE"_s);
    // Unsetting VARDECK_DATABASE keeps the environment from choosing the source store, so migrate
    // reads the files in the data folder.
    return runCli(m_dir->path(), QStringList{u"migrate"_s} + args, env);
}

void TestMigrate::clerkSeesTheSameOnBoth()
{
    fillSource();
    const CliResult r = migrate({u"--to"_s, m_url});
    QCOMPARE(r.err, QString());
    // One line with the counts of dealers and declarations moved, separated by a tab.
    QCOMPARE(r.out, u"dealers 3\tdeclarations 11\n"_s);
    QCOMPARE(r.status, 0);

    // What a clerk sees is the same on both: the lists and a declaration's values.
    QProcessEnvironment files = QProcessEnvironment::systemEnvironment();
    files.remove(u"VARDECK_DATABASE"_s);
    for (const QStringList& args :
         {QStringList{u"enterprises"_s}, QStringList{u"list"_s}, QStringList{u"show"_s, u"11"_s}}) {
        const CliResult onFiles = runCli(m_dir->path(), args, files);
        // The same command run with --database against the migrated server must print exactly what
        // it prints on the files.
        const CliResult onServer = runCli(m_dir->path(), QStringList{u"--database"_s, m_url} + args, files);
        QCOMPARE(onFiles.status, 0);
        QCOMPARE(onServer.err, QString());
        QCOMPARE(onServer.out, onFiles.out);
    }
    const CliResult shown = runCli(m_dir->path(), {u"--database"_s, m_url, u"show"_s, u"11"_s}, files);
    QVERIFY(shown.out.contains(u"配置：天窗、真皮座椅"_s));
    // A quote and a backslash in a value survive the move unchanged.
    QVERIFY(shown.out.contains(u"王五'的\\车 11"_s));
}

void TestMigrate::everyReasonOnALineOfItsOwn_data()
{
    QTest::addColumn<QString>("dealerEdit");
    QTest::addColumn<QString>("declarationEdit");
    QTest::addColumn<QString>("serverSetup"); // on the server's tables, made as a seat makes them
    QTest::addColumn<QStringList>("lines");   // how each line of stderr begins

    // One edit per source file: a NUL character in a dealer's address and a FillDate with a time
    // of day. Each is reported on its own line.
    QTest::newRow("faults in both files")
        << u"UPDATE Enterprise SET Address = 'a' || char(0) || 'b' WHERE ID = 2"_s
        << u"UPDATE TaxValues SET FillDate = '2007-04-30 10:20:30' WHERE ID = 3"_s << QString()
        << QStringList{u"企业信息 2 中含有数据库服务器不能保存的空字符(U+0000)"_s,
                       u"申报信息 3 的 FillDate 列"_s};
    // The failed insert is the only thing said: nothing of the driver's own.
    QTest::newRow("a row the server refuses")
        << QString() << QString() << u"ALTER TABLE taxvalues ADD CONSTRAINT no_three CHECK (id <> 3)"_s
        << QStringList{u"向数据库服务器 @SERVER 迁移时出错，没有迁移任何数据："_s};
}

void TestMigrate::everyReasonOnALineOfItsOwn()
{
    // A script reads each reason as one line, and only the refusals.
    QFETCH(QString, dealerEdit);
    QFETCH(QString, declarationEdit);
    QFETCH(QString, serverSetup);
    QFETCH(QStringList, lines);
    fillSource();
    // Each edit runs on its own source file; an empty edit leaves that file as it was.
    for (const auto& [fileName, edit] :
         {std::pair{u"Enterprise.dbf"_s, dealerEdit}, std::pair{u"BizData.dbf"_s, declarationEdit}}) {
        QSqlQuery q(source(fileName));
        if (!edit.isEmpty())
            QVERIFY2(q.exec(edit), qPrintable(q.lastError().text()));
    }
    if (!serverSetup.isEmpty()) {
        // The seat connection is opened only so the tables exist as a seat makes them, then
        // removed before the constraint is added through server().
        QCOMPARE(ServerConnection::open(url(), u"seat"_s), QString());
        QSqlDatabase::removeDatabase(u"seat"_s);
        QSqlQuery q(server());
        QVERIFY2(q.exec(serverSetup), qPrintable(q.lastError().text()));
    }

    const CliResult r = migrate({u"--to"_s, m_url});
    // Status 1 with nothing on stdout. stderr must end in a newline, and the text before it is
    // split into one reason per line.
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.endsWith(u'\n'), qPrintable(r.err));
    const QStringList said = r.err.chopped(1).split(u'\n');
    QCOMPARE(said.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        // @SERVER is replaced by the URL's description, which the data function does not have.
        const QString begins = QString(lines.at(i)).replace(u"@SERVER"_s, url().describe());
        QVERIFY2(said.at(i).startsWith(begins), qPrintable(r.err));
    }
}

void TestMigrate::badTargets_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // all that is said

    // A socket folder that does not exist, so the server cannot be reached.
    const QString absent = u"postgresql://clerk@%2Fnonexistent%2Fvardeck-socket/vardeck"_s;
    QString error;
    const QString unreachable =
        ServerConnection::unreachableText(DatabaseUrl::parse(absent, &error)->describe());
    QTest::newRow("server not there") << QStringList{u"--to"_s, absent} << true << 1 << unreachable;
    QTest::newRow("password in the URL")
        << QStringList{u"--to"_s, u"postgresql://clerk:s3cret@db/vardeck"_s} << true << 1
        << u"数据库地址里不能写密码；请把密码写在 ~/.pgpass 里（或用环境变量 PGPASSWORD）。"_s;
    // The expected message is whatever DatabaseUrl::parse reports for a plain folder path.
    QString notServer;
    QVERIFY(!DatabaseUrl::parse(u"/srv/vardeck"_s, &notServer));
    QTest::newRow("not a server URL") << QStringList{u"--to"_s, u"/srv/vardeck"_s} << true << 1 << notServer;
    // @URL and @MISSING are filled in by the test itself, where this test's database URL and the
    // dealer file's path are known.
    QTest::newRow("no data files") << QStringList{u"--to"_s, u"@URL"_s} << false << 1 << u"@MISSING"_s;
    // Argument errors end with status 2 and a usage text.
    QTest::newRow("--to missing") << QStringList() << true << 2
                                  << u"usage: vardeck-cli [--data DIR] [--database URL] migrate --to URL"_s;
    QTest::newRow("--to without a URL")
        << QStringList{u"--to"_s} << true << 2
        << u"usage: vardeck-cli [--data DIR] [--database URL] migrate --to URL"_s;
}

void TestMigrate::badTargets()
{
    QFETCH(QStringList, args);
    QFETCH(bool, filled);
    QFETCH(int, status);
    QFETCH(QString, message);
    if (filled)
        fillSource();
    args.replaceInStrings(u"@URL"_s, m_url);
    message.replace(u"@MISSING"_s, u"没有找到 %1，没有可迁移的数据。"_s.arg(dealerFile()));

    const CliResult r = migrate(args);
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, QString());
    if (status == 2)
        QCOMPARE(r.err.split(u'\n').first(), message);
    else
        QCOMPARE(r.err, message + u'\n');
    // The password given in the URL is never echoed back.
    QVERIFY(!r.err.contains(u"s3cret"_s));
    // A missing store is not made by the attempt.
    QCOMPARE(QFile::exists(businessFile()), filled);
    // Whatever the refusal, the source files are left as they were.
    verifyUntouched();
}

QTEST_GUILESS_MAIN(TestMigrate)
#include "tst_migrate.moc"
