/*
 * Tests DatabaseUrl::parse on accepted and refused URLs, checks the order of precedence in
 * StoreChoice::resolve, and, when the server programs are present, checks that a parsed URL
 * applied to a QPSQL connection reaches the database it names. Each _data function supplies rows,
 * and the matching test fetches them by column name. The columns added in a _data function must
 * therefore match the QFETCH and QTEST calls of its test.
 */
#include "settings/StoreChoice.h"
#include "store/DatabaseUrl.h"
#include "tests/seats/PgTestServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

class TestDatabaseUrl : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void choice_data();
    void choice();
    void connectsToTheServerItNames();
};

// A part the URL leaves out is expected as a null QString, and a missing port as -1. The options
// column holds the parameters that remain, joined by semicolons in the order written.
void TestDatabaseUrl::accepted_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("options");

    QTest::newRow("all parts") << u"postgresql://clerk@db.example:5433/vardeck?sslmode=require"_s
                               << u"clerk"_s << u"db.example"_s << 5433 << u"vardeck"_s
                               << u"sslmode=require"_s;
    QTest::newRow("short scheme, defaults")
        << u"postgres://"_s << QString() << QString() << -1 << QString() << QString();
    QTest::newRow("host only") << u"postgresql://10.0.0.7"_s << QString() << u"10.0.0.7"_s << -1 << QString()
                               << QString();
    // Percent-encoded slashes in the authority make the host a socket folder: the decoded host
    // begins with a slash.
    QTest::newRow("socket folder, percent-encoded")
        << u"postgresql://clerk@%2Fvar%2Frun%2Fpostgresql/vardeck"_s << u"clerk"_s << u"/var/run/postgresql"_s
        << -1 << u"vardeck"_s << QString();
    // A host and port given as query parameters fill host() and port() rather than options, and
    // the %20 in the host is decoded to a blank.
    QTest::newRow("socket folder as a parameter")
        << u"postgresql:///vardeck?host=/tmp/pg%20sock&port=6000"_s << QString() << u"/tmp/pg sock"_s << 6000
        << u"vardeck"_s << QString();
    QTest::newRow("IPv6 address") << u"postgresql://clerk@[::1]:5432/db"_s << u"clerk"_s << u"::1"_s << 5432
                                  << u"db"_s << QString();
    QTest::newRow("encoded user and database") << u"postgresql://%E5%BC%A0%40shop@h/%E5%BA%93"_s
                                               << u"张@shop"_s << u"h"_s << -1 << u"库"_s << QString();
    // The parameters keep the URL's order, and each value comes back percent-decoded inside
    // options.
    QTest::newRow("parameters in order")
        << u"postgresql://h/db?connect_timeout=5&application_name=%E5%89%8D%E5%8F%B01&sslmode=verify-full"_s
        << QString() << u"h"_s << -1 << u"db"_s
        << u"connect_timeout=5;application_name=前台1;sslmode=verify-full"_s;
    // The query's user and dbname replace the user a and the path x of the authority.
    QTest::newRow("user and dbname parameters win")
        << u"postgresql://a@h/x?user=b&dbname=y"_s << u"b"_s << u"h"_s << -1 << u"y"_s << QString();
    QTest::newRow("blanks around") << u"  postgresql://h/db \n"_s << QString() << u"h"_s << -1 << u"db"_s
                                   << QString();
}

// Every accepted URL must also satisfy isServerUrl, so the two functions agree on what counts as a
// server URL.
void TestDatabaseUrl::accepted()
{
    QFETCH(QString, url);
    QString error;
    const std::optional<DatabaseUrl> parsed = DatabaseUrl::parse(url, &error);
    QVERIFY2(parsed, qPrintable(error));
    QTEST(parsed->user(), "user");
    QTEST(parsed->host(), "host");
    QTEST(parsed->port(), "port");
    QTEST(parsed->databaseName(), "database");
    QTEST(parsed->connectOptions(), "options");
    QVERIFY(DatabaseUrl::isServerUrl(url));
}

// Each row gives a fragment that the refusal message must contain. Several fragments are the
// message's own Chinese wording, so changing those messages changes what these rows expect.
void TestDatabaseUrl::refused_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("said");

    QTest::newRow("a folder, not a URL") << u"/srv/vardeck"_s << u"postgresql://"_s;
    QTest::newRow("another scheme") << u"mysql://h/db"_s << u"postgresql://"_s;
    QTest::newRow("password in the user part") << u"postgresql://clerk:s3cret@h/db"_s << u".pgpass"_s;
    QTest::newRow("password as a parameter") << u"postgresql://h/db?password=s3cret"_s << u".pgpass"_s;
    QTest::newRow("port not a number") << u"postgresql://h:abc/db"_s << u"端口"_s;
    QTest::newRow("port out of range") << u"postgresql://h:70000/db"_s << u"端口"_s;
    QTest::newRow("empty port") << u"postgresql://h:/db"_s << u"端口"_s;
    QTest::newRow("several hosts") << u"postgresql://a,b/db"_s << u"一台服务器"_s;
    QTest::newRow("broken escape") << u"postgresql://h/d%4"_s << u"数据库名"_s;
    QTest::newRow("escaped NUL") << u"postgresql://h/d%00b"_s << u"数据库名"_s;
    QTest::newRow("not UTF-8") << u"postgresql://h/d%FF"_s << u"数据库名"_s;
    QTest::newRow("unknown parameter") << u"postgresql://h/db?colour=red"_s << u"colour"_s;
    QTest::newRow("parameter without value") << u"postgresql://h/db?sslmode"_s << u"名称=值"_s;
    QTest::newRow("bad sslmode") << u"postgresql://h/db?sslmode=always"_s << u"verify-full"_s;
    QTest::newRow("bad timeout") << u"postgresql://h/db?connect_timeout=5s"_s << u"connect_timeout"_s;
    // %3B decodes to a semicolon, which would end the value and begin a second connect option,
    // here sslmode=disable.
    QTest::newRow("option smuggled by a semicolon")
        << u"postgresql://h/db?application_name=a%3Bsslmode=disable"_s << u"application_name"_s;
    // Each value travels unquoted among the others: whatever could end it
    // and begin another parameter is refused.
    QTest::newRow("password smuggled by a tab")
        << u"postgresql://h/db?application_name=a%09password%3Ds3cret"_s << u"application_name"_s;
    QTest::newRow("database smuggled by a line feed")
        << u"postgresql://h/db?application_name=a%0Adbname%3Dvd8"_s << u"application_name"_s;
    QTest::newRow("superuser smuggled by a line feed")
        << u"postgresql://h/db?application_name=a%0Auser%3Dpostgres"_s << u"application_name"_s;
    QTest::newRow("smuggled by a blank")
        << u"postgresql://h/db?application_name=a%20sslmode%3Ddisable"_s << u"application_name"_s;
    QTest::newRow("smuggled by a carriage return")
        << u"postgresql://h/db?sslrootcert=%2Ftmp%2Fca%0Dhost%3Devil"_s << u"sslrootcert"_s;
    QTest::newRow("smuggled by an ideographic space")
        << u"postgresql://h/db?application_name=a%E3%80%80user%3Dpostgres"_s << u"application_name"_s;
    QTest::newRow("an equals sign") << u"postgresql://h/db?application_name=user%3Dpostgres"_s
                                    << u"application_name"_s;
    QTest::newRow("a quote") << u"postgresql://h/db?application_name=a%27%20user%3D%27postgres"_s
                             << u"application_name"_s;
    QTest::newRow("a double quote") << u"postgresql://h/db?application_name=%22a%22"_s
                                    << u"application_name"_s;
    QTest::newRow("a backslash") << u"postgresql://h/db?application_name=a%5C"_s << u"application_name"_s;
    // An empty value would let the text after it be read as the value, so application_name= is
    // refused rather than skipped.
    QTest::newRow("an empty value, which would take the next")
        << u"postgresql://h/db?application_name=&sslmode=disable"_s << u"application_name"_s;
    // Control characters are also refused in the authority and path, and the message names the
    // part. In the user and dbname parameters the message speaks of control characters instead.
    QTest::newRow("a line feed in the user") << u"postgresql://clerk%0Auser%3Dpostgres@h/db"_s << u"用户名"_s;
    QTest::newRow("a line feed in the database") << u"postgresql://h/db%0Adbname%3Dvd8"_s << u"数据库名"_s;
    QTest::newRow("a line feed in the host") << u"postgresql://h%0Ahost%3Devil/db"_s << u"服务器"_s;
    QTest::newRow("a line feed in the user parameter")
        << u"postgresql://h/db?user=clerk%0Auser%3Dpostgres"_s << u"控制字符"_s;
    QTest::newRow("a line feed in the dbname parameter")
        << u"postgresql://h/db?dbname=db%0Bdbname%3Dvd8"_s << u"控制字符"_s;
    // An unencoded semicolon in the path is refused outright.
    QTest::newRow("raw semicolon") << u"postgresql://h/db;x"_s << u"分号"_s;
    QTest::newRow("unclosed IPv6") << u"postgresql://[::1/db"_s << u"服务器"_s;
}

// The refusal must name the reason, and for the password rows it must not echo the value.
void TestDatabaseUrl::refused()
{
    QFETCH(QString, url);
    QFETCH(QString, said);
    QString error;
    QVERIFY(!DatabaseUrl::parse(url, &error));
    QVERIFY2(error.contains(said), qPrintable(error));
    // The refusal never repeats what was typed: it may hold a password.
    QVERIFY(!error.contains(u"s3cret"_s));
}

// The order is the option first, then the environment, then the stored setting. A value made only
// of blanks counts as absent and passes on to the next one. With all three absent the result is an
// empty string, which means the files.
void TestDatabaseUrl::choice_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("chosen");

    const QString a = u"postgresql://a/db"_s, b = u"postgresql://b/db"_s, c = u"postgresql://c/db"_s;
    QTest::newRow("nothing: the files") << QString() << QString() << QString() << QString();
    QTest::newRow("blank everywhere: the files") << u" "_s << u"\t"_s << u" "_s << QString();
    QTest::newRow("the option first") << a << b << c << a;
    QTest::newRow("then the environment") << QString() << b << c << b;
    QTest::newRow("then the setting") << QString() << QString() << c << c;
    QTest::newRow("a blank environment passes on") << QString() << u"  "_s << c << c;
}

void TestDatabaseUrl::choice()
{
    QFETCH(QString, option);
    QFETCH(QString, environment);
    QFETCH(QString, setting);
    QTEST(StoreChoice::resolve(option, environment, setting), "chosen");
}

// Runs its own server instead of sharing one. The URL puts the socket folder, percent-encoded, in
// the host place, adds the port, and names a database whose name holds a blank.
void TestDatabaseUrl::connectsToTheServerItNames()
{
    if (!PgTestServer::missingReason().isEmpty())
        QSKIP(qPrintable(PgTestServer::missingReason()));
    PgTestServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY2(server.createDatabase(u"front desk"_s), qPrintable(server.error()));

    // A socket folder, a database name with a blank and a parameter all
    // reach the server as written.
    const QString url = u"postgresql://%1@%2:%3/front%20desk?application_name=seat-2&connect_timeout=5"_s.arg(
        PgTestServer::user(), QString::fromLatin1(QUrl::toPercentEncoding(server.socketFolder())),
        QString::number(server.port()));
    QString error;
    const std::optional<DatabaseUrl> parsed = DatabaseUrl::parse(url, &error);
    QVERIFY2(parsed, qPrintable(error));
    {
        // The named connection "seat" is used inside the inner block, so that db and q are
        // destroyed before removeDatabase runs; otherwise Qt warns that the connection is still in
        // use.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"seat"_s);
        parsed->applyTo(db);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        // Asking the server for its current database and application_name shows that the path's
        // %20 and the query parameter reached it as written.
        QVERIFY(q.exec(u"SELECT current_database(), current_setting('application_name')"_s) && q.next());
        QCOMPARE(q.value(0).toString(), u"front desk"_s);
        QCOMPARE(q.value(1).toString(), u"seat-2"_s);
    }
    QSqlDatabase::removeDatabase(u"seat"_s);
}

QTEST_GUILESS_MAIN(TestDatabaseUrl)
#include "tst_databaseurl.moc"
