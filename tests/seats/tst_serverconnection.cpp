/*
 * Checks ServerConnection::open and the store's EDBClass against a test server. open either
 * registers a named Qt connection with the tables prepared, or returns a message and leaves no
 * connection behind. Each kind of failure has its own text function (refusedText, unreachableText,
 * encodingText, noAnswerText, shuttingDownText) that the tests compare messages against. Frozen
 * pauses a server process with SIGSTOP, so tests can make a server that takes connections but
 * never answers, both at login and in the middle of a query. ask probes a server and says whether
 * it is Silent, Speaks or ShuttingDown.
 */
#include "store/DatabaseUrl.h"
#include "store/EDBClass.h"
#include "store/PostgresSchema.h"
#include "store/ServerConnection.h"
#include "store/StatementWatch.h"
#include "tests/seats/PgTestServer.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>

#include <memory>

#include <signal.h>

using namespace Qt::Literals::StringLiterals;

// Opening a server store: the tables are there afterwards, and a server
// that is not there, that turns the login down, that says nothing or that is
// shutting down is told apart, by name. A server frozen under a running
// step fails it within the stated time.
class TestServerConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void opensAndPreparesTheTables();
    void failures_data();
    void failures();
    void aDatabaseNotInUtf8IsRefused_data();
    void aDatabaseNotInUtf8IsRefused();
    void aFrozenServerIsSaidToGiveNoAnswer();
    void aFrozenServerFailsTheStepInTime();
    void aServerShuttingDownIsSaidToBeSo();

private:
    std::unique_ptr<PgTestServer> m_server;
};

void TestServerConnection::initTestCase()
{
    VARDECK_START_TEST_SERVER(m_server);
    QVERIFY2(m_server->createDatabase(u"store"_s), qPrintable(m_server->error()));
    QString error;
    const std::optional<DatabaseUrl> url = DatabaseUrl::parse(m_server->url(u"store"_s), &error);
    QVERIFY2(url, qPrintable(error));
    // The admin connection's open also prepares the tables in "store", so later tests find them
    // there.
    QCOMPARE(ServerConnection::open(*url, u"admin"_s), QString());
    {
        QSqlQuery q(QSqlDatabase::database(u"admin"_s));
        // The role exists but may not log in; one failure row expects a refusal that names it.
        QVERIFY(q.exec(u"CREATE ROLE doorman NOLOGIN"_s));
    }
    // Removed after the block, so the query's handle is gone first.
    QSqlDatabase::removeDatabase(u"admin"_s);
}

void TestServerConnection::cleanupTestCase()
{
    m_server.reset();
}

void TestServerConnection::opensAndPreparesTheTables()
{
    QString error;
    const std::optional<DatabaseUrl> url = DatabaseUrl::parse(m_server->url(u"store"_s), &error);
    // Each test opens a connection under its own name and removes it before it ends.
    QCOMPARE(ServerConnection::open(*url, u"seat"_s), QString());
    {
        QSqlDatabase db = QSqlDatabase::database(u"seat"_s);
        QVERIFY(db.isOpen());
        // open leaves the schema at the newest migration.
        QCOMPARE(PostgresSchema::version(db, &error), PostgresSchema::migrations().last().version);
        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT count(*) FROM TaxValues"_s) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        // The limits a seat's statements and transactions run under.
        QVERIFY(q.exec(u"SELECT current_setting('lock_timeout'), current_setting('statement_timeout'), "
                       "current_setting('idle_in_transaction_session_timeout')"_s) &&
                q.next());
        // The server reports these settings with a unit, so a StatementTimeoutSeconds of 30 is
        // expected as "30s".
        QCOMPARE(q.value(0).toString(), u"10s"_s);
        QCOMPARE(q.value(1).toString(), u"%1s"_s.arg(ServerConnection::StatementTimeoutSeconds));
        QCOMPARE(q.value(2).toString(), u"%1s"_s.arg(ServerConnection::IdleInTransactionSeconds));
    }
    QSqlDatabase::removeDatabase(u"seat"_s);
}

void TestServerConnection::failures_data()
{
    QTest::addColumn<QString>("url");  // @SOCKET: the test server's socket folder, percent-encoded
    QTest::addColumn<bool>("refused"); // false: not there
    QTest::addColumn<QString>("detail");

    // In "nobody_here@@SOCKET" the first @ ends the user name, and @SOCKET is replaced by the
    // encoded socket folder, which becomes the host.
    QTest::newRow("no such role") << u"postgresql://nobody_here@@SOCKET:5432/store"_s << true
                                  << u"nobody_here"_s;
    QTest::newRow("role that may not log in")
        << u"postgresql://doorman@@SOCKET:5432/store"_s << true << u"doorman"_s;
    // Refused rows give a detail the message must contain: the missing role or database.
    QTest::newRow("no such database")
        << u"postgresql://vardeck@@SOCKET:5432/nostore"_s << true << u"nostore"_s;
    // The socket folder is right, but no server listens on port 5439, so this counts as not there
    // rather than refused.
    QTest::newRow("no server on that port")
        << u"postgresql://vardeck@@SOCKET:5439/store"_s << false << QString();
    QTest::newRow("no such socket folder")
        << u"postgresql://vardeck@%2Fnonexistent%2Fpg/store"_s << false << QString();
    // connect_timeout=2 bounds the wait for port 1 on the loopback address.
    QTest::newRow("nothing listening on the TCP port")
        << u"postgresql://vardeck@127.0.0.1:1/store?connect_timeout=2"_s << false << QString();
}

void TestServerConnection::failures()
{
    QFETCH(QString, url);
    QFETCH(bool, refused);
    QFETCH(QString, detail);
    // The folder is percent-encoded so its slashes fit in the host part; /nonexistent/pg becomes
    // %2Fnonexistent%2Fpg, as in the row above.
    url.replace(u"@SOCKET"_s, QString::fromLatin1(QUrl::toPercentEncoding(m_server->socketFolder())));
    QString error;
    const std::optional<DatabaseUrl> parsed = DatabaseUrl::parse(url, &error);
    QVERIFY2(parsed, qPrintable(error));

    // A password libpq was given never reaches the message.
    qputenv("PGPASSWORD", "s3cret");
    // PGPASSWORD is set only around this call and cleared straight after, so no later test sees
    // it.
    const QString message = ServerConnection::open(*parsed, u"failing"_s);
    qunsetenv("PGPASSWORD");

    // A failed open leaves no connection registered under its name.
    QVERIFY(!QSqlDatabase::contains(u"failing"_s));
    // Each message names the target through describe().
    QVERIFY2(message.contains(parsed->describe()), qPrintable(message));
    QVERIFY(!message.contains(u"s3cret"_s));
    if (refused) {
        // Only the text before the first full-width parenthesis is compared: refusedText with an
        // empty detail gives that fixed opening, and the server's detail may follow it.
        QVERIFY2(message.startsWith(
                     ServerConnection::refusedText(parsed->describe(), QString()).section(u'（', 0, 0)),
                 qPrintable(message));
        QVERIFY2(message.contains(detail), qPrintable(message));
    } else {
        // An unreachable server gets the exact text, with no detail added.
        QCOMPARE(message, ServerConnection::unreachableText(parsed->describe()));
    }
}

void TestServerConnection::aDatabaseNotInUtf8IsRefused_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::newRow("LATIN1") << u"LATIN1"_s;
    QTest::newRow("SQL_ASCII") << u"SQL_ASCII"_s;
}

void TestServerConnection::aDatabaseNotInUtf8IsRefused()
{
    QFETCH(QString, encoding);
    // For example, LATIN1 gives the database store_latin1.
    const QString name = u"store_"_s + encoding.toLower();
    QString error;
    const std::optional<DatabaseUrl> admin = DatabaseUrl::parse(m_server->url(u"postgres"_s), &error);
    QVERIFY2(admin, qPrintable(error));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"creator"_s);
        admin->applyTo(db);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Creating a database in an encoding other than template1's needs template0, and the C
        // locale accepts any encoding.
        QVERIFY2(
            q.exec(u"CREATE DATABASE %1 ENCODING '%2' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0"_s.arg(
                name, encoding)),
            qPrintable(q.lastError().text()));
    }
    // The creator connection goes once its handles have left the block.
    QSqlDatabase::removeDatabase(u"creator"_s);

    // Refused before anything is made there, saying it must be UTF8.
    const std::optional<DatabaseUrl> url = DatabaseUrl::parse(m_server->url(name), &error);
    QVERIFY2(url, qPrintable(error));
    // open refuses the database, and the message names the encoding it found.
    const QString message = ServerConnection::open(*url, u"latin"_s);
    QCOMPARE(message, ServerConnection::encodingText(url->describe(), encoding));
    QVERIFY(message.contains(u"UTF8"_s));
    QVERIFY(!QSqlDatabase::contains(u"latin"_s));
    // The store class fails the same way and keeps open's message as its connection error.
    EDBClass store{StoreLocation(*url)};
    QVERIFY(!store.isConnected());
    QCOMPARE(store.connectionError(), message);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"look"_s);
        url->applyTo(db);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // No tables in public shows the refusal came before any table was made.
        QVERIFY(q.exec(u"SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'"_s));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }
    QSqlDatabase::removeDatabase(u"look"_s);
}

namespace {
// Stops a server process for the life of the object.
class Frozen
{
public:
    // Marks the process as frozen only when the pid is positive and the signal was delivered; a
    // pid of 0 or below would signal a whole process group instead.
    explicit Frozen(qint64 pid) : m_pid(pid) { m_frozen = pid > 0 && ::kill(pid_t(pid), SIGSTOP) == 0; }
    // Thawing in the destructor resumes the server even when a failed check leaves the test early.
    ~Frozen() { thaw(); }
    // Copying is disabled so that one object owns each stop.
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;
    bool frozen() const { return m_frozen; }
    // Can be called more than once: SIGCONT is sent only while frozen, and the flag is then
    // cleared.
    void thaw()
    {
        if (m_frozen)
            ::kill(pid_t(m_pid), SIGCONT);
        m_frozen = false;
    }

private:
    qint64 m_pid;
    bool m_frozen = false;
};
} // namespace

void TestServerConnection::aFrozenServerIsSaidToGiveNoAnswer()
{
    // The server's main process takes connections into the socket's
    // queue and then says nothing: not a refused login.
    QString error;
    // connect_timeout=2 makes open give up after two seconds, and that same 2 is passed to
    // noAnswerText.
    const std::optional<DatabaseUrl> url =
        DatabaseUrl::parse(m_server->url(u"store"_s) + u"?connect_timeout=2"_s, &error);
    QVERIFY2(url, qPrintable(error));
    // Stopping the main process leaves new connections waiting in the socket's queue with no
    // answer.
    Frozen frozen(m_server->postmasterPid());
    QVERIFY(frozen.frozen());
    const QString message = ServerConnection::open(*url, u"frozen"_s);
    QCOMPARE(message, ServerConnection::noAnswerText(url->describe(), 2));
    // While the server is stopped, a 1000 ms probe reports silence.
    QCOMPARE(ServerConnection::ask(*url, 1000), ServerConnection::Answer::Silent);
    frozen.thaw();
    // Once the server is resumed, it answers within 10 s.
    QCOMPARE(ServerConnection::ask(*url, 10000), ServerConnection::Answer::Speaks);
    QVERIFY(!QSqlDatabase::contains(u"frozen"_s));
}

void TestServerConnection::aFrozenServerFailsTheStepInTime()
{
    QString error;
    const std::optional<DatabaseUrl> url = DatabaseUrl::parse(m_server->url(u"store"_s), &error);
    QVERIFY2(url, qPrintable(error));
    // The store opens a connection of its own, the one later frozen.
    EDBClass store{StoreLocation(*url)};
    QVERIFY2(store.isConnected(), qPrintable(store.connectionError()));
    // socketOf is negative before a connection of this name exists, and non-negative once
    // ServerConnection::open has made it.
    QVERIFY(StatementWatch::socketOf(QSqlDatabase::database(u"admin-watch"_s, false)) < 0);
    QCOMPARE(ServerConnection::open(*url, u"admin-watch"_s), QString());
    QVERIFY(StatementWatch::socketOf(QSqlDatabase::database(u"admin-watch"_s, false)) >= 0);
    QSqlDatabase::removeDatabase(u"admin-watch"_s);
    // The pid of the server process serving this store's connection, so that only it is stopped
    // and not the main process.
    const auto backend = store.SelectRec(u"SELECT pg_backend_pid()"_s);
    QVERIFY(backend && !backend->atEnd());

    // The seat's own server process stops in the middle of its work: the
    // step waits no longer than stated, then says the server gave no
    // answer, and the next step, once the server runs again, goes through.
    Frozen frozen(backend->value(0).toLongLong());
    QVERIFY(frozen.frozen());
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!store.SelectRec(u"Select count(*) From Enterprise"_s));
    const qint64 ms = waited.elapsed();
    // The wait must lie between one second under NoAnswerSeconds and 15 seconds over it; a value
    // of 20 would allow 19000 ms up to just under 35000 ms.
    QVERIFY2(ms >= (ServerConnection::NoAnswerSeconds - 1) * 1000 &&
                 ms < (ServerConnection::NoAnswerSeconds + 15) * 1000,
             qPrintable(QString::number(ms)));
    // The error gives NoAnswerSeconds as the time waited.
    QCOMPARE(store.GetErrInfo(),
             ServerConnection::noAnswerText(url->describe(), ServerConnection::NoAnswerSeconds));
    frozen.thaw();
    // After thawing, the next step goes through on the same EDBClass.
    const auto rs = store.SelectRec(u"Select count(*) From Enterprise"_s);
    QVERIFY2(rs, qPrintable(store.GetErrInfo()));
    QCOMPARE(rs->value(0).toInt(), 0);

    // What the server can still time itself is ended by it, in its own time.
    const auto slow =
        store.SelectRec(u"SELECT pg_sleep(%1)"_s.arg(ServerConnection::StatementTimeoutSeconds + 5));
    QVERIFY(!slow);
    QVERIFY2(store.GetErrInfo().startsWith(u"数据库服务器没能及时做完这一步"_s),
             qPrintable(store.GetErrInfo()));
    QVERIFY2(store.GetErrInfo().contains(u"statement timeout"_s), qPrintable(store.GetErrInfo()));
}

void TestServerConnection::aServerShuttingDownIsSaidToBeSo()
{
    // A server of its own: this one is shut down.
    PgTestServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY2(server.createDatabase(u"store"_s), qPrintable(server.error()));
    QString error;
    const std::optional<DatabaseUrl> url = DatabaseUrl::parse(server.url(u"store"_s), &error);
    QVERIFY2(url, qPrintable(error));
    EDBClass seat{StoreLocation(*url)};
    QVERIFY2(seat.isConnected(), qPrintable(seat.connectionError()));

    // A smart shutdown waits for the seat that is still connected and lets
    // no one else in meanwhile.
    QVERIFY2(server.beginShutdown(), qPrintable(server.error()));
    QString message;
    // A retry may get in before the shutdown takes effect; its connection is then removed, so the
    // next try can use the name "late" again.
    const auto refused = [&] {
        message = ServerConnection::open(*url, u"late"_s);
        if (message.isEmpty())
            QSqlDatabase::removeDatabase(u"late"_s); // let in before the signal was taken
        return !message.isEmpty();
    };
    // Retried for up to 30 s.
    QTRY_VERIFY_WITH_TIMEOUT(refused(), 30000);
    // startsWith, because more text may follow the shutdown sentence.
    QVERIFY2(message.startsWith(ServerConnection::shuttingDownText(url->describe())), qPrintable(message));
    QVERIFY(!QSqlDatabase::contains(u"late"_s));
    // The seat still connected keeps the smart shutdown from finishing, so ask still reaches a
    // server that says it is shutting down.
    QCOMPARE(ServerConnection::ask(*url, 10000), ServerConnection::Answer::ShuttingDown);
}

QTEST_GUILESS_MAIN(TestServerConnection)
#include "tst_serverconnection.moc"
