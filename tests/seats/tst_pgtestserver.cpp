/*
 * Checks the throwaway PostgreSQL server the other tests rely on. It must start listening only on
 * a private socket, create databases on request, and report a clash of names. Stopping it must
 * make it unreachable, and destroying it must remove its folder. Two servers must run at once
 * without sharing anything. Both tests are skipped when PgTestServer reports a reason it cannot
 * run.
 */
#include "tests/seats/PgTestServer.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The server the PostgreSQL tests stand on: it must come up on its own
// socket with a database to use, and leave nothing behind.
class TestPgTestServer : public QObject
{
    Q_OBJECT

private slots:
    void startsServesAndCleansUp();
    void twoServersRunSideBySide();
};

namespace {

// Opens a connection named "probe" through the server's socket folder and runs sql. It returns the
// first column of the first row, or an invalid QVariant with the driver's error text written to
// *error. The block ends the handle before removeDatabase.
QVariant ask(const PgTestServer& server, const QString& database, const QString& sql, QString* error)
{
    QVariant answer;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"probe"_s);
        db.setHostName(server.socketFolder());
        db.setPort(server.port());
        db.setUserName(PgTestServer::user());
        db.setDatabaseName(database);
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                answer = q.value(0);
            else
                *error = q.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(u"probe"_s);
    return answer;
}

} // namespace

void TestPgTestServer::startsServesAndCleansUp()
{
    if (!PgTestServer::missingReason().isEmpty())
        QSKIP(qPrintable(PgTestServer::missingReason()));
    QString folder;
    {
        PgTestServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        // The parent of the socket folder is kept so its removal can be checked after the server
        // is destroyed.
        folder = QFileInfo(server.socketFolder()).path();
        // The socket file is named after the port, as .s.PGSQL.<port>.
        QVERIFY(QFileInfo::exists(server.socketFolder() + u"/.s.PGSQL.%1"_s.arg(server.port())));
        QVERIFY2(server.createDatabase(u"seats"_s), qPrintable(server.error()));

        QString error;
        QCOMPARE(ask(server, u"seats"_s, u"SELECT current_database()"_s, &error).toString(), u"seats"_s);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The first two digits of server_version_num give the major version, 15 here.
        QCOMPARE(ask(server, u"seats"_s, u"SHOW server_version_num"_s, &error).toString().left(2), u"15"_s);
        // No TCP port is opened: tests on one machine cannot take each other's.
        QCOMPARE(ask(server, u"seats"_s, u"SHOW listen_addresses"_s, &error).toString(), QString());
        // A UTF8 server is needed for the Chinese texts the other tests store.
        QCOMPARE(ask(server, u"seats"_s, u"SHOW server_encoding"_s, &error).toString(), u"UTF8"_s);

        // A database of that name exists: the second is refused, not silently shared.
        QVERIFY(!server.createDatabase(u"seats"_s));
        QVERIFY(server.error().contains(u"already exists"_s));

        // Once stopped, the server refuses new connections, so the query sets an error.
        server.stop();
        QVERIFY(!server.isRunning());
        ask(server, u"seats"_s, u"SELECT 1"_s, &error);
        QVERIFY(!error.isEmpty());
    }
    QVERIFY(!folder.isEmpty());
    // Destroying the server removed its whole folder.
    QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
}

void TestPgTestServer::twoServersRunSideBySide()
{
    if (!PgTestServer::missingReason().isEmpty())
        QSKIP(qPrintable(PgTestServer::missingReason()));
    PgTestServer a;
    PgTestServer b;
    QVERIFY2(a.start(), qPrintable(a.error()));
    QVERIFY2(b.start(), qPrintable(b.error()));
    // Each server gets its own socket folder, so both can hold a database of the same name.
    QVERIFY(a.socketFolder() != b.socketFolder());
    QVERIFY2(a.createDatabase(u"one"_s), qPrintable(a.error()));
    QVERIFY2(b.createDatabase(u"one"_s), qPrintable(b.error()));
}

QTEST_GUILESS_MAIN(TestPgTestServer)
#include "tst_pgtestserver.moc"
