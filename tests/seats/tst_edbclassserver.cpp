/*
 * Tests the dealers' store against a live PostgreSQL server. It checks adding, changing and
 * deleting dealers, Jet-style statements, failed statements, a closed store, an unreachable
 * server, and several threads adding the same names at once. One server is started for the whole
 * test case, and init gives each test a fresh database URL. The helpers wrap the two calls most
 * tests repeat: reading back the Name column of a query, and adding a dealer whose only varying
 * field is its name.
 */
#include "store/ComboList.h"
#include "store/DatabaseUrl.h"
#include "store/EDBClass.h"
#include "store/ServerConnection.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/seats/PgTestServer.h"

#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Records each added text in order and the last index set, ignoring the ids, so a test can read
// back what SetComboTextAndID put into a combo.
class ListOfNames : public ComboList
{
public:
    void clear() override { items.clear(); }
    void addItem(const QString& text, qint64) override { items.append(text); }
    int count() const override { return int(items.size()); }
    void setCurrentIndex(int index) override { current = index; }
    QStringList items;
    int current = -1;
};

// Runs the query through SelectRec and returns the Name of each row. If the query fails, it
// returns a single "error: " entry carrying GetErrInfo, so a QCOMPARE shows the server's reason
// instead of an empty list.
QStringList names(EDBClass& store, const QString& query)
{
    const std::optional<RecordSet> rs = store.SelectRec(query);
    if (!rs)
        return {u"error: "_s + store.GetErrInfo()};
    QStringList out;
    // The RecordSet is copied out of the const optional because moveNext changes its position.
    for (RecordSet r = *rs; !r.atEnd(); r.moveNext())
        out.append(r.value(u"Name"_s).toString());
    return out;
}

// Only the name and the optional key output vary; every other field is fixed, so a rejected add
// can only be down to the name.
bool add(EDBClass& store, const QString& name, qint64* id = nullptr)
{
    return store.SetIniData(name, u"地址"_s, u"020"_s, u"110108123456789"_s, u"111010800"_s, u"工行"_s,
                            u"1"_s, u"5261"_s, u"110"_s, id);
}

} // namespace

// The dealers' store on a PostgreSQL server: the operations the windows and
// the CLI use, with the meaning they have on the files, and seats that add
// the same dealer at once storing it once.
class TestEdbClassServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void addAndChangeDealers();
    void jetStatementsFindTheRows();
    void unknownColumnChangesNothing();
    void closedStoreAnswersWithItsError();
    void seatsAddingOneNameStoreItOnce();
    void serverNotThere();

private:
    std::unique_ptr<PgTestServer> m_server;
    QString m_url;
    int m_databases = 0;
};

void TestEdbClassServer::initTestCase()
{
    VARDECK_START_TEST_SERVER(m_server);
}

void TestEdbClassServer::cleanupTestCase()
{
    m_server.reset();
}

void TestEdbClassServer::init()
{
    // A database of its own for each test.
    const QString name = u"dealers%1"_s.arg(++m_databases);
    // The counter makes the names dealers1, dealers2 and so on, because createDatabase refuses a
    // name that already exists on the server.
    QVERIFY2(m_server->createDatabase(name), qPrintable(m_server->error()));
    m_url = m_server->url(name);
}

void TestEdbClassServer::addAndChangeDealers()
{
    MockUserPrompt prompt;
    QString error;
    // The prompt is handed to the store so the test can read the message shown for a duplicate
    // name.
    EDBClass store(*DatabaseUrl::parse(m_url, &error), &prompt);
    QVERIFY2(store.isConnected(), qPrintable(store.connectionError()));

    qint64 first = 0, second = 0;
    QVERIFY(add(store, u"Li's Motors"_s, &first));
    QVERIFY(add(store, u"甲汽车"_s, &second));
    // Keys come back increasing in insert order.
    QVERIFY(first > 0 && second > first);
    // The trimmed name, in other letters' case, is the same dealer.
    QVERIFY(!add(store, u"  LI'S MOTORS "_s));
    QCOMPARE(store.lastIniOutcome(), EDBClass::IniOutcome::Duplicate);
    QCOMPARE(prompt.lastText(), EDBClass::duplicateNameText());
    // A stored name beginning with a blank is not the same as one without.
    QVERIFY(add(store, u" 乙汽车"_s));
    QVERIFY(add(store, u"乙汽车"_s));

    QVERIFY(store.ModifyIniData(u"甲汽车"_s, u"新地址"_s, u"021"_s, u"110108123456789"_s, u"111010800"_s,
                                u"建行"_s, u"2"_s, u"5261"_s, u"110"_s, second));
    QCOMPARE(store.lastIniOutcome(), EDBClass::IniOutcome::Done);
    // Renaming the row held in second to a case-folded form of the first dealer's name is refused,
    // and the row keeps its values.
    QVERIFY(!store.ModifyIniData(u"li's motors"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s,
                                 second));
    QCOMPARE(store.lastIniOutcome(), EDBClass::IniOutcome::Duplicate);
    // No row has key 9999, yet the call returns true. Only lastIniOutcome, NoSuchRow here, tells
    // the caller that nothing was changed.
    QVERIFY(store.ModifyIniData(u"丙"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, 9999));
    QCOMPARE(store.lastIniOutcome(), EDBClass::IniOutcome::NoSuchRow);

    const std::optional<RecordSet> row =
        store.SelectRec(u"Select * From Enterprise where ID=%1"_s.arg(second));
    QVERIFY(row && !row->atEnd());
    QCOMPARE(row->value(u"Address"_s).toString(), u"新地址"_s);
    QCOMPARE(row->value(u"bankName"_s).toString(), u"建行"_s);

    // An empty QString means success; a failure returns the error text.
    QCOMPARE(store.DeleteRec(u"Enterprise"_s, u"ID"_s, first), QString());
    // Ordered by ID, the rows are the three left after the first dealer was deleted, in insert
    // order.
    QCOMPARE(names(store, u"Select * From Enterprise order by ID"_s),
             (QStringList{u"甲汽车"_s, u" 乙汽车"_s, u"乙汽车"_s}));
    // A deleted dealer's key is not given again.
    qint64 next = 0;
    QVERIFY(add(store, u"丁"_s, &next));
    QVERIFY(next > first && next != first);
}

void TestEdbClassServer::jetStatementsFindTheRows()
{
    QString error;
    EDBClass store(*DatabaseUrl::parse(m_url, &error));
    ListOfNames list;
    // On an empty table the combo stays empty and keeps current index -1.
    store.SetComboTextAndID(u"Enterprise"_s, u"Name"_s, u"ID"_s, list);
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.current, -1);

    QVERIFY(add(store, u"Li's Motors"_s));
    QVERIFY(store.SetIniData(u"甲汽车"_s, u""_s, u""_s, u"440101999"_s, u""_s, u""_s, u""_s, u""_s, u""_s));

    // "top 1" is Jet syntax; on the server it has to select the single newest row by ID.
    QCOMPARE(names(store, u"Select top 1 * From Enterprise order by ID desc"_s), QStringList{u"甲汽车"_s});
    // The LIKE pattern uses '%' wildcards, so only 甲汽车's tax number 440101999 matches.
    QCOMPARE(names(store, u"select * from Enterprise where TaxerNo like '%0101%'"_s),
             QStringList{u"甲汽车"_s});
    // A doubled single quote inside the literal stands for one quote in the name.
    QCOMPARE(names(store, u"Select * from Enterprise where Name='Li''s Motors'"_s),
             QStringList{u"Li's Motors"_s});
    // Bracketed identifiers are Jet quoting and must still find the row with key 1.
    QCOMPARE(names(store, u"Select [Name] From [Enterprise] where [ID] = 1"_s),
             QStringList{u"Li's Motors"_s});

    FieldTable fields;
    fields.append(u"Name"_s, u"O'Neil"_s);
    fields.append(u"TaxerNo"_s, QString());
    qint64 key = -1;
    // The table and key names are given in lower case, and key receives the new row's ID.
    QCOMPARE(store.InsertRecRID(u"enterprise"_s, fields, u"id"_s, key), QString());
    QCOMPARE(names(store, u"Select * From Enterprise Where id = %1"_s.arg(key)), QStringList{u"O'Neil"_s});

    store.SetComboTextAndID(u"Enterprise"_s, u"Name"_s, u"ID"_s, list);
    // Three rows exist by now, and the first item is selected.
    QCOMPARE(list.items.size(), 3);
    QCOMPARE(list.current, 0);
}

void TestEdbClassServer::unknownColumnChangesNothing()
{
    QString error;
    EDBClass store(*DatabaseUrl::parse(m_url, &error));
    QVERIFY(add(store, u"甲汽车"_s));
    FieldTable fields;
    fields.append(u"Name"_s, u"乙"_s);
    fields.append(u"Colour"_s, u"red"_s);
    // -7 is a sentinel: a failed insert must leave the key output unwritten.
    qint64 key = -7;
    QVERIFY(!store.InsertRecRID(u"Enterprise"_s, fields, u"ID"_s, key).isEmpty());
    QCOMPARE(key, -7);
    // The update fails on the same unknown column, and the error text names it.
    QVERIFY(!store.UpdateRec(u"Enterprise"_s, fields, u"ID"_s, u"1"_s).isEmpty());
    QVERIFY(store.GetErrInfo().contains(u"Colour"_s));
    // Neither the failed insert nor the failed update changed the table.
    QCOMPARE(names(store, u"Select * From Enterprise"_s), QStringList{u"甲汽车"_s});
    // A failed statement leaves the connection usable.
    QVERIFY(add(store, u"丙"_s));
}

void TestEdbClassServer::closedStoreAnswersWithItsError()
{
    QString error;
    EDBClass store(*DatabaseUrl::parse(m_url, &error));
    QVERIFY(store.isConnected());
    // After CloseDB, queries return no RecordSet and set an error. An add is reported as Failed,
    // not as Duplicate.
    store.CloseDB();
    QVERIFY(!store.SelectRec(u"Select * From Enterprise"_s));
    QVERIFY(!store.GetErrInfo().isEmpty());
    QVERIFY(!add(store, u"甲"_s));
    QCOMPARE(store.lastIniOutcome(), EDBClass::IniOutcome::Failed);
}

void TestEdbClassServer::seatsAddingOneNameStoreItOnce()
{
    // Four threads, each with its own connection, add the same 15 names. Odd seats use upper case,
    // so every name is attempted four times in two spellings. Exactly 15 adds may succeed, and
    // every other attempt must end as Duplicate.
    constexpr int Seats = 4;
    constexpr int Names = 15;
    std::atomic<int> added{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> seats;
    const QString url = m_url;
    for (int s = 0; s < Seats; ++s) {
        // The counters and url are shared by reference and s is captured by value. Any outcome
        // other than Duplicate counts as a failure.
        seats.emplace_back([&, s] {
            QString error;
            EDBClass store(*DatabaseUrl::parse(url, &error));
            if (!store.isConnected()) {
                ++failed;
                return;
            }
            for (int n = 0; n < Names; ++n) {
                // Every seat adds every name, in another letter case each.
                const QString name = (s % 2 ? u"DEALER %1"_s : u"dealer %1"_s).arg(n);
                if (add(store, name))
                    ++added;
                else if (store.lastIniOutcome() != EDBClass::IniOutcome::Duplicate)
                    ++failed;
            }
        });
    }
    // All threads are joined before the counters are read.
    for (std::thread& t : seats)
        t.join();
    QCOMPARE(failed.load(), 0);
    QCOMPARE(added.load(), Names);
    QString error;
    EDBClass store(*DatabaseUrl::parse(m_url, &error));
    // A fresh connection counts the rows actually stored: one for each name.
    QCOMPARE(names(store, u"Select * From Enterprise"_s).size(), Names);
}

void TestEdbClassServer::serverNotThere()
{
    QString error;
    const std::optional<DatabaseUrl> url =
        DatabaseUrl::parse(u"postgresql://vardeck@%2Fnonexistent%2Fpg:5432/dealers"_s, &error);
    EDBClass store(*url);
    QVERIFY(!store.isConnected());
    // The expected text is built from the URL's description, the same way the store builds it.
    QCOMPARE(store.connectionError(), ServerConnection::unreachableText(url->describe()));
    QVERIFY(!store.SelectRec(u"Select * From Enterprise"_s));
    // A later query reports the connection error itself rather than a new one.
    QCOMPARE(store.GetErrInfo(), store.connectionError());
}

QTEST_GUILESS_MAIN(TestEdbClassServer)
#include "tst_edbclassserver.moc"
