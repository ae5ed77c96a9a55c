#include "store/EDBClass.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/seats/TestBackend.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

class TestEDBClass : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void duplicateNames_data();
    void duplicateNames();
    void textsAreStoredAsTyped();
    void modifyIniData();
    void modifyOfAMissingDealerChangesNothing();
    void databaseErrorsAreSilent();
    void deleteRecByKey();
    void insertRecHasNoSpareColumn();

private:
    StoreLocation file() const { return TestBackend::location(m_dir->filePath(u"Enterprise.dbf"_s)); }
    static bool add(EDBClass& db, const QString& name, qint64* id = nullptr)
    {
        return db.SetIniData(name, u"地址"_s, u"08886666"_s, u"123456789012345"_s, u"123456789"_s, u"银行"_s,
                             u"6222"_s, u"T1"_s, u"R1"_s, id);
    }
    static int dealers(EDBClass& db)
    {
        const auto rs = db.SelectRec(u"Select count(*) From Enterprise"_s);
        return rs ? rs->value(0).toInt() : -1;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    MockUserPrompt m_prompt;
};

void TestEDBClass::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QCOMPARE(TestBackend::freshStore(), QString());
    m_prompt.clear();
}

void TestEDBClass::cleanup()
{
    m_dir.reset();
}

void TestEDBClass::duplicateNames_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("added");
    QTest::addColumn<bool>("refused");

    QTest::newRow("same name") << u"Li's Motors"_s << u"Li's Motors"_s << true;
    QTest::newRow("spaces around the new name") << u"Li's Motors"_s << u"  Li's Motors  "_s << true;
    QTest::newRow("other letter case") << u"Li's Motors"_s << u"LI'S MOTORS"_s << true;
    QTest::newRow("Chinese name") << u"华丰汽车销售有限公司"_s << u" 华丰汽车销售有限公司"_s << true;
    // Stored names are compared untrimmed.
    QTest::newRow("stored name begins with a space") << u" 华丰汽车"_s << u"华丰汽车"_s << false;
    QTest::newRow("a longer name") << u"Li's Motors"_s << u"Li's Motors 2"_s << false;
    QTest::newRow("a pattern is no wildcard") << u"Li's Motors"_s << u"Li%"_s << false;
}

void TestEDBClass::duplicateNames()
{
    QFETCH(QString, stored);
    QFETCH(QString, added);
    QFETCH(bool, refused);

    EDBClass db(file(), &m_prompt);
    qint64 first = 0;
    QVERIFY(add(db, stored, &first));
    QCOMPARE(first, qint64(1));
    QCOMPARE(db.lastIniOutcome(), EDBClass::IniOutcome::Done);
    QVERIFY(m_prompt.shown.isEmpty());

    qint64 second = -1;
    QCOMPARE(add(db, added, &second), !refused);
    QCOMPARE(dealers(db), refused ? 1 : 2);
    if (refused) {
        QCOMPARE(db.lastIniOutcome(), EDBClass::IniOutcome::Duplicate);
        QCOMPARE(second, qint64(-1));
        QCOMPARE(m_prompt.shown.size(), 1);
        QCOMPARE(m_prompt.shown[0].icon, UserPrompt::Icon::Warning);
        QCOMPARE(m_prompt.shown[0].text, u"该企业已存在！"_s);
        QCOMPARE(m_prompt.shown[0].title, u"系统提示"_s);
    } else {
        QCOMPARE(second, qint64(2));
        QVERIFY(m_prompt.shown.isEmpty());
        // The new name is stored as typed, spaces and all.
        const auto rs = db.SelectRec(u"Select Name From Enterprise Where ID = 2"_s);
        QCOMPARE(rs->value(0).toString(), added);
    }
    // The check is the same when the name of another dealer is given to the first.
    if (!refused) {
        QVERIFY(!db.ModifyIniData(added, u"a"_s, u"1"_s, u"123456789012345"_s, u"123456789"_s, u"b"_s, u"c"_s,
                                  u"d"_s, u"e"_s, first));
        QCOMPARE(db.lastIniOutcome(), EDBClass::IniOutcome::Duplicate);
    }
}

void TestEDBClass::textsAreStoredAsTyped()
{
    EDBClass db(file(), &m_prompt);
    const QStringList typed{u"O'Neil Motors"_s,
                            u"  x'); DROP TABLE Enterprise; --  "_s,
                            u"0888"_s,
                            u"123456789012345"_s,
                            u"000000009"_s,
                            u"Bank 'of' China"_s,
                            u"62'22"_s,
                            u"%_"_s,
                            u"''"_s};
    QVERIFY(db.SetIniData(typed[0], typed[1], typed[2], typed[3], typed[4], typed[5], typed[6], typed[7],
                          typed[8]));
    const auto rs = db.SelectRec(u"Select * From Enterprise"_s);
    QVERIFY(rs);
    QCOMPARE(rs->recordCount(), 1);
    const QStringList columns{u"Name"_s,     u"Address"_s, u"Telephone"_s, u"TaxerNo"_s, u"DirectorNo"_s,
                              u"bankName"_s, u"bankNo"_s,  u"TradeNo"_s,   u"RegistNo"_s};
    for (int i = 0; i < columns.size(); ++i)
        QCOMPARE(rs->value(columns[i]).toString(), typed[i]);

    // The apostrophe name is found again by the duplicate check.
    QVERIFY(!add(db, u"o'neil motors"_s));
    QCOMPARE(m_prompt.lastText(), u"该企业已存在！"_s);
}

void TestEDBClass::modifyIniData()
{
    EDBClass db(file(), &m_prompt);
    qint64 a = 0, b = 0;
    QVERIFY(add(db, u"Alpha"_s, &a));
    QVERIFY(add(db, u"Beta"_s, &b));

    // Its own name (in any case) is allowed: its own row is left out.
    QVERIFY(db.ModifyIniData(u"ALPHA"_s, u"新地址"_s, u"1"_s, u"123456789012345"_s, u"123456789"_s, u"b"_s,
                             u"c"_s, u"d"_s, u"e"_s, a));
    QCOMPARE(db.lastIniOutcome(), EDBClass::IniOutcome::Done);
    auto rs = db.SelectRec(u"Select * From Enterprise Where ID = ?"_s, {a});
    QCOMPARE(rs->value(u"Name"_s).toString(), u"ALPHA"_s);
    QCOMPARE(rs->value(u"Address"_s).toString(), u"新地址"_s);

    QVERIFY(!db.ModifyIniData(u" beta "_s, u"x"_s, u"1"_s, u"123456789012345"_s, u"123456789"_s, u"b"_s,
                              u"c"_s, u"d"_s, u"e"_s, a));
    QCOMPARE(db.lastIniOutcome(), EDBClass::IniOutcome::Duplicate);
    QCOMPARE(m_prompt.lastText(), u"该企业已存在！"_s);
    rs = db.SelectRec(u"Select * From Enterprise Where ID = ?"_s, {a});
    QCOMPARE(rs->value(u"Address"_s).toString(), u"新地址"_s);

    // Keys beyond 16 bits.
    QCOMPARE(db.ExecNoQuery(u"Insert Into Enterprise (ID, Name) Values (40000, 'Gamma')"_s), QString());
    QVERIFY(db.ModifyIniData(u"Gamma"_s, u"far"_s, u"1"_s, u"123456789012345"_s, u"123456789"_s, u"b"_s,
                             u"c"_s, u"d"_s, u"e"_s, 40000));
    QCOMPARE(db.lastIniOutcome(), EDBClass::IniOutcome::Done);
    QCOMPARE(db.SelectRec(u"Select Address From Enterprise Where ID = 40000"_s)->value(0).toString(),
             u"far"_s);
}

void TestEDBClass::modifyOfAMissingDealerChangesNothing()
{
    EDBClass db(file(), &m_prompt);
    QVERIFY(add(db, u"Alpha"_s));
    // The update runs, yet no row has the key.
    QVERIFY(db.ModifyIniData(u"Other"_s, u"x"_s, u"1"_s, u"123456789012345"_s, u"123456789"_s, u"b"_s, u"c"_s,
                             u"d"_s, u"e"_s, 77));
    QCOMPARE(db.lastIniOutcome(), EDBClass::IniOutcome::NoSuchRow);
    QCOMPARE(db.SelectRec(u"Select Name From Enterprise"_s)->value(0).toString(), u"Alpha"_s);
    QVERIFY(m_prompt.shown.isEmpty());
}

void TestEDBClass::databaseErrorsAreSilent()
{
    EDBClass db(file(), &m_prompt);
    QVERIFY(add(db, u"Alpha"_s));
    db.CloseDB();
    QVERIFY(!add(db, u"Beta"_s));
    QCOMPARE(db.lastIniOutcome(), EDBClass::IniOutcome::Failed);
    QVERIFY(!db.GetErrInfo().isEmpty());
    QVERIFY(!db.ModifyIniData(u"Beta"_s, u"x"_s, u"1"_s, u"1"_s, u"1"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, 1));
    QCOMPARE(db.lastIniOutcome(), EDBClass::IniOutcome::Failed);
    QVERIFY(!db.DeleteRec(u"Enterprise"_s, u"ID"_s, 1).isEmpty());
    QVERIFY(m_prompt.shown.isEmpty());

    // A file whose table lost a column: the insert fails inside the
    // transaction, which is rolled back, and the file stays usable.
    EDBClass broken(m_dir->filePath(u"Broken.dbf"_s), &m_prompt);
    QCOMPARE(broken.ExecNoQuery(u"Alter Table Enterprise Drop Column RegistNo"_s), QString());
    QVERIFY(!add(broken, u"Alpha"_s));
    QCOMPARE(broken.lastIniOutcome(), EDBClass::IniOutcome::Failed);
    QCOMPARE(broken.GetErrInfo(), u"table Enterprise has no column named RegistNo"_s);
    QCOMPARE(broken.ExecNoQuery(u"Insert Into Enterprise (Name) Values ('after')"_s), QString());
    QCOMPARE(dealers(broken), 1);
}

void TestEDBClass::deleteRecByKey()
{
    EDBClass db(file(), &m_prompt);
    qint64 a = 0, b = 0;
    QVERIFY(add(db, u"Alpha"_s, &a));
    QVERIFY(add(db, u"Beta"_s, &b));
    QCOMPARE(db.DeleteRec(u"Enterprise"_s, u"ID"_s, a), QString());
    QCOMPARE(dealers(db), 1);
    QCOMPARE(db.SelectRec(u"Select top 1 * From Enterprise order by ID desc"_s)->value(u"ID"_s).toLongLong(),
             b);
    // A deleted key is not given again.
    QCOMPARE(db.DeleteRec(u"Enterprise"_s, u"ID"_s, b), QString());
    qint64 c = 0;
    QVERIFY(add(db, u"Gamma"_s, &c));
    QCOMPARE(c, qint64(3));
}

void TestEDBClass::insertRecHasNoSpareColumn()
{
    EDBClass db(file());
    QCOMPARE(db.InsertRec(u"Enterprise"_s, FieldTable{{u"Name"_s, u"A"_s}, {u"RegistNo"_s, u"R"_s}}),
             QString());
    const auto rs = db.SelectRec(u"Select * From Enterprise"_s);
    QCOMPARE(rs->value(u"RegistNo"_s).toString(), u"R"_s);
    // Without a prompt the refusal is only the outcome.
    QVERIFY(!add(db, u"a"_s));
    QCOMPARE(db.lastIniOutcome(), EDBClass::IniOutcome::Duplicate);
}

QTEST_GUILESS_MAIN(TestEDBClass)
#include "tst_edbclass.moc"
