/*
 * Checks PostgresSchema::prepare on fresh databases of one test server. A first call makes the
 * four store tables and vardeck_schema and records the last migration's version, and a later call
 * keeps the rows and the single version row. Four threads calling it at once still leave one set
 * of tables, a clash half way rolls everything back, including the citext and pg_trgm extensions,
 * and a database newer than the program is refused with newerText. Each test makes its own
 * database and a connection of the same name with connect, and calls drop only after the block
 * holding its QSqlDatabase and QSqlQuery handles has ended.
 */
#include "store/DatabaseUrl.h"
#include "store/PostgresSchema.h"
#include "tests/seats/PgTestServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <thread>

using namespace Qt::Literals::StringLiterals;

// The server store's tables: made once, on first use, whole or not at all,
// and never by a program older than the database.
class TestPostgresSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstUseMakesTheTables();
    void laterUseKeepsTheRows();
    void seatsStartingTogetherMakeItOnce();
    void failureHalfWayLeavesNothing();
    void newerDatabaseRefused();

private:
    // A new database and a connection to it named after it.
    QSqlDatabase connect(const QString& database, const QString& connection);

    std::unique_ptr<PgTestServer> m_server;
};

// Parse and open failures are only logged, so the caller's next check (isOpen, or a failing query)
// is where the test fails.
QSqlDatabase TestPostgresSchema::connect(const QString& database, const QString& connection)
{
    QString error;
    const std::optional<DatabaseUrl> url = DatabaseUrl::parse(m_server->url(database), &error);
    if (!url)
        qWarning("%s", qPrintable(error));
    // The connection stays registered under this name until drop removes it.
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
    url->applyTo(db);
    if (!db.open())
        qWarning("%s", qPrintable(db.lastError().text()));
    return db;
}

namespace {

// Returns the first column as text. A failed query gives one "error: ..." item instead of an empty
// list, so a failed comparison shows the server's message.
QStringList column(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    QStringList out;
    if (!q.exec(sql))
        return {u"error: "_s + q.lastError().text()};
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

// Table and view names in the public schema, sorted and joined with commas, for example
// "enterprise,taxvalues". The server reports them in lower case.
QString tablesOf(QSqlDatabase& db)
{
    return column(db, u"SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' "
                      "ORDER BY table_name"_s)
        .join(u',');
}

// database(connection, false) fetches the connection without opening it. Every handle to it must
// already be gone, which is why the tests scope them in a block before calling this.
void drop(const QString& connection)
{
    QSqlDatabase::database(connection, false).close();
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

void TestPostgresSchema::initTestCase()
{
    VARDECK_START_TEST_SERVER(m_server);
}

void TestPostgresSchema::cleanupTestCase()
{
    m_server.reset();
}

void TestPostgresSchema::firstUseMakesTheTables()
{
    QVERIFY2(m_server->createDatabase(u"first"_s), qPrintable(m_server->error()));
    {
        QSqlDatabase db = connect(u"first"_s, u"first"_s);
        QVERIFY(db.isOpen());
        QString error;
        // Version 0 means nothing has been prepared yet.
        QCOMPARE(PostgresSchema::version(db, &error), 0);
        QCOMPARE(PostgresSchema::prepare(db), QString());
        // The version table is made next to the store's four tables.
        QCOMPARE(tablesOf(db), u"enterprise,taxvalues,taxvaluesnames,taxvaluesvin,vardeck_schema"_s);
        // After one prepare the database holds the newest migration's version.
        QCOMPARE(PostgresSchema::version(db, &error), PostgresSchema::migrations().last().version);

        const QStringList taxColumns = column(
            db,
            u"SELECT column_name FROM information_schema.columns WHERE table_name = 'taxvalues' ORDER BY ordinal_position"_s);
        // Only the first four columns have a fixed meaning here; the remaining ones come from the
        // backup import.
        QCOMPARE(taxColumns.mid(0, 4), (QStringList{u"id"_s, u"taxvalues"_s, u"filldate"_s, u"eid"_s}));
        QCOMPARE(taxColumns.size(), 26); // the four and the backup import's 22
        // With no ORDER BY the two rows may come in either order, which is harmless because both
        // are expected to be date.
        QCOMPARE(column(db,
                        u"SELECT data_type FROM information_schema.columns WHERE table_name = 'taxvalues' "
                        "AND column_name IN ('filldate', 'rkrq')"_s),
                 (QStringList{u"date"_s, u"date"_s}));
        QCOMPARE(column(db,
                        u"SELECT column_name FROM information_schema.columns WHERE table_name = 'enterprise' "
                        "ORDER BY ordinal_position"_s),
                 (QStringList{u"id"_s, u"name"_s, u"address"_s, u"telephone"_s, u"taxerno"_s, u"directorno"_s,
                              u"bankname"_s, u"bankno"_s, u"tradeno"_s, u"registno"_s}));

        // Keys are given by the server, also when a row names its own.
        QSqlQuery q(db);
        // The returned 1 shows that the row naming its own ID 40 did not use up the first key the
        // server hands out.
        QVERIFY(q.exec(u"INSERT INTO TaxValues (ID, TaxValues) VALUES (40, 'moved')"_s));
        QVERIFY(q.exec(u"INSERT INTO TaxValues (TaxValues) VALUES ('new') RETURNING ID"_s) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        // A payload far longer than a B-tree entry may be is stored and found.
        const QString longPayload = QString(u"车"_s).repeated(6000);
        q.prepare(u"INSERT INTO TaxValues (TaxValues) VALUES (?)"_s);
        q.addBindValue(longPayload);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        // An equality lookup on the same bound text must find exactly the one row.
        q.prepare(u"SELECT count(*) FROM TaxValues WHERE TaxValues = ?"_s);
        q.addBindValue(longPayload);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }
    // Runs after the block, so db and q are already destroyed.
    drop(u"first"_s);
}

void TestPostgresSchema::laterUseKeepsTheRows()
{
    QVERIFY2(m_server->createDatabase(u"again"_s), qPrintable(m_server->error()));
    {
        QSqlDatabase db = connect(u"again"_s, u"again"_s);
        // The first prepare builds the tables; the second, below, runs on a database that already
        // has a row.
        QCOMPARE(PostgresSchema::prepare(db), QString());
        QSqlQuery q(db);
        QVERIFY(q.exec(u"INSERT INTO Enterprise (Name) VALUES ('甲汽车')"_s));
        // A repeated prepare reports no error and leaves the row in place.
        QCOMPARE(PostgresSchema::prepare(db), QString());
        QCOMPARE(column(db, u"SELECT Name FROM Enterprise"_s), QStringList{u"甲汽车"_s});
        // Still one version row: a later prepare updates the version rather than adding a second
        // row.
        QCOMPARE(column(db, u"SELECT count(*) FROM vardeck_schema"_s), QStringList{u"1"_s});
    }
    drop(u"again"_s);
}

void TestPostgresSchema::seatsStartingTogetherMakeItOnce()
{
    QVERIFY2(m_server->createDatabase(u"together"_s), qPrintable(m_server->error()));
    // Four threads, each standing for a seat starting at the same moment.
    constexpr int Seats = 4;
    QString errors[Seats];
    std::vector<std::thread> seats;
    const QString url = m_server->url(u"together"_s);
    for (int i = 0; i < Seats; ++i) {
        // A Qt SQL connection may only be used in the thread that made it, so each thread adds,
        // opens and removes its own connection named seat0 to seat3. errors is shared by
        // reference, but each thread writes only its own slot i.
        seats.emplace_back([&errors, i, url] {
            const QString name = u"seat%1"_s.arg(i);
            {
                QString error;
                const std::optional<DatabaseUrl> parsed = DatabaseUrl::parse(url, &error);
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
                parsed->applyTo(db);
                // An empty entry means the open and the prepare both succeeded; otherwise the slot
                // holds the prepare message or the open error.
                errors[i] = db.open() ? PostgresSchema::prepare(db) : db.lastError().text();
                db.close();
            }
            // Removed after the inner block, so db no longer exists.
            QSqlDatabase::removeDatabase(name);
        });
    }
    // Every thread must finish before errors is read.
    for (std::thread& t : seats)
        t.join();
    for (const QString& e : errors)
        QVERIFY2(e.isEmpty(), qPrintable(e));
    {
        QSqlDatabase db = connect(u"together"_s, u"together"_s);
        QCOMPARE(tablesOf(db), u"enterprise,taxvalues,taxvaluesnames,taxvaluesvin,vardeck_schema"_s);
        // Four prepares at once still left a single version row.
        QCOMPARE(column(db, u"SELECT count(*) FROM vardeck_schema"_s), QStringList{u"1"_s});
    }
    drop(u"together"_s);
}

void TestPostgresSchema::failureHalfWayLeavesNothing()
{
    QVERIFY2(m_server->createDatabase(u"clash"_s), qPrintable(m_server->error()));
    {
        QSqlDatabase db = connect(u"clash"_s, u"clash"_s);
        QSqlQuery q(db);
        // Something else already holds the name of the second table.
        QVERIFY(q.exec(u"CREATE VIEW taxvalues AS SELECT 1 AS x"_s));
        // prepare fails at the second table because a view already holds its name, and its message
        // names that table.
        const QString error = PostgresSchema::prepare(db);
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(u"taxvalues"_s), qPrintable(error));
        // Neither the first table, nor the version, nor the extensions stayed.
        QCOMPARE(tablesOf(db), u"taxvalues"_s);
        QCOMPARE(column(db, u"SELECT count(*) FROM pg_extension WHERE extname IN ('citext', 'pg_trgm')"_s),
                 QStringList{u"0"_s});
        QString readError;
        // With no version table left, the version reads as 0.
        QCOMPARE(PostgresSchema::version(db, &readError), 0);
        // The connection is usable after the rollback.
        QVERIFY(q.exec(u"SELECT 1"_s));
    }
    drop(u"clash"_s);
}

void TestPostgresSchema::newerDatabaseRefused()
{
    QVERIFY2(m_server->createDatabase(u"newer"_s), qPrintable(m_server->error()));
    {
        QSqlDatabase db = connect(u"newer"_s, u"newer"_s);
        QCOMPARE(PostgresSchema::prepare(db), QString());
        QSqlQuery q(db);
        // Sets a version above any migration the program knows.
        QVERIFY(q.exec(u"UPDATE vardeck_schema SET version = 99"_s));
        // prepare refuses and returns exactly newerText for that version; the next line shows it
        // left the version as it was.
        QCOMPARE(PostgresSchema::prepare(db), PostgresSchema::newerText(99));
        QString error;
        QCOMPARE(PostgresSchema::version(db, &error), 99);
    }
    drop(u"newer"_s);
}

QTEST_GUILESS_MAIN(TestPostgresSchema)
#include "tst_postgresschema.moc"
