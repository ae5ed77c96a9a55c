/*
 * Tests that NameSearch::find returns, for one dealer, the stored declarations whose buyer name
 * contains a text, newest first, exactly as a plain case-sensitive substring scan of the same
 * names would. Each test function and data row starts from a fresh store in its own temporary
 * directory, and cleanup closes the database before removing the directory. storeNames writes
 * every name once for Dealer and once for OtherDealer, so each comparison also proves the dealer
 * filter. Further tests check that lines carry row id and VIN, that results follow edits, moves,
 * deletes and batch inserts, that a closed store reports failure, and that an older store is
 * upgraded and reindexed when reopened.
 */
#include "store/DBClass.h"
#include "store/NameSearch.h"
#include "tests/seats/TestBackend.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 Dealer = 1;
constexpr qint64 OtherDealer = 2;

// A payload of 29 values with the buyer's name and VIN where the lists read
// them; serial keeps payloads apart, which the store refuses to hold twice.
QString payload(const QString& name, const QString& vin, int serial)
{
    // Starts from PayloadValues empty strings; the position constants count from 1, hence the
    // minus one, and index 0 takes the serial so that two payloads with the same name still
    // differ.
    QStringList values(DBClass::PayloadValues);
    values[0] = QString::number(serial);
    values[NameSearch::BuyerPosition - 1] = name;
    values[NameSearch::VinPosition - 1] = vin;
    return values.join(u'\n');
}

QString vinOf(int serial)
{
    // Pads the serial to six digits after an 11-character prefix, giving 17 characters; serial 7
    // gives a VIN ending in 000007.
    return u"LSVAB4187E2%1"_s.arg(serial, 6, 10, QChar(u'0'));
}

// Names that a wrong escape, a wrong case fold or a wrong split would get wrong.
const QStringList names = {
    u"王小明"_s,
    u"王"_s,
    u"小王"_s,
    u"100% 汽车_贸易"_s,
    u"1000 汽车x贸易"_s,
    u"C:\\new\\path"_s,
    u"Li's \"car\""_s,
    u"zhang SAN"_s,
    u"Zhang san"_s,
    u"北京市海淀区中关村大街一号某某汽车销售服务有限公司第二分公司"_s,
    u""_s,
    u"abc_def"_s,
    u"abcxdef"_s,
};

// What the window's list finds for the same text: the names that contain
// it, newest first.
QStringList expectedNames(const QString& text)
{
    QStringList out;
    // Walks the names backwards because storeNames writes them oldest first and find answers
    // newest first; for "王" this yields 小王, 王, 王小明. An empty text is contained in every name, the
    // empty name included, so it expects all of them.
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        if (names.at(i).contains(text, Qt::CaseSensitive))
            out.append(names.at(i));
    }
    return out;
}

QStringList namesOf(const QList<NameSearch::Line>& lines)
{
    QStringList out;
    for (const NameSearch::Line& line : lines)
        out.append(line.name);
    return out;
}

} // namespace

class TestNameSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void findsAsTheListDoes_data();
    void findsAsTheListDoes();
    void linesCarryIdAndVin();
    void followsChanges();
    void failureIsReported();
    void olderStoreUpgrades();

private:
    // Stores names for Dealer, oldest first, and one copy of each for
    // OtherDealer, which no search of Dealer finds. Gives Dealer's row ids.
    QList<qint64> storeNames();

    // Holds the store's file; cleanup resets m_db first so the store is closed before its
    // directory goes.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DBClass> m_db;
};

void TestNameSearch::init()
{
    // A new directory and a fresh store per run keep rows from one test or data row out of the
    // next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QCOMPARE(TestBackend::freshStore(), QString());
    m_db = std::make_unique<DBClass>(TestBackend::location(m_dir->filePath(u"BizData.dbf"_s)));
    QVERIFY2(m_db->isConnected(), qPrintable(m_db->connectionError()));
}

void TestNameSearch::cleanup()
{
    m_db.reset();
    m_dir.reset();
}

QList<qint64> TestNameSearch::storeNames()
{
    QList<qint64> ids;
    // The serial rises by two per name, so Dealer's copy of name i carries VIN serial 2i and
    // OtherDealer's 2i+1; linesCarryIdAndVin relies on this. Any failed store returns an empty
    // list, which every caller rejects.
    int serial = 0;
    for (const QString& name : names) {
        qint64 id = 0;
        // Only Dealer's ids are collected; OtherDealer's copy passes no id pointer.
        if (m_db->addDeclaration(payload(name, vinOf(serial), serial), QDate(2024, 3, 1), Dealer, &id) !=
            DBClass::StoreOutcome::Stored)
            return {};
        ids.append(id);
        ++serial;
        if (m_db->addDeclaration(payload(name, vinOf(serial), serial), QDate(2024, 3, 1), OtherDealer,
                                 nullptr) != DBClass::StoreOutcome::Stored)
            return {};
        ++serial;
    }
    return ids;
}

void TestNameSearch::findsAsTheListDoes_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty text: every line") << QString();
    QTest::newRow("one Chinese character") << u"王"_s;
    QTest::newRow("two Chinese characters") << u"小王"_s;
    QTest::newRow("three Chinese characters") << u"王小明"_s;
    QTest::newRow("percent is no wildcard") << u"0% 汽"_s;
    QTest::newRow("percent alone") << u"%"_s;
    QTest::newRow("underscore is no wildcard") << u"车_贸"_s;
    QTest::newRow("underscore alone") << u"_"_s;
    QTest::newRow("percent after three digits") << u"100%"_s;
    QTest::newRow("underscore after three letters") << u"abc_d"_s;
    QTest::newRow("three letters") << u"def"_s;
    QTest::newRow("backslash and n") << u"\\new"_s;
    QTest::newRow("backslash alone") << u"\\"_s;
    QTest::newRow("single quote") << u"Li's"_s;
    QTest::newRow("double quotes") << u"\"car\""_s;
    QTest::newRow("letter case counts") << u"zhang"_s;
    QTest::newRow("upper case counts") << u"SAN"_s;
    QTest::newRow("two letters, one case") << u"an"_s;
    QTest::newRow("inside a long name") << u"中关村大街一号某某汽车"_s;
    QTest::newRow("end of a long name") << u"第二分公司"_s;
    // One character longer than the longest name, so no name contains it and the list must be
    // empty.
    QTest::newRow("longer than any name") << names.at(9) + u"!"_s;
    QTest::newRow("in no name") << u"李四"_s;
    // The VIN sits in the payload but not at the buyer position, so a name search must not find
    // it.
    QTest::newRow("a VIN is no name") << vinOf(0);
}

void TestNameSearch::findsAsTheListDoes()
{
    QFETCH(QString, text);
    QVERIFY(!storeNames().isEmpty());

    const std::optional<QList<NameSearch::Line>> lines = NameSearch(*m_db).find(Dealer, text);
    QVERIFY2(lines, qPrintable(m_db->GetErrInfo()));
    QCOMPARE(namesOf(*lines), expectedNames(text));
}

void TestNameSearch::linesCarryIdAndVin()
{
    const QList<qint64> ids = storeNames();
    QVERIFY(!ids.isEmpty());
    const std::optional<QList<NameSearch::Line>> lines = NameSearch(*m_db).find(Dealer, u"王"_s);
    QVERIFY(lines);
    // 小王 (the third stored), 王 (the second), 王小明 (the first).
    QCOMPARE(lines->size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Line i is the name stored at index 2 - i; for i = 0 that is 小王, stored third, whose VIN
        // serial is 2 × 2 = 4.
        const int stored = 2 - i;
        QCOMPARE(lines->at(i).id, ids.at(stored));
        QCOMPARE(lines->at(i).vin, vinOf(2 * stored));
    }
}

void TestNameSearch::followsChanges()
{
    const QList<qint64> ids = storeNames();
    QVERIFY(!ids.isEmpty());
    NameSearch search(*m_db);
    const qint64 id = ids.at(0); // 王小明
    // Replacing the payload must drop the old name from the results and show the new one with its
    // new VIN.
    QCOMPARE(m_db->modifyDeclaration(id, payload(u"赵大海"_s, vinOf(90), 90), QDate(2024, 3, 2)),
             DBClass::StoreOutcome::Stored);
    QCOMPARE(namesOf(*search.find(Dealer, u"赵大海"_s)), QStringList{u"赵大海"_s});
    QCOMPARE(search.find(Dealer, u"赵大海"_s)->at(0).vin, vinOf(90));
    QCOMPARE(namesOf(*search.find(Dealer, u"小明"_s)), QStringList());
    QCOMPARE(namesOf(*search.find(Dealer, u"王小明"_s)), QStringList());

    // Moved to another dealer, then gone.
    QCOMPARE(m_db->ExecNoQuery(u"Update TaxValues Set EID = 3 Where ID = ?"_s, {id}), QString());
    QCOMPARE(namesOf(*search.find(Dealer, u"赵大海"_s)), QStringList());
    QCOMPARE(namesOf(*search.find(3, u"赵大海"_s)), QStringList{u"赵大海"_s});
    QCOMPARE(m_db->DeleteRec(u"TaxValues"_s, u"ID"_s, QString::number(id)), QString());
    QCOMPARE(namesOf(*search.find(3, u"赵"_s)), QStringList());

    // A row that is no declaration (no line feed) is never a line.
    QCOMPARE(m_db->ExecNoQuery(u"Insert Into TaxValues (TaxValues, EID) Values ('王小明', 1)"_s), QString());
    QCOMPARE(namesOf(*search.find(Dealer, u"王小明"_s)), QStringList());

    // Many rows in one statement, as an import writes them, moved and
    // deleted in one statement too: every row's name follows.
    QList<FieldTable> rows;
    for (int serial = 70; serial < 73; ++serial) {
        FieldTable row{{u"TaxValues"_s, payload(u"钱%1"_s.arg(serial), vinOf(serial), serial)},
                       {u"FillDate"_s, u"2024-03-01"_s},
                       {u"EID"_s, QString::number(Dealer)}};
        row.appendSpare();
        rows.append(row);
    }
    QCOMPARE(m_db->insertDeclarations(rows), QString());
    // Rows from one batch still come back newest first: 钱72, 钱71, 钱70.
    QCOMPARE(namesOf(*search.find(Dealer, u"钱"_s)), (QStringList{u"钱72"_s, u"钱71"_s, u"钱70"_s}));
    QCOMPARE(search.find(Dealer, u"钱71"_s)->at(0).vin, vinOf(71));
    // The LIKE pattern matches all three batch payloads, so one statement moves them together.
    QCOMPARE(m_db->ExecNoQuery(u"Update TaxValues Set EID = 3 Where TaxValues Like ?"_s, {u"%钱7%"_s}),
             QString());
    QCOMPARE(namesOf(*search.find(Dealer, u"钱"_s)), QStringList());
    QCOMPARE(namesOf(*search.find(3, u"钱"_s)), (QStringList{u"钱72"_s, u"钱71"_s, u"钱70"_s}));
    QCOMPARE(m_db->ExecNoQuery(u"Delete From TaxValues Where EID = 3"_s), QString());
    QCOMPARE(namesOf(*search.find(3, u"钱"_s)), QStringList());
}

void TestNameSearch::failureIsReported()
{
    // With the store closed, find must return no value and leave an error text for the caller.
    m_db->CloseDB();
    QVERIFY(!NameSearch(*m_db).find(Dealer, u"王小明"_s));
    QVERIFY(!m_db->GetErrInfo().isEmpty());
}

void TestNameSearch::olderStoreUpgrades()
{
    QVERIFY(!storeNames().isEmpty());
    // The store as the version before left it: no name index, its rows
    // stored without one.
    const QStringList before =
        TestBackend::onServer()
            ? QStringList{u"DROP TRIGGER TaxValues_keep_added ON TaxValues"_s,
                          u"DROP TRIGGER TaxValues_keep_removed ON TaxValues"_s,
                          u"DROP TRIGGER TaxValues_keep_replaced ON TaxValues"_s,
                          u"DROP TABLE TaxValuesNames"_s, u"UPDATE vardeck_schema SET version = 4"_s}
            : QStringList{u"DROP TRIGGER TaxValuesNames_insert"_s, u"DROP TRIGGER TaxValuesNames_delete"_s,
                          u"DROP TRIGGER TaxValuesNames_update"_s, u"DROP TABLE TaxValuesNamesText"_s,
                          u"DROP TABLE TaxValuesNames"_s,          u"PRAGMA user_version = 6"_s};
    // These statements drop the name index and its triggers and set the schema version back, 4 on
    // the server and 6 in the file, so reopening has to rebuild the index from existing rows.
    for (const QString& sql : before)
        QCOMPARE(m_db->ExecNoQuery(sql), QString());
    QCOMPARE(m_db->ExecNoQuery(u"Delete From TaxValues Where EID = ?"_s, {OtherDealer}), QString());
    // Closes the connection so the same file is reopened and upgraded.
    m_db.reset();

    m_db = std::make_unique<DBClass>(TestBackend::location(m_dir->filePath(u"BizData.dbf"_s)));
    QVERIFY2(m_db->isConnected(), qPrintable(m_db->connectionError()));
    const QString version =
        TestBackend::onServer() ? u"Select max(version) From vardeck_schema"_s : u"PRAGMA user_version"_s;
    // Both backends must report version 7 after the upgrade.
    QCOMPARE(m_db->SelectRec(version)->value(0).toInt(), 7);
    // Samples cover the empty text, a single Chinese character, a backslash, an underscore and the
    // end of the longest name.
    for (const QString& text : {u""_s, u"王"_s, u"\\new"_s, u"汽车_贸易"_s, u"第二分公司"_s}) {
        const std::optional<QList<NameSearch::Line>> lines = NameSearch(*m_db).find(Dealer, text);
        QVERIFY(lines);
        QCOMPARE(namesOf(*lines), expectedNames(text));
    }
    // The upgraded store keeps new names in step.
    QCOMPARE(m_db->addDeclaration(payload(u"王五"_s, vinOf(99), 99), QDate(2024, 3, 1), Dealer, nullptr),
             DBClass::StoreOutcome::Stored);
    QCOMPARE(namesOf(*NameSearch(*m_db).find(Dealer, u"王五"_s)), QStringList{u"王五"_s});
}

// Q_OBJECT in a .cpp file requires including the generated moc file here.
QTEST_GUILESS_MAIN(TestNameSearch)
#include "tst_namesearch.moc"
