/*
 * Tests UnixOdbcDataSources::userDataSources against an OdbcFixture that writes the user and
 * system ODBC data source files. Only sections of the user file are expected, in file order, each
 * carrying the value of its Driver key or an empty string. The fixture is made once in
 * initTestCase and shared, so each test sets the sources it depends on. The last test opens a
 * listed source through the ODBC driver manager to show the entries are usable.
 */
#include "platform/UnixOdbcDataSources.h"
#include "tests/platform/OdbcFixture.h"

#include <QTest>

#include <sql.h>
#include <sqlext.h>

using namespace Qt::Literals::StringLiterals;

class TestUnixOdbcDataSources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsUserDataSources_data();
    void listsUserDataSources();
    void dataSourceWithoutDriver();
    void missingUserFile();
    void listedSourceConnects();

private:
    // Keeps list order, so comparisons against it check the order as well as the names.
    static QStringList names(const QList<OdbcDataSources::DataSource>& list);

    std::unique_ptr<OdbcFixture> m_odbc;
};

QStringList TestUnixOdbcDataSources::names(const QList<OdbcDataSources::DataSource>& list)
{
    QStringList out;
    for (const OdbcDataSources::DataSource& source : list)
        out.append(source.name);
    return out;
}

void TestUnixOdbcDataSources::initTestCase()
{
    m_odbc = std::make_unique<OdbcFixture>();
    QVERIFY(m_odbc->isValid());
}

void TestUnixOdbcDataSources::listsUserDataSources_data()
{
    QTest::addColumn<QStringList>("user");
    QTest::addColumn<QStringList>("system");

    QTest::newRow("none") << QStringList() << QStringList();
    QTest::newRow("two user sources")
        << QStringList{u"jdcxs_invoice21"_s, u"jdcxs_invoice30"_s} << QStringList();
    // The system names must not appear even though they sit in the same configuration, showing the
    // system file is not read.
    QTest::newRow("system sources left out")
        << QStringList{u"jdcxs_invoice30"_s} << QStringList{u"jdcxs_invoice21"_s, u"system_only"_s};
    QTest::newRow("only system sources") << QStringList() << QStringList{u"jdcxs_invoice21"_s};
    QTest::newRow("chinese name") << QStringList{u"开票数据"_s} << QStringList();
}

void TestUnixOdbcDataSources::listsUserDataSources()
{
    QFETCH(QStringList, user);
    QFETCH(QStringList, system);
    m_odbc->setUserDataSources(user);
    m_odbc->setSystemDataSources(system);

    const QList<OdbcDataSources::DataSource> list = UnixOdbcDataSources().userDataSources();
    QCOMPARE(names(list), user);
    for (const OdbcDataSources::DataSource& source : list)
        QCOMPARE(source.driver, OdbcFixture::driverName());
}

void TestUnixOdbcDataSources::dataSourceWithoutDriver()
{
    // The [ODBC Data Sources] index section is not a data source itself.
    m_odbc->setSystemDataSources({});
    // "bare" has no Driver key, so its driver is empty. "direct" is missing from the index section
    // yet still listed, so entries come from the sections themselves, not from the index.
    m_odbc->setUserFileContent("[ODBC Data Sources]\nbare=\n\n[bare]\nDatabase=/tmp/x.db\n\n"
                               "[direct]\nDriver=/usr/lib/odbc/libother.so\n");
    const QList<OdbcDataSources::DataSource> list = UnixOdbcDataSources().userDataSources();
    QCOMPARE(names(list), (QStringList{u"bare"_s, u"direct"_s}));
    QCOMPARE(list.at(0).driver, QString());
    QCOMPARE(list.at(1).driver, u"/usr/lib/odbc/libother.so"_s);
}

void TestUnixOdbcDataSources::missingUserFile()
{
    // A system source is present so the empty result shows there is no fallback to the system file
    // when the user file is gone.
    m_odbc->setSystemDataSources({u"jdcxs_invoice21"_s});
    QVERIFY(QFile::remove(m_odbc->userFile()));
    QVERIFY(UnixOdbcDataSources().userDataSources().isEmpty());
}

void TestUnixOdbcDataSources::listedSourceConnects()
{
    // The fixture's sources are real ones: the SQLite driver opens them.
    if (!QFile::exists(OdbcFixture::driverLibrary()))
        QSKIP("The SQLite ODBC driver (libsqliteodbc) is not installed");
    m_odbc->setUserDataSources({u"jdcxs_invoice21"_s});
    QCOMPARE(names(UnixOdbcDataSources().userDataSources()), QStringList{u"jdcxs_invoice21"_s});

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    QVERIFY(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
    // The ODBC version must be set on the environment before a connection handle is allocated from
    // it, or the driver manager refuses the allocation.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    QVERIFY(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)));
    SQLCHAR connect[] = "DSN=jdcxs_invoice21;";
    // SQL_NTS marks the connection string as nul-terminated, and SQL_DRIVER_NOPROMPT with no
    // window handle means no dialog is ever shown.
    const SQLRETURN rc =
        SQLDriverConnect(dbc, nullptr, connect, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    const bool connected = SQL_SUCCEEDED(rc);
    if (connected)
        SQLDisconnect(dbc);
    // Both handles are freed, connection before environment, before the verdict, so a failed
    // connect still releases them.
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    QVERIFY(connected);
}

QTEST_GUILESS_MAIN(TestUnixOdbcDataSources)
#include "tst_unixodbcdatasources.moc"
