/*
 * Tests DBClass and EDBClass against a private PostgreSQL server. initTestCase starts one server
 * for the class, init creates a new numbered database before each test function or data row and
 * keeps its URL, and open() connects a fresh DBClass to that URL. The tests cover adding, changing
 * and refusing duplicates, listing, the payload search, refusals, concurrent seats, lock waits,
 * and the VIN window table and its upgrade. They also cover the connection the dealers' store
 * shares with the declarations' store, and how that connection is made again after it is lost.
 */
#include "store/DBClass.h"
#include "store/DatabaseUrl.h"
#include "store/EDBClass.h"
#include "tests/seats/PgTestServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// A payload of 29 values whose VIN and invoice number vary.
QString payload(const QString& vin, const QString& invoice = u"00001234"_s)
{
    // Every value starts as x, then index 0 gets the name, 10 the invoice and 20 the VIN. Joined
    // by line feeds, two payloads therefore differ only where vin or invoice differ.
    QStringList values(DBClass::PayloadValues, u"x"_s);
    values[0] = u"张三"_s;
    values[10] = invoice;
    values[20] = vin;
    return values.join(u'\n');
}

// A failed query yields {-1}, a list no test expects, so a failure cannot pass as an empty table.
QList<qint64> ids(DBClass& store, const QString& query)
{
    QList<qint64> out;
    const std::optional<RecordSet> rs = store.SelectRec(query);
    if (!rs)
        return {-1};
    // The set is copied before walking it, since rs is const and moveNext changes the cursor.
    for (RecordSet r = *rs; !r.atEnd(); r.moveNext())
        out.append(r.value(u"ID"_s).toLongLong());
    return out;
}

// The server process that serves the store's statements; 0 when it cannot be asked.
qint64 serverProcess(RecordStore& store)
{
    // pg_backend_pid() names the server process of the connection the store uses. Two stores
    // reporting the same number share one connection.
    const std::optional<RecordSet> rs = store.SelectRec(u"Select pg_backend_pid()"_s);
    return rs && !rs->atEnd() ? rs->value(0).toLongLong() : 0;
}

} // namespace

// The declarations' store on a PostgreSQL server: adding, changing and
// finding declarations mean what they mean on the file, and seats adding
// the same declaration at once store it once.
class TestDbClassServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void addChangeAndRefuseDuplicates();
    void listsNewestFirst();
    void payloadContains_data();
    void payloadContains();
    void refusalsStoreNothing();
    void seatsAddingOneDeclarationStoreItOnce();
    void aHeldWriteLockIsWaitedForAsLongAsAFile();
    void vinWindowsFollowEveryWriteAndOlderStores();
    void dealersReadOnTheDeclarationsConnection();
    void aSharedConnectionThatGoesIsMadeAgain_data();
    void aSharedConnectionThatGoesIsMadeAgain();

private:
    // Each call gives a new, separate DBClass on the database that init() made for the current
    // test.
    std::unique_ptr<DBClass> open() const
    {
        QString error;
        return std::make_unique<DBClass>(*DatabaseUrl::parse(m_url, &error));
    }

    std::unique_ptr<PgTestServer> m_server;
    QString m_url;
    // init() runs before every test function and every data row, so this count gives each of them
    // an empty database of its own.
    int m_databases = 0;
};

void TestDbClassServer::initTestCase()
{
    // Skips the whole class when the server programs are missing.
    VARDECK_START_TEST_SERVER(m_server);
}

void TestDbClassServer::cleanupTestCase()
{
    // Stops the server and removes its cluster before the test process exits.
    m_server.reset();
}

void TestDbClassServer::init()
{
    const QString name = u"declarations%1"_s.arg(++m_databases);
    QVERIFY2(m_server->createDatabase(name), qPrintable(m_server->error()));
    m_url = m_server->url(name);
}

void TestDbClassServer::addChangeAndRefuseDuplicates()
{
    const std::unique_ptr<DBClass> store = open();
    QVERIFY2(store->isConnected(), qPrintable(store->connectionError()));
    qint64 a = 0, b = 0;
    // The two stored declarations get increasing IDs, which is checked just below.
    QCOMPARE(store->addDeclaration(payload(u"LSVAB2180E2100001"_s), QDate(2024, 3, 1), 1, &a),
             DBClass::StoreOutcome::Stored);
    QCOMPARE(store->addDeclaration(payload(u"LSVAB2180E2100002"_s), QDate(2024, 3, 1), 1, &b),
             DBClass::StoreOutcome::Stored);
    QVERIFY(a > 0 && b > a);
    // The same payload for another dealer is still a duplicate.
    QCOMPARE(store->addDeclaration(payload(u"LSVAB2180E2100001"_s), QDate(2024, 3, 2), 2, nullptr),
             DBClass::StoreOutcome::Duplicate);
    // A change that would copy another row's payload is refused like an add, and b keeps its
    // payload until the change that follows.
    QCOMPARE(store->modifyDeclaration(b, payload(u"LSVAB2180E2100001"_s), QDate(2024, 3, 2)),
             DBClass::StoreOutcome::Duplicate);
    QCOMPARE(store->modifyDeclaration(b, payload(u"LSVAB2180E2100009"_s), QDate(2024, 4, 5)),
             DBClass::StoreOutcome::Stored);
    // No row in this fresh database has ID 9999, so the change finds no row.
    QCOMPARE(store->modifyDeclaration(9999, payload(u"LSVAB2180E2100010"_s), QDate(2024, 4, 5)),
             DBClass::StoreOutcome::NoSuchRow);

    const std::optional<RecordSet> row = store->SelectRec(u"Select * From TaxValues Where ID = %1"_s.arg(b));
    QVERIFY(row && !row->atEnd());
    QCOMPARE(row->value(u"TaxValues"_s).toString(), payload(u"LSVAB2180E2100009"_s));
    QCOMPARE(row->value(u"FillDate"_s).toDate(), QDate(2024, 4, 5));
    QCOMPARE(row->value(u"EID"_s).toLongLong(), 1);

    // DeleteRec returns an empty string on success.
    QCOMPARE(store->DeleteRec(u"TaxValues"_s, u"ID"_s, QString::number(a)), QString());
    QCOMPARE(ids(*store, u"Select * From TaxValues"_s), QList<qint64>{b});
}

void TestDbClassServer::listsNewestFirst()
{
    const std::unique_ptr<DBClass> store = open();
    QList<qint64> mine;
    // Even i goes to dealer 1, and its ID is prepended, so mine ends newest first: ten adds give
    // five IDs for dealer 1.
    for (int i = 0; i < 10; ++i) {
        qint64 id = 0;
        QCOMPARE(store->addDeclaration(payload(u"VIN%1"_s.arg(i)), QDate(2024, 1, 1 + i), i % 2 ? 2 : 1, &id),
                 DBClass::StoreOutcome::Stored);
        if (i % 2 == 0)
            mine.prepend(id);
    }
    // The queries use the file store's dialect (top N, #date#), and the server store must read
    // them alike. top 8 of five matching rows gives all five.
    QCOMPARE(ids(*store, u"Select top 8 * From TaxValues where EID=1 order by ID desc"_s), mine);
    QCOMPARE(ids(*store, u"Select top 2 * From TaxValues where EID=1 order by ID desc"_s), mine.mid(0, 2));
    // The date is read month first. Fill dates run from 1 to 10 January, so only i = 8 and 9
    // qualify, with either dealer: two rows.
    QCOMPARE(ids(*store, u"Select * From TaxValues where FillDate >= #1/9/2024# order by ID desc"_s).size(),
             2);

    // The spare column the callers leave empty is not written.
    FieldTable fields;
    fields.append(u"TaxValues"_s, payload(u"VIN-RID"_s));
    fields.append(u"FillDate"_s, u"2024-05-01"_s);
    // An empty text for the numeric EID reads back as 0, which is checked below.
    fields.append(u"EID"_s, QString());
    fields.appendSpare();
    qint64 key = 0;
    // InsertRecRID puts the new row's ID in key and returns an empty string on success.
    QCOMPARE(store->InsertRecRID(u"TaxValues"_s, fields, u"ID"_s, key), QString());
    const std::optional<RecordSet> row =
        store->SelectRec(u"Select * From TaxValues Where ID = %1"_s.arg(key));
    QVERIFY(row && !row->atEnd());
    QCOMPARE(row->value(u"EID"_s).toLongLong(), 0); // an empty number is 0
}

void TestDbClassServer::payloadContains_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");

    // Two payloads are stored per row: one with this VIN and invoice INV_77%, one with VIN A\B.
    // The search ignores case and takes % and _ literally, so INVX77 and LSV%001 match nothing.
    QTest::newRow("a whole VIN") << u"LSVAB2180E2100001"_s << true;
    QTest::newRow("lower-case letters") << u"lsvab2180e2100001"_s << true;
    QTest::newRow("an invoice number") << u"INV_77%"_s << true;
    QTest::newRow("underscore is no wildcard") << u"INVX77"_s << false;
    QTest::newRow("percent is no wildcard") << u"LSV%001"_s << false;
    QTest::newRow("backslash is plain") << u"A\\B"_s << true;
    QTest::newRow("two characters") << u"张三"_s << true;
    QTest::newRow("absent VIN") << u"LSVAB2180E2199999"_s << false;
}

void TestDbClassServer::payloadContains()
{
    QFETCH(QString, text);
    const std::unique_ptr<DBClass> store = open();
    QCOMPARE(
        store->addDeclaration(payload(u"LSVAB2180E2100001"_s, u"INV_77%"_s), QDate(2024, 1, 1), 1, nullptr),
        DBClass::StoreOutcome::Stored);
    QCOMPARE(store->addDeclaration(payload(u"A\\B"_s), QDate(2024, 1, 1), 1, nullptr),
             DBClass::StoreOutcome::Stored);
    bool ok = false;
    // ok reports whether the query ran, apart from whether the text was found.
    QTEST(store->PayloadContains(text, &ok), "found");
    QVERIFY2(ok, qPrintable(store->GetErrInfo()));
}

// The first payload has two values instead of PayloadValues and gets the fixed shape message. The
// second holds a NUL, which the server rejects with its own reason.
void TestDbClassServer::refusalsStoreNothing()
{
    const std::unique_ptr<DBClass> store = open();
    QCOMPARE(store->addDeclaration(u"only\ntwo"_s, QDate(2024, 1, 1), 1, nullptr),
             DBClass::StoreOutcome::Failed);
    QCOMPARE(store->GetErrInfo(), DBClass::payloadShapeError());
    // The server keeps no NUL in a text: refused with its reason, not cut short.
    QCOMPARE(store->addDeclaration(payload(u"VIN\u0000X"_s), QDate(2024, 1, 1), 1, nullptr),
             DBClass::StoreOutcome::Failed);
    QVERIFY(!store->GetErrInfo().isEmpty());
    // Neither refusal left a row behind.
    QCOMPARE(ids(*store, u"Select * From TaxValues"_s), QList<qint64>());
    // The store goes on working after the refusals.
    QCOMPARE(store->addDeclaration(payload(u"VIN1"_s), QDate(2024, 1, 1), 1, nullptr),
             DBClass::StoreOutcome::Stored);
}

// Four threads each open their own store and add the same fifteen payloads. With duplicates
// refused, each payload is Stored exactly once across all threads, so stored must equal
// Declarations and the table must hold fifteen rows.
void TestDbClassServer::seatsAddingOneDeclarationStoreItOnce()
{
    constexpr int Seats = 4;
    constexpr int Declarations = 15;
    std::atomic<int> stored{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> seats;
    for (int s = 0; s < Seats; ++s) {
        // Captures by reference; open() only reads m_url, which no thread changes.
        seats.emplace_back([&] {
            const std::unique_ptr<DBClass> store = open();
            if (!store->isConnected()) {
                ++failed;
                return;
            }
            for (int n = 0; n < Declarations; ++n) {
                switch (store->addDeclaration(payload(u"VIN%1"_s.arg(n)), QDate(2024, 1, 1), 1, nullptr)) {
                case DBClass::StoreOutcome::Stored:
                    ++stored;
                    break;
                case DBClass::StoreOutcome::Duplicate:
                    break;
                // Any outcome other than Stored or Duplicate, such as Failed, is counted as a
                // failure.
                default:
                    ++failed;
                }
            }
        });
    }
    for (std::thread& t : seats)
        t.join();
    QCOMPARE(failed.load(), 0);
    QCOMPARE(stored.load(), Declarations);
    const std::unique_ptr<DBClass> store = open();
    QCOMPARE(ids(*store, u"Select * From TaxValues"_s).size(), Declarations);
}

void TestDbClassServer::aHeldWriteLockIsWaitedForAsLongAsAFile()
{
    const std::unique_ptr<DBClass> holder = open();
    const std::unique_ptr<DBClass> waiter = open();
    QVERIFY2(holder->isConnected() && waiter->isConnected(), qPrintable(holder->connectionError()));
    // BEGIN IMMEDIATE, the statement that takes the write lock on a file, makes holder keep the
    // lock that waiter's add needs until the COMMIT below.
    QCOMPARE(holder->ExecNoQuery(u"BEGIN IMMEDIATE"_s), QString());

    // Another seat keeps the lock: the save gives up after about ten
    // seconds, says why and writes nothing, instead of waiting without end.
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(waiter->addDeclaration(payload(u"LSVAB2180E2100009"_s), QDate(2024, 3, 1), 1, nullptr),
             DBClass::StoreOutcome::Failed);
    // At least 9 s shows that the wait lasted about ten seconds; under 60 s shows that it did not
    // go on without end.
    QVERIFY2(waited.elapsed() >= 9000 && waited.elapsed() < 60000,
             qPrintable(QString::number(waited.elapsed())));
    QVERIFY2(waiter->GetErrInfo().contains(u"lock timeout"_s), qPrintable(waiter->GetErrInfo()));

    // Once the lock is let go the same save goes through.
    QCOMPARE(holder->ExecNoQuery(u"COMMIT"_s), QString());
    qint64 id = 0;
    QCOMPARE(waiter->addDeclaration(payload(u"LSVAB2180E2100009"_s), QDate(2024, 3, 1), 1, &id),
             DBClass::StoreOutcome::Stored);
    // A count of one shows that the failed attempt wrote nothing.
    QCOMPARE(waiter->SelectRec(u"Select count(*) From TaxValues"_s)->value(0).toInt(), 1);
}

// VIN windows are kept in TaxValuesVin by triggers. The test checks that adds, changes and deletes
// keep the table right. It then drops the triggers, the table and the function and sets the schema
// version to 2, so the next open must rebuild them from the payloads already stored.
void TestDbClassServer::vinWindowsFollowEveryWriteAndOlderStores()
{
    const QString a = u"LSVAB2180E2100001"_s;
    const QString b = u"LFV3A21K8D3000001"_s;
    qint64 id = 0;
    {
        const std::unique_ptr<DBClass> store = open();
        QVERIFY2(store->isConnected(), qPrintable(store->connectionError()));
        QCOMPARE(store->addDeclaration(payload(a), QDate(2024, 3, 1), 1, &id), DBClass::StoreOutcome::Stored);
        // A lower-case VIN still finds the payload.
        QVERIFY(store->PayloadContains(a.toLower()));
        // A change takes the old VIN's windows away, a delete the new one's.
        QCOMPARE(store->modifyDeclaration(id, payload(b), QDate(2024, 3, 1)), DBClass::StoreOutcome::Stored);
        QVERIFY(!store->PayloadContains(a));
        QVERIFY(store->PayloadContains(b));
        // A VIN inside a longer run of letters and digits is still found.
        QCOMPARE(store->addDeclaration(payload(u"XX"_s + a + u"9"_s), QDate(2024, 3, 1), 1, nullptr),
                 DBClass::StoreOutcome::Stored);
        QVERIFY(store->PayloadContains(a));
        QCOMPARE(store->ExecNoQuery(u"Delete From TaxValues"_s), QString());
        QVERIFY(!store->PayloadContains(a));
        QVERIFY(!store->PayloadContains(b));

        // A store made before the window table: its payloads get their
        // windows when a seat of this version first opens it.
        QCOMPARE(store->addDeclaration(payload(a), QDate(2024, 3, 1), 1, &id), DBClass::StoreOutcome::Stored);
        for (const QString& sql :
             {u"DROP TRIGGER TaxValues_keep_added ON TaxValues"_s,
              u"DROP TRIGGER TaxValues_keep_removed ON TaxValues"_s,
              u"DROP TRIGGER TaxValues_keep_replaced ON TaxValues"_s, u"DROP TABLE TaxValuesVin"_s,
              u"DROP FUNCTION taxvalues_vin_windows(text)"_s, u"UPDATE vardeck_schema SET version = 2"_s})
            QCOMPARE(store->ExecNoQuery(sql), QString());
    }
    const std::unique_ptr<DBClass> reopened = open();
    QVERIFY2(reopened->isConnected(), qPrintable(reopened->connectionError()));
    // After the reopen only a's payload exists, so a is found, b is not, and the window table
    // holds exactly one row.
    QVERIFY(reopened->PayloadContains(a));
    QVERIFY(!reopened->PayloadContains(b));
    QCOMPARE(reopened->SelectRec(u"Select count(*) From TaxValuesVin"_s)->value(0).toInt(), 1);
}

// An EDBClass given &business runs on the same server process as business, shown by equal
// pg_backend_pid values.
void TestDbClassServer::dealersReadOnTheDeclarationsConnection()
{
    QString error;
    const DatabaseUrl url = *DatabaseUrl::parse(m_url, &error);
    DBClass business(url);
    EDBClass dealers(url, nullptr, &business);
    const qint64 process = serverProcess(business);
    QVERIFY(process > 0);
    QCOMPARE(serverProcess(dealers), process);

    // Each store's writes are committed as they are made, whatever the other did.
    QVERIFY2(dealers.SetIniData(u"甲汽车销售公司"_s, u"地址"_s, u"020"_s, u"440100123410001"_s,
                                u"144010000"_s, u"工行"_s, u"1"_s, u"5210"_s, u"159"_s),
             qPrintable(dealers.GetErrInfo()));
    QCOMPARE(business.addDeclaration(payload(u"LSVAB2180E2100001"_s), QDate(2024, 3, 1), 1, nullptr),
             DBClass::StoreOutcome::Stored);
    // A new store has its own process. Its counts show that both writes were committed, not held
    // in an open transaction on the shared connection.
    const std::unique_ptr<DBClass> elsewhere = open();
    QVERIFY(serverProcess(*elsewhere) != process);
    auto rs =
        elsewhere->SelectRec(u"Select (Select count(*) From Enterprise), (Select count(*) From TaxValues)"_s);
    QVERIFY2(rs, qPrintable(elsewhere->GetErrInfo()));
    QCOMPARE(rs->value(0).toInt(), 1);
    QCOMPARE(rs->value(1).toInt(), 1);

    // Another database of the same server is another store.
    QVERIFY2(m_server->createDatabase(u"other_dealers"_s), qPrintable(m_server->error()));
    // Although it is given business, an EDBClass on another database's URL gets its own connection
    // and server process.
    EDBClass other(*DatabaseUrl::parse(m_server->url(u"other_dealers"_s), &error), nullptr, &business);
    const qint64 otherProcess = serverProcess(other);
    QVERIFY(otherProcess > 0 && otherProcess != process);
}

// closed calls CloseDB, gone destroys the declarations' store, and cut has the server end the
// shared process. dealersFirst chooses whether the dealers' store meets the loss before the
// declarations' store does.
void TestDbClassServer::aSharedConnectionThatGoesIsMadeAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("dealersFirst"); // the dealers' store is the first to find out
    QTest::newRow("closed") << u"closed"_s << true;
    QTest::newRow("store gone") << u"gone"_s << true;
    QTest::newRow("cut, declarations first") << u"cut"_s << false;
    QTest::newRow("cut, dealers first") << u"cut"_s << true;
}

void TestDbClassServer::aSharedConnectionThatGoesIsMadeAgain()
{
    QFETCH(QString, how);
    QFETCH(bool, dealersFirst);
    // A connection removed while another store still holds it would say so.
    QTest::failOnWarning(QRegularExpression(u"still in use"_s));
    QString error;
    const DatabaseUrl url = *DatabaseUrl::parse(m_url, &error);
    std::unique_ptr<DBClass> business = open();
    EDBClass dealers(url, nullptr, business.get());
    QVERIFY2(dealers.SetIniData(u"甲汽车销售公司"_s, u"地址"_s, u"020"_s, u"440100123410001"_s,
                                u"144010000"_s, u"工行"_s, u"1"_s, u"5210"_s, u"159"_s),
             qPrintable(dealers.GetErrInfo()));
    const qint64 process = serverProcess(*business);
    QCOMPARE(serverProcess(dealers), process);

    if (how == u"closed"_s) {
        business->CloseDB();
    } else if (how == u"gone"_s) {
        business.reset();
    } else {
        const std::unique_ptr<DBClass> admin = open();
        // A third connection ends the shared process; pg_terminate_backend returns true when the
        // process was signalled.
        const auto rs = admin->SelectRec(u"Select pg_terminate_backend(?)"_s, {process});
        QVERIFY2(rs && rs->value(0).toBool(), qPrintable(admin->GetErrInfo()));
    }
    const auto dealerCount = [&dealers] {
        const auto rs = dealers.SelectRec(u"Select count(*) From Enterprise"_s);
        return rs ? rs->value(0).toInt() : -1;
    };
    // A read changes nothing: it runs on a new connection by itself.
    if (dealersFirst)
        QCOMPARE(dealerCount(), 1);
    // Only in the cut rows does business still exist without having been closed. Its next add must
    // make the connection again and lands on a new server process.
    if (business && how == u"cut"_s) {
        const DBClass::StoreOutcome added =
            business->addDeclaration(payload(u"LSVAB2180E2100001"_s), QDate(2024, 3, 1), 1, nullptr);
        QVERIFY2(added == DBClass::StoreOutcome::Stored, qPrintable(business->GetErrInfo()));
        QVERIFY(serverProcess(*business) != process);
    }
    QCOMPARE(dealerCount(), 1);
    // In every row the dealers' store ends up on a different server process from the lost one.
    QVERIFY(serverProcess(dealers) != process);
    QVERIFY2(dealers.SetIniData(u"乙汽车销售公司"_s, u"地址"_s, u"020"_s, u"440100123410002"_s,
                                u"144010000"_s, u"工行"_s, u"1"_s, u"5210"_s, u"159"_s),
             qPrintable(dealers.GetErrInfo()));
    // The second SetIniData added a dealer, so the count is two.
    QCOMPARE(dealerCount(), 2);
    // The dealers' new connection does not reopen a store that was closed with CloseDB.
    if (how == u"closed"_s)
        QVERIFY(!business->isConnected());
}

QTEST_GUILESS_MAIN(TestDbClassServer)
#include "tst_dbclassserver.moc"
