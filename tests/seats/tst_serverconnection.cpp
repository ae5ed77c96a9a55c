#include "DatabaseUrl.h"
#include "PgTestServer.h"
#include "PostgresSchema.h"
#include "ServerConnection.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// Opening a server store: the tables are there afterwards, and a server
// that is not there or that turns the login down is told apart, by name.
class TestServerConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void opensAndPreparesTheTables();
    void failures_data();
    void failures();

private:
    std::unique_ptr<PgTestServer> m_server;
};

void TestServerConnection::initTestCase()
{
    if (!PgTestServer::missingReason().isEmpty())
        QSKIP(qPrintable(PgTestServer::missingReason()));
    m_server = std::make_unique<PgTestServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QVERIFY2(m_server->createDatabase(u"store"_s), qPrintable(m_server->error()));
    QString error;
    const std::optional<DatabaseUrl> url = DatabaseUrl::parse(m_server->url(u"store"_s), &error);
    QVERIFY2(url, qPrintable(error));
    QCOMPARE(ServerConnection::open(*url, u"admin"_s), QString());
    {
        QSqlQuery q(QSqlDatabase::database(u"admin"_s));
        QVERIFY(q.exec(u"CREATE ROLE doorman NOLOGIN"_s));
    }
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
    QCOMPARE(ServerConnection::open(*url, u"seat"_s), QString());
    {
        QSqlDatabase db = QSqlDatabase::database(u"seat"_s);
        QVERIFY(db.isOpen());
        QCOMPARE(PostgresSchema::version(db, &error), PostgresSchema::migrations().last().version);
        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT count(*) FROM TaxValues"_s) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }
    QSqlDatabase::removeDatabase(u"seat"_s);
}

void TestServerConnection::failures_data()
{
    QTest::addColumn<QString>("url");  // @SOCKET: the test server's socket folder, percent-encoded
    QTest::addColumn<bool>("refused"); // false: not there
    QTest::addColumn<QString>("detail");

    QTest::newRow("no such role") << u"postgresql://nobody_here@@SOCKET:5432/store"_s << true
                                  << u"nobody_here"_s;
    QTest::newRow("role that may not log in")
        << u"postgresql://doorman@@SOCKET:5432/store"_s << true << u"doorman"_s;
    QTest::newRow("no such database")
        << u"postgresql://vardeck@@SOCKET:5432/nostore"_s << true << u"nostore"_s;
    QTest::newRow("no server on that port")
        << u"postgresql://vardeck@@SOCKET:5439/store"_s << false << QString();
    QTest::newRow("no such socket folder")
        << u"postgresql://vardeck@%2Fnonexistent%2Fpg/store"_s << false << QString();
    QTest::newRow("nothing listening on the TCP port")
        << u"postgresql://vardeck@127.0.0.1:1/store?connect_timeout=2"_s << false << QString();
}

void TestServerConnection::failures()
{
    QFETCH(QString, url);
    QFETCH(bool, refused);
    QFETCH(QString, detail);
    url.replace(u"@SOCKET"_s, QString::fromLatin1(QUrl::toPercentEncoding(m_server->socketFolder())));
    QString error;
    const std::optional<DatabaseUrl> parsed = DatabaseUrl::parse(url, &error);
    QVERIFY2(parsed, qPrintable(error));

    // A password libpq was given never reaches the message.
    qputenv("PGPASSWORD", "s3cret");
    const QString message = ServerConnection::open(*parsed, u"failing"_s);
    qunsetenv("PGPASSWORD");

    QVERIFY(!QSqlDatabase::contains(u"failing"_s));
    QVERIFY2(message.contains(parsed->describe()), qPrintable(message));
    QVERIFY(!message.contains(u"s3cret"_s));
    if (refused) {
        QVERIFY2(message.startsWith(
                     ServerConnection::refusedText(parsed->describe(), QString()).section(u'（', 0, 0)),
                 qPrintable(message));
        QVERIFY2(message.contains(detail), qPrintable(message));
    } else {
        QCOMPARE(message, ServerConnection::unreachableText(parsed->describe()));
    }
}

QTEST_GUILESS_MAIN(TestServerConnection)
#include "tst_serverconnection.moc"
