#include "CliRunner.h"
#include "DBClass.h"
#include "DatabaseUrl.h"
#include "EDBClass.h"
#include "PgTestServer.h"
#include "ServerConnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A declaration's 29 values; Chinese text, an apostrophe and a backslash
// travel with it.
QString payload(int n)
{
    QStringList values(DBClass::PayloadValues, QString());
    values[0] = u"20070430"_s;
    values[3] = u"王五'的\\车 %1"_s.arg(n);
    values[10] = u"0001234%1"_s.arg(n);
    values[20] = u"LSVAU03361234567%1"_s.arg(n % 10);
    values[25] = u"配置：天窗、真皮座椅"_s;
    return values.join(u'\n');
}

QStringList dealer(const QString& name)
{
    return {name,          u"长江路1号"_s, u"08886666"_s, u"530102123456789"_s, u"153010200"_s, u"工商银行"_s,
            u"62220001"_s, u"5261"_s,      u"173"_s};
}

QString text(const QVariant& v)
{
    if (v.isNull())
        return u"<null>"_s;
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    return v.toString();
}

// Every row of a table, every column, in key order, as text.
QList<QStringList> rows(QSqlDatabase db, const QString& table)
{
    QList<QStringList> out;
    QSqlQuery q(db);
    if (!q.exec(u"SELECT * FROM %1 ORDER BY ID"_s.arg(table))) {
        out.append({u"error: "_s + q.lastError().text()});
        return out;
    }
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row.append(q.record().fieldName(i).toLower() + u'=' + text(q.value(i)));
        out.append(row);
    }
    return out;
}

} // namespace

// vardeck-cli migrate: a data folder's files moved onto an empty PostgreSQL
// database, whole or not at all.
class TestMigrate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void copiesEverythingKeysKept();
    void deletedLastKeysAreNotGivenAgain();
    void emptyTextsMoveAsThemselves();
    void refusesTargetWithData_data();
    void refusesTargetWithData();
    void refusesWhatTheServerCannotHold_data();
    void refusesWhatTheServerCannotHold();
    void failureOnTheWayLeavesNothing_data();
    void failureOnTheWayLeavesNothing();
    void badTargets_data();
    void badTargets();

private:
    QString file(const QString& name) const { return m_dir->filePath(name); }
    // A plain connection to the test database, for what the stores do not say.
    QSqlDatabase server();
    // The files' own connection, for rows the programs no longer write.
    QSqlDatabase source(const QString& name);
    CliResult migrate(const QString& url);
    // Three dealers and twelve declarations (keys past 9: 10 sorts after 2
    // only as a number), of which the second was deleted.
    void fillSource();
    // The test database has no table at all: nothing was written.
    void verifyUntouched();

    std::unique_ptr<PgTestServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_database;
    QString m_url;
    int m_databases = 0;
};

void TestMigrate::initTestCase()
{
    QVERIFY2(QFile::exists(cliProgram()), qPrintable(cliProgram()));
    if (!PgTestServer::missingReason().isEmpty())
        QSKIP(qPrintable(PgTestServer::missingReason()));
    m_server = std::make_unique<PgTestServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
}

void TestMigrate::cleanupTestCase()
{
    m_server.reset();
}

void TestMigrate::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_database = u"migrate_%1"_s.arg(++m_databases);
    QVERIFY2(m_server->createDatabase(m_database), qPrintable(m_server->error()));
    m_url = m_server->url(m_database);
}

void TestMigrate::cleanup()
{
    for (const QString& name : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(name);
    m_dir.reset();
}

QSqlDatabase TestMigrate::server()
{
    const QString name = u"server-"_s + m_database;
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
    QString error;
    DatabaseUrl::parse(m_url, &error)->applyTo(db);
    if (!db.open())
        qWarning() << db.lastError().text();
    return db;
}

QSqlDatabase TestMigrate::source(const QString& name)
{
    const QString connection = u"source-"_s + name;
    if (QSqlDatabase::contains(connection))
        return QSqlDatabase::database(connection);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
    db.setDatabaseName(file(name));
    db.open();
    return db;
}

CliResult TestMigrate::migrate(const QString& url)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"VARDECK_DATABASE"_s);
    return runCli(m_dir->path(), {u"migrate"_s, u"--to"_s, url}, env);
}

void TestMigrate::fillSource()
{
    EDBClass dealers(file(u"Enterprise.dbf"_s));
    for (const QString& name : {u"昆明华丰汽车销售有限公司"_s, u"Li's Motors"_s, u"大理汽车贸易公司"_s}) {
        const QStringList v = dealer(name);
        QVERIFY2(dealers.SetIniData(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]),
                 qPrintable(dealers.GetErrInfo()));
    }
    DBClass business(file(u"BizData.dbf"_s));
    for (int n = 1; n <= 12; ++n) {
        qint64 id = 0;
        QCOMPARE(business.addDeclaration(payload(n), QDate(2007, 4, 29 + n % 2), n % 2 + 1, &id),
                 DBClass::StoreOutcome::Stored);
    }
    QCOMPARE(business.DeleteRec(u"TaxValues"_s, u"ID"_s, u"2"_s), QString());
}

void TestMigrate::verifyUntouched()
{
    QSqlQuery q(server());
    QVERIFY(q.exec(u"SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'"_s));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

void TestMigrate::copiesEverythingKeysKept()
{
    fillSource();
    const CliResult r = migrate(m_url);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, u"dealers 3\tdeclarations 11\n"_s);
    QCOMPARE(r.status, 0);

    // Every column of every row, keys and all, as the files hold them.
    for (const auto& [table, fileName] :
         {std::pair{u"Enterprise"_s, u"Enterprise.dbf"_s}, std::pair{u"TaxValues"_s, u"BizData.dbf"_s}})
        QCOMPARE(rows(server(), table), rows(source(fileName), table));

    // What a clerk sees is the same on both: the lists and a declaration's values.
    QProcessEnvironment files = QProcessEnvironment::systemEnvironment();
    files.remove(u"VARDECK_DATABASE"_s);
    for (const QStringList& args :
         {QStringList{u"enterprises"_s}, QStringList{u"list"_s}, QStringList{u"show"_s, u"11"_s}}) {
        const CliResult onFiles = runCli(m_dir->path(), args, files);
        const CliResult onServer = runCli(m_dir->path(), QStringList{u"--database"_s, m_url} + args, files);
        QCOMPARE(onFiles.status, 0);
        QCOMPARE(onServer.err, QString());
        QCOMPARE(onServer.out, onFiles.out);
    }
    const CliResult shown = runCli(m_dir->path(), {u"--database"_s, m_url, u"show"_s, u"11"_s}, files);
    QVERIFY(shown.out.contains(u"配置：天窗、真皮座椅"_s));
    QVERIFY(shown.out.contains(u"王五'的\\车 11"_s));

    // The next key continues after the largest.
    QString error;
    const DatabaseUrl url = *DatabaseUrl::parse(m_url, &error);
    DBClass business(url);
    qint64 id = 0;
    QCOMPARE(business.addDeclaration(payload(13), QDate(2007, 5, 1), 1, &id), DBClass::StoreOutcome::Stored);
    QCOMPARE(id, 13);
    EDBClass dealers(url);
    const QStringList v = dealer(u"新的经销商"_s);
    QVERIFY(dealers.SetIniData(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], &id));
    QCOMPARE(id, 4);
    // The duplicate test sees the moved declarations.
    QCOMPARE(business.addDeclaration(payload(4), QDate(2007, 5, 1), 1, &id),
             DBClass::StoreOutcome::Duplicate);
}

void TestMigrate::emptyTextsMoveAsThemselves()
{
    // An empty text (the import writes some) is neither NULL nor a fault:
    // it is moved and read back as itself.
    fillSource();
    {
        QSqlQuery q(source(u"BizData.dbf"_s));
        QVERIFY2(q.exec(u"UPDATE TaxValues SET NSRMC = '', FPHM = '', CLSBH = NULL WHERE ID = 3"_s),
                 qPrintable(q.lastError().text()));
        QSqlQuery d(source(u"Enterprise.dbf"_s));
        QVERIFY2(d.exec(u"UPDATE Enterprise SET Address = '', bankNo = '' WHERE ID = 2"_s),
                 qPrintable(d.lastError().text()));
    }
    const CliResult r = migrate(m_url);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    for (const auto& [table, fileName] :
         {std::pair{u"Enterprise"_s, u"Enterprise.dbf"_s}, std::pair{u"TaxValues"_s, u"BizData.dbf"_s}})
        QCOMPARE(rows(server(), table), rows(source(fileName), table));
    QSqlQuery q(server());
    QVERIFY(q.exec(u"SELECT nsrmc IS NULL, nsrmc, clsbh IS NULL FROM taxvalues WHERE id = 3"_s) && q.next());
    QCOMPARE(q.value(0).toBool(), false);
    QCOMPARE(q.value(1).toString(), QString(u""_s));
    QCOMPARE(q.value(2).toBool(), true);
}

void TestMigrate::deletedLastKeysAreNotGivenAgain()
{
    // The last dealer was deleted in Selvane; its declaration stays. A new
    // dealer on the server must not take its key and with it that declaration.
    fillSource();
    {
        EDBClass dealers(file(u"Enterprise.dbf"_s));
        QCOMPARE(dealers.DeleteRec(u"Enterprise"_s, u"ID"_s, 3), QString());
        DBClass business(file(u"BizData.dbf"_s));
        QCOMPARE(business.DeleteRec(u"TaxValues"_s, u"ID"_s, u"12"_s), QString());
    }
    const CliResult r = migrate(m_url);
    QCOMPARE(r.out, u"dealers 2\tdeclarations 10\n"_s);
    QCOMPARE(r.status, 0);

    QString error;
    const DatabaseUrl url = *DatabaseUrl::parse(m_url, &error);
    EDBClass dealers(url);
    const QStringList v = dealer(u"新的经销商"_s);
    qint64 id = 0;
    QVERIFY(dealers.SetIniData(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], &id));
    QCOMPARE(id, 4);
    DBClass business(url);
    QCOMPARE(business.addDeclaration(payload(14), QDate(2007, 5, 1), 1, &id), DBClass::StoreOutcome::Stored);
    QCOMPARE(id, 13);
}

void TestMigrate::refusesTargetWithData_data()
{
    QTest::addColumn<bool>("declaration");
    QTest::addColumn<QString>("holds");
    QTest::newRow("a declaration") << true << u"企业信息 1 条，申报信息 1 条"_s;
    QTest::newRow("a dealer only") << false << u"企业信息 1 条，申报信息 0 条"_s;
}

void TestMigrate::refusesTargetWithData()
{
    QFETCH(bool, declaration);
    QFETCH(QString, holds);
    fillSource();
    QString error;
    const DatabaseUrl url = *DatabaseUrl::parse(m_url, &error);
    {
        EDBClass dealers(url);
        const QStringList v = dealer(u"服务器上的经销商"_s);
        QVERIFY(dealers.SetIniData(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
        qint64 id = 0;
        if (declaration) {
            DBClass business(url);
            QCOMPARE(business.addDeclaration(payload(20), QDate(2007, 5, 1), 1, &id),
                     DBClass::StoreOutcome::Stored);
        }
    }
    const QList<QStringList> before = rows(server(), u"Enterprise"_s) + rows(server(), u"TaxValues"_s);

    const CliResult r = migrate(m_url);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(holds), qPrintable(r.err));
    QCOMPARE(r.err.count(u'\n'), 1);
    QCOMPARE(rows(server(), u"Enterprise"_s) + rows(server(), u"TaxValues"_s), before);
}

void TestMigrate::refusesWhatTheServerCannotHold_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("message");

    // Old programs stored such values before they were checked.
    QTest::newRow("NUL in payloads")
        << u"BizData.dbf"_s
        << u"UPDATE TaxValues SET TaxValues = replace(TaxValues, '王五', '王' || char(0) || '五') "
           "WHERE ID IN (1, 4)"_s
        << u"申报信息 1、4 中含有数据库服务器不能保存的空字符(U+0000)"_s;
    QTest::newRow("NUL in a dealer's address")
        << u"Enterprise.dbf"_s << u"UPDATE Enterprise SET Address = 'a' || char(0) || 'b' WHERE ID = 2"_s
        << u"企业信息 2 中含有数据库服务器不能保存的空字符(U+0000)"_s;
    QTest::newRow("date with a time")
        << u"BizData.dbf"_s << u"UPDATE TaxValues SET FillDate = '2007-04-30 10:20:30' WHERE ID = 3"_s
        << u"申报信息 3 的 FillDate 列"_s;
    QTest::newRow("key beyond 32 bits")
        << u"Enterprise.dbf"_s << u"UPDATE Enterprise SET ID = 3000000000 WHERE ID = 3"_s
        << u"企业信息 3000000000 的 ID 列"_s;
    QTest::newRow("bytes that are no text")
        << u"BizData.dbf"_s << u"UPDATE TaxValues SET TaxValues = CAST(x'e78e8bff' AS TEXT) WHERE ID = 1"_s
        << u"申报信息 1 中含有不是 UTF-8 的文字"_s;
}

void TestMigrate::refusesWhatTheServerCannotHold()
{
    QFETCH(QString, fileName);
    QFETCH(QString, statement);
    QFETCH(QString, message);
    fillSource();
    {
        QSqlQuery q(source(fileName));
        QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
        QVERIFY(q.numRowsAffected() > 0);
    }
    const QList<QStringList> before =
        rows(source(fileName), fileName == u"BizData.dbf"_s ? u"TaxValues"_s : u"Enterprise"_s);
    QSqlDatabase::removeDatabase(u"source-"_s + fileName);

    const CliResult r = migrate(m_url);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(r.err.count(u'\n'), 1);
    verifyUntouched();
    // The files are only read.
    QCOMPARE(rows(source(fileName), fileName == u"BizData.dbf"_s ? u"TaxValues"_s : u"Enterprise"_s), before);
}

void TestMigrate::failureOnTheWayLeavesNothing_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");

    // The server's tables made as a seat makes them, then a change of the
    // server's own that spoils the copy, most of them part way: after the
    // dealers, among the declarations.
    QTest::newRow("a column the files lack")
        << u"ALTER TABLE enterprise ADD COLUMN extra text"_s << u"本机没有的列：extra"_s;
    QTest::newRow("a row refused") << u"ALTER TABLE taxvalues ADD CONSTRAINT no_three CHECK (id <> 3)"_s
                                   << u"no_three"_s;
    QTest::newRow("a payload changed on the way")
        << u"CREATE FUNCTION spoil() RETURNS trigger AS $$ BEGIN NEW.taxvalues := NEW.taxvalues || ' '; "
           "RETURN NEW; END $$ LANGUAGE plpgsql; "
           "CREATE TRIGGER spoil BEFORE INSERT ON taxvalues FOR EACH ROW EXECUTE FUNCTION spoil()"_s
        << u"迁移后核对不符：数据库服务器上的申报信息与本机的不一致（TaxValues 表 ID 1 的 TaxValues 列）"_s;
    QTest::newRow("a row added on the way")
        << u"CREATE FUNCTION twice() RETURNS trigger AS $$ BEGIN IF NEW.id < 1000 THEN "
           "INSERT INTO taxvalues (id, taxvalues, eid) VALUES (NEW.id + 1000, NEW.taxvalues, NEW.eid); "
           "END IF; RETURN NEW; END $$ LANGUAGE plpgsql; "
           "CREATE TRIGGER twice AFTER INSERT ON taxvalues FOR EACH ROW EXECUTE FUNCTION twice()"_s
        << u"迁移后核对不符：申报信息本机 11 条，数据库服务器上 22 条（TaxValues 表 ID 1001 只在数据库服务器上）"_s;
}

void TestMigrate::failureOnTheWayLeavesNothing()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    fillSource();
    QString error;
    QCOMPARE(ServerConnection::open(*DatabaseUrl::parse(m_url, &error), u"seat"_s), QString());
    QSqlDatabase::removeDatabase(u"seat"_s);
    {
        QSqlQuery q(server());
        QVERIFY2(q.exec(setup), qPrintable(q.lastError().text()));
    }

    const CliResult r = migrate(m_url);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.err.contains(u"没有迁移任何数据"_s), qPrintable(r.err));
    QCOMPARE(rows(server(), u"Enterprise"_s), QList<QStringList>());
    QCOMPARE(rows(server(), u"TaxValues"_s), QList<QStringList>());
    QSqlQuery q(server());
    QVERIFY(q.exec(u"SELECT nextval(pg_get_serial_sequence('enterprise', 'id'))"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestMigrate::badTargets_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // all that is said

    const QString absent = u"postgresql://clerk@%2Fnonexistent%2Fvardeck-socket/vardeck"_s;
    QString error;
    const QString unreachable =
        ServerConnection::unreachableText(DatabaseUrl::parse(absent, &error)->describe());
    QTest::newRow("server not there") << QStringList{u"--to"_s, absent} << true << 1 << unreachable;
    QTest::newRow("password in the URL")
        << QStringList{u"--to"_s, u"postgresql://clerk:s3cret@db/vardeck"_s} << true << 1
        << u"数据库地址里不能写密码；请把密码写在 ~/.pgpass 里（或用环境变量 PGPASSWORD）。"_s;
    QString notServer;
    QVERIFY(!DatabaseUrl::parse(u"/srv/vardeck"_s, &notServer));
    QTest::newRow("not a server URL") << QStringList{u"--to"_s, u"/srv/vardeck"_s} << true << 1 << notServer;
    QTest::newRow("no data files") << QStringList{u"--to"_s, u"@URL"_s} << false << 1 << u"@MISSING"_s;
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
    message.replace(u"@MISSING"_s, u"没有找到 %1，没有可迁移的数据。"_s.arg(file(u"Enterprise.dbf"_s)));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"VARDECK_DATABASE"_s);
    const CliResult r = runCli(m_dir->path(), QStringList{u"migrate"_s} + args, env);
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, QString());
    if (status == 2)
        QCOMPARE(r.err.split(u'\n').first(), message);
    else
        QCOMPARE(r.err, message + u'\n');
    QVERIFY(!r.err.contains(u"s3cret"_s));
    // A missing store is not made by the attempt.
    QCOMPARE(QFile::exists(file(u"BizData.dbf"_s)), filled);
    verifyUntouched();
}

QTEST_GUILESS_MAIN(TestMigrate)
#include "tst_migrate.moc"
