#include "store/JetDialect.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestJetDialect : public QObject
{
    Q_OBJECT

private slots:
    void toSqlite_data();
    void toSqlite();
    void normalizeDate_data();
    void normalizeDate();
    void parseLiteral_data();
    void parseLiteral();
    void isSingleStatement_data();
    void isSingleStatement();
};

void TestJetDialect::toSqlite_data()
{
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QString>("sqlite");

    QTest::newRow("recent list") << u"Select top 8 * From TaxValues where EID=5 order by ID desc"_s
                                 << u"Select * From TaxValues where EID=5 order by ID desc LIMIT 8"_s;
    QTest::newRow("top 1, no clause")
        << u"Select top 1 * From Enterprise"_s << u"Select * From Enterprise LIMIT 1"_s;
    QTest::newRow("case and semicolon")
        << u"select TOP 3 Name from Enterprise ;"_s << u"select Name from Enterprise LIMIT 3 ;"_s;
    QTest::newRow("distinct") << u"SELECT DISTINCT TOP 2 EID FROM TaxValues"_s
                              << u"SELECT DISTINCT EID FROM TaxValues LIMIT 2"_s;
    QTest::newRow("inside parentheses")
        << u"Select * From T where ID in (Select top 2 ID From T order by ID desc) order by ID"_s
        << u"Select * From T where ID in (Select ID From T order by ID desc LIMIT 2) order by ID"_s;
    QTest::newRow("bracketed column named top")
        << u"Select top 1 [top] From T"_s << u"Select [top] From T LIMIT 1"_s;
    QTest::newRow("word that starts with top") << u"Select topmost From T"_s << u"Select topmost From T"_s;
    QTest::newRow("top without a number") << u"Select top From T"_s << u"Select top From T"_s;
    QTest::newRow("ISO date literal") << u"Select * From T where FillDate = #2007-05-01#"_s
                                      << u"Select * From T where FillDate = '2007-05-01'"_s;
    QTest::newRow("Jet's month/day/year") << u"Select * From T where FillDate > #12/31/2006#"_s
                                          << u"Select * From T where FillDate > '2006-12-31'"_s;
    QTest::newRow("not a date stays")
        << u"Select * From T where x = #abc#"_s << u"Select * From T where x = #abc#"_s;
    QTest::newRow("quoted text untouched")
        << u"Select * From T where Name = 'Li''s #1/2/2007# select top 3'"_s
        << u"Select * From T where Name = 'Li''s #1/2/2007# select top 3'"_s;
    QTest::newRow("like untouched") << u"select * from Enterprise where TaxerNo like '%12_3%'"_s
                                    << u"select * from Enterprise where TaxerNo like '%12_3%'"_s;
    QTest::newRow("comment untouched")
        << u"Select * From T -- top 3 #1/1/2007#"_s << u"Select * From T -- top 3 #1/1/2007#"_s;
}

void TestJetDialect::toSqlite()
{
    QFETCH(QString, jet);
    QFETCH(QString, sqlite);
    QCOMPARE(JetDialect::toSqlite(jet), sqlite);
}

void TestJetDialect::normalizeDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    QTest::newRow("ISO") << u"2007-05-01"_s << u"2007-05-01"_s;
    QTest::newRow("short parts") << u"2007-5-1"_s << u"2007-05-01"_s;
    QTest::newRow("slashes") << u"2007/05/01"_s << u"2007-05-01"_s;
    QTest::newRow("yyyyMMdd") << u"20070501"_s << u"2007-05-01"_s;
    QTest::newRow("Chinese") << u"2007年5月1日"_s << u"2007-05-01"_s;
    QTest::newRow("Jet month first") << u"5/1/2007"_s << u"2007-05-01"_s;
    QTest::newRow("with time") << u" 2007-05-01 13:45:10 "_s << u"2007-05-01 13:45:10"_s;
    QTest::newRow("no such day") << u"2007-02-30"_s << QString();
    QTest::newRow("no such hour") << u"2007-02-03 25:00"_s << QString();
    QTest::newRow("text") << u"today"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestJetDialect::normalizeDate()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(JetDialect::normalizeDate(typed), stored);
}

void TestJetDialect::parseLiteral_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("record number") << u"12"_s << true << QVariant(qint64(12));
    QTest::newRow("beyond 16 bits") << u"5000000000"_s << true << QVariant(qint64(5000000000LL));
    QTest::newRow("decimal") << u"1.5"_s << true << QVariant(1.5);
    QTest::newRow("quoted text") << u"'Li''s'"_s << true << QVariant(u"Li's"_s);
    QTest::newRow("empty text") << u"''"_s << true << QVariant(QString());
    QTest::newRow("date") << u"#5/1/2007#"_s << true << QVariant(u"2007-05-01"_s);
    QTest::newRow("NULL") << u"NULL"_s << true << QVariant();
    QTest::newRow("number and more") << u"5 or 1=1"_s << false << QVariant();
    QTest::newRow("two quoted texts") << u"'a' or 'b'='b'"_s << false << QVariant();
    QTest::newRow("column name") << u"ID"_s << false << QVariant();
    QTest::newRow("empty") << QString() << false << QVariant();
}

void TestJetDialect::parseLiteral()
{
    QFETCH(QString, literal);
    QFETCH(bool, valid);
    QFETCH(QVariant, value);
    const std::optional<QVariant> parsed = JetDialect::parseLiteral(literal);
    QCOMPARE(parsed.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(parsed->isNull(), value.isNull());
    if (!value.isNull()) {
        QCOMPARE(parsed->metaType(), value.metaType());
        QCOMPARE(*parsed, value);
    }
}

void TestJetDialect::isSingleStatement_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("single");

    QTest::newRow("plain") << u"Delete From TaxValues Where ID = 3"_s << true;
    QTest::newRow("trailing semicolons and blanks") << u"Delete From TaxValues ; ;\n"_s << true;
    QTest::newRow("semicolon in a text") << u"Select * From T Where Name = 'a;b'"_s << true;
    QTest::newRow("semicolon in a comment") << u"Select 1 -- first; second"_s << true;
    QTest::newRow("two statements") << u"Delete From T; Drop Table T"_s << false;
    QTest::newRow("after a quoted semicolon") << u"Update T Set N = ';'; Delete From T"_s << false;
}

void TestJetDialect::isSingleStatement()
{
    QFETCH(QString, statement);
    QFETCH(bool, single);
    QCOMPARE(JetDialect::isSingleStatement(statement), single);
}

QTEST_APPLESS_MAIN(TestJetDialect)
#include "tst_jetdialect.moc"
