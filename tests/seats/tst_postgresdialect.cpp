/*
 * Checks JetDialect::toPostgres in two ways. The text cases compare its output with the expected
 * PostgreSQL text and need no server. The row cases run the converted statement on a test server
 * and compare the first column of each returned row. initTestCase starts that server only when
 * PgTestServer reports nothing missing, builds the store's tables with PostgresSchema::prepare and
 * inserts three enterprises and four tax rows, and the row cases rely on the keys those rows get.
 * A null m_server is how sameRowsAsJet knows to skip.
 */
#include "store/DatabaseUrl.h"
#include "store/JetDialect.h"
#include "store/PostgresSchema.h"
#include "tests/seats/PgTestServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// The callers' Jet statements on a PostgreSQL server: first as text, then
// run against a server with the store's tables, where they must find the
// rows Jet would.
class TestPostgresDialect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void toPostgres_data();
    void toPostgres();
    void sameRowsAsJet_data();
    void sameRowsAsJet();

private:
    std::unique_ptr<PgTestServer> m_server;
    QSqlDatabase m_db;
};

void TestPostgresDialect::initTestCase()
{
    // A non-empty reason means no server can run here; returning early leaves m_server null, which
    // sameRowsAsJet reads as the signal to skip.
    if (!PgTestServer::missingReason().isEmpty())
        return; // the text cases run without a server
    m_server = std::make_unique<PgTestServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QVERIFY2(m_server->createDatabase(u"dialect"_s), qPrintable(m_server->error()));
    QString error;
    const std::optional<DatabaseUrl> url = DatabaseUrl::parse(m_server->url(u"dialect"_s), &error);
    QVERIFY2(url, qPrintable(error));
    // The connection is registered under the name "dialect", and cleanupTestCase must remove it by
    // that same name.
    m_db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"dialect"_s);
    url->applyTo(m_db);
    QVERIFY2(m_db.open(), qPrintable(m_db.lastError().text()));
    error = PostgresSchema::prepare(m_db);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QSqlQuery q(m_db);
    // The names hold a doubled quote (SQL's way of writing one quote), a non-ASCII name and one
    // literal backslash. These rows must go in first, because the EID values 1 and 2 below refer
    // to them.
    QVERIFY(q.exec(u"INSERT INTO Enterprise (Name, TaxerNo) VALUES "
                   "('Li''s Motors', '110108123456789'), ('甲汽车', '4401'), ('back\\slash', '9')"_s));
    // Rows 1 and 2 differ only in letter case, and row 4 holds a literal percent sign. The row
    // cases expect the server to give these four rows the IDs 1 to 4 in this order.
    QVERIFY2(q.exec(u"INSERT INTO TaxValues (TaxValues, FillDate, EID) VALUES "
                    "('VIN LSVAB2180E2100001', '2007-05-01', 1), ('vin lsvab2180e2100002', '2007-05-02', 1), "
                    "('VIN LSVAB2180E2100003', '2007-06-01', 2), ('100% cash', '2007-06-02', 2)"_s),
             qPrintable(q.lastError().text()));
}

void TestPostgresDialect::cleanupTestCase()
{
    if (m_db.isValid())
        m_db.close();
    // Dropping the last handle before removeDatabase keeps Qt from warning that the connection is
    // still in use.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"dialect"_s);
    // The server goes only after its connection has been removed.
    m_server.reset();
}

void TestPostgresDialect::toPostgres_data()
{
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QString>("postgres");

    // Jet's TOP n moves to the end as LIMIT n.
    QTest::newRow("recent list") << u"Select top 8 * From TaxValues where EID=5 order by ID desc"_s
                                 << u"Select * From TaxValues where EID=5 order by ID desc LIMIT 8"_s;
    // The LIMIT closes the subquery that held the TOP, inside its parenthesis, not the whole
    // statement.
    QTest::newRow("top inside parentheses")
        << u"Select * From T where ID in (Select top 2 ID From T order by ID desc)"_s
        << u"Select * From T where ID in (Select ID From T order by ID desc LIMIT 2)"_s;
    QTest::newRow("ISO date") << u"Select * From T where FillDate = #2007-05-01#"_s
                              << u"Select * From T where FillDate = DATE '2007-05-01'"_s;
    // The #...# form is read month first, and the missing seconds are written as :00.
    QTest::newRow("Jet's month/day/year with a time")
        << u"Select * From T where x > #12/31/2006 08:30#"_s
        << u"Select * From T where x > TIMESTAMP '2006-12-31 08:30:00'"_s;
    // Text between # signs that is no date passes through unchanged.
    QTest::newRow("not a date stays")
        << u"Select * From T where x = #abc#"_s << u"Select * From T where x = #abc#"_s;
    // LIKE becomes ILIKE, and ESCAPE '' is appended so that a backslash in the pattern matches
    // itself. The _ wildcard is kept.
    QTest::newRow("like ignores case, backslash plain")
        << u"select * from Enterprise where TaxerNo like '%12_3%'"_s
        << u"select * from Enterprise where TaxerNo ILIKE '%12_3%' ESCAPE ''"_s;
    QTest::newRow("not like, placeholder")
        << u"Select * From T where a NOT LIKE ?"_s << u"Select * From T where a NOT ILIKE ? ESCAPE ''"_s;
    // When the statement names an escape of its own, no ESCAPE '' is added.
    QTest::newRow("the statement's own escape kept") << u"Select * From T where a like '%!%%' escape '!'"_s
                                                     << u"Select * From T where a ILIKE '%!%%' escape '!'"_s;
    // When the right side is neither a quoted pattern nor a placeholder, no ESCAPE is added.
    QTest::newRow("like on an expression left alone")
        << u"Select * From T where a like b"_s << u"Select * From T where a ILIKE b"_s;
    // Bracketed names become double-quoted lower-case names, with spaces kept, so they match the
    // lower-case names PostgreSQL folds unquoted names to.
    QTest::newRow("bracketed mixed-case names")
        << u"Select [TaxValues], [Fill Date] From [TaxValues]"_s
        << u"Select \"taxvalues\", \"fill date\" From \"taxvalues\""_s;
    QTest::newRow("quoted mixed-case name") << u"Select \"EID\" From T"_s << u"Select \"eid\" From T"_s;
    // Single-quoted text stays as written even when it holds brackets, a date, like or top.
    QTest::newRow("quoted text untouched")
        << u"Select * From T where Name = 'Li''s [X] #1/2/2007# like top 3'"_s
        << u"Select * From T where Name = 'Li''s [X] #1/2/2007# like top 3'"_s;
    // A -- comment is left alone to the end of the line.
    QTest::newRow("comment untouched")
        << u"Select * From T -- like [X] #1/1/2007#"_s << u"Select * From T -- like [X] #1/1/2007#"_s;
    // Only the whole word like is rewritten.
    QTest::newRow("word containing like") << u"Select likeness From T"_s << u"Select likeness From T"_s;
}

void TestPostgresDialect::toPostgres()
{
    QFETCH(QString, jet);
    // QTEST compares the result with the current row's "postgres" column.
    QTEST(JetDialect::toPostgres(jet), "postgres");
}

void TestPostgresDialect::sameRowsAsJet_data()
{
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QStringList>("rows"); // the first column of each row, in order

    // IDs 4 and 3 assume the four TaxValues rows got the keys 1 to 4 in insert order.
    QTest::newRow("top with order") << u"Select top 2 ID From TaxValues order by ID desc"_s
                                    << QStringList{u"4"_s, u"3"_s};
    // #5/2/2007# is month and then day, so it picks 2007-05-02, which is row 2 under EID 1.
    QTest::newRow("mixed-case names, unquoted and bracketed")
        << u"Select [ID] From [TaxValues] Where [EID] = 1 And fillDATE = #5/2/2007#"_s << QStringList{u"2"_s};
    QTest::newRow("date range") << u"Select ID From TaxValues Where FillDate >= #2007-06-01# order by ID"_s
                                << QStringList{u"3"_s, u"4"_s};
    // Row 1 is upper case and row 2 lower case, and row 3 matches under the other enterprise. Row
    // 4 has no VIN, so it is left out.
    QTest::newRow("like ignores ASCII case")
        << u"Select ID From TaxValues Where TaxValues like '%LSVAB2180E210000%' order by ID"_s
        << QStringList{u"1"_s, u"2"_s, u"3"_s};
    // The % matches whatever follows 100, and only row 4 starts with it.
    QTest::newRow("percent sign matched by a wildcard only")
        << u"Select ID From TaxValues Where TaxValues like '100%'"_s << QStringList{u"4"_s};
    // The C++ source doubles the backslash, so the pattern holds one backslash, and it must match
    // the stored one literally.
    QTest::newRow("backslash is no escape")
        << u"Select Name From Enterprise Where Name like 'back\\s%'"_s << QStringList{u"back\\slash"_s};
    // A plain = with the name in capitals still finds enterprise 1, which relies on the Name
    // column comparing without case.
    QTest::newRow("dealer name compares without case")
        << u"Select ID From Enterprise where Name='LI''S MOTORS'"_s << QStringList{u"1"_s};
    QTest::newRow("Chinese name, exact")
        << u"Select ID From Enterprise where Name='甲汽车'"_s << QStringList{u"2"_s};
    // The name matches only ID 1, so excluding that ID must leave nothing.
    QTest::newRow("other dealer excluded")
        << u"Select * from Enterprise where Name='li''s motors' and ID<>1"_s << QStringList();
}

void TestPostgresDialect::sameRowsAsJet()
{
    // m_server is null when initTestCase found no server to start.
    if (!m_server)
        QSKIP(qPrintable(PgTestServer::missingReason()));
    QFETCH(QString, jet);
    QSqlQuery q(m_db);
    // On failure the server's own error text is shown.
    QVERIFY2(q.exec(JetDialect::toPostgres(jet)), qPrintable(q.lastError().text()));
    QStringList rows;
    // Only column 0 is read, as the "rows" column of the data expects.
    while (q.next())
        rows.append(q.value(0).toString());
    QTEST(rows, "rows");
}

QTEST_GUILESS_MAIN(TestPostgresDialect)
#include "tst_postgresdialect.moc"
