/*
 * Tests that a seat's declaration lists follow commits made by other connections. The server
 * announces those commits, and StoreChanges turns the notices into a version number and a changed
 * signal. A Seat holds one clerk's stores and main form with a fixed clock. The tests commit
 * through another DBClass or a plain Qt connection, then wait for the seat's query box to change.
 * Other tests check which statements move the version, that a seat's own save is not read twice,
 * and that listening resumes after the server restarts.
 */
#include "common/DeclarationFields.h"
#include "declaration/MainForm.h"
#include "store/DBClass.h"
#include "store/DatabaseUrl.h"
#include "store/EDBClass.h"
#include "store/StoreChanges.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/seats/PgTestServer.h"
#include "tests/shell/SampleDealer.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Generous: the change arrives within a second, but the machine may be busy.
constexpr int ArrivalMs = 10000;

// Builds a declaration payload of DBClass::PayloadValues lines, each "x", except the buyer and
// VIN. Their slots come from DeclarationFields::position, which is 1-based, hence the minus one.
QString payload(const QString& buyer, const QString& vin)
{
    QStringList values(DBClass::PayloadValues, u"x"_s);
    values[DeclarationFields::position(u"ghdw"_s) - 1] = buyer;
    values[DeclarationFields::position(u"cjhm"_s) - 1] = vin;
    return values.join(u'\n');
}

QString vin(int number)
{
    // The number is zero-padded to six digits, so vin(3) gives LSVAB2180E2000003.
    return u"LSVAB2180E2%1"_s.arg(number, 6, 10, QLatin1Char('0'));
}

// One clerk's window on the server store: its dealer and its lists.
struct Seat
{
    // Members are built in declaration order, so form, declared last, is built after the stores,
    // prompt and clock it is given. The sample dealer is added before the form opens.
    explicit Seat(const DatabaseUrl& url) : business(url), dealers(url)
    {
        addSampleDealer(dealers);
        form.Open();
    }
    StoredDeclarations& records() { return form.records(); }
    // Returns the buyer texts shown in the query box, in display order.
    QStringList buyers()
    {
        QStringList out;
        for (int i = 0; i < records().queryBox().items().count(); ++i)
            out.append(records().queryBox().items().text(i));
        return out;
    }

    DBClass business;
    EDBClass dealers;
    MockUserPrompt prompt;
    MockClock clock{QDate(2007, 5, 1)};
    MainForm form{1, business, dealers, prompt, clock};
};

} // namespace

// Every seat's lists follow the declarations another seat commits, told by the
// server, without asking it on each tick.
class TestLiveLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void anotherSeatsChangesReachTheLists();
    void onlyCommittedChangesOfOthersCount_data();
    void onlyCommittedChangesOfOthersCount();
    void ownSaveIsNotReadAgain();
    void listensAgainAfterTheServerRestarts_data();
    void listensAgainAfterTheServerRestarts();

private:
    DatabaseUrl url() const
    {
        QString error;
        return *DatabaseUrl::parse(m_url, &error);
    }

    std::unique_ptr<PgTestServer> m_server;
    QString m_url;
    int m_databases = 0;
};

void TestLiveLists::initTestCase()
{
    VARDECK_START_TEST_SERVER(m_server);
}

void TestLiveLists::cleanupTestCase()
{
    m_server.reset();
}

void TestLiveLists::init()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error())); // after a test that failed halted
    const QString name = u"live%1"_s.arg(++m_databases);
    QVERIFY2(m_server->createDatabase(name), qPrintable(m_server->error()));
    m_url = m_server->url(name);
}

void TestLiveLists::anotherSeatsChangesReachTheLists()
{
    Seat seat(url());
    // Counts each time the query box reloads its items.
    QSignalSpy reloads(&seat.records().queryBox(), &QueryBox::itemsChanged);
    // A second DBClass on the same database plays the other seat.
    DBClass other(url());

    qint64 id = 0;
    QCOMPARE(other.addDeclaration(payload(u"张三"_s, vin(1)), QDate(2007, 5, 1), 1, &id),
             DBClass::StoreOutcome::Stored);
    // Polls for up to ArrivalMs until the notice has reached the seat and its list has reloaded.
    QTRY_COMPARE_WITH_TIMEOUT(seat.buyers(), QStringList{u"张三"_s}, ArrivalMs);
    QCOMPARE(seat.records().allDeclarations().id(0), id);
    QCOMPARE(reloads.count(), 1);
    // Told once, read once: the tick that follows finds nothing new.
    QVERIFY(!seat.records().reloadIfStoreChanged());
    QVERIFY(!seat.records().reloadIfStoreChanged());

    QCOMPARE(other.modifyDeclaration(id, payload(u"李四"_s, vin(1)), QDate(2007, 5, 2)),
             DBClass::StoreOutcome::Stored);
    QTRY_COMPARE_WITH_TIMEOUT(seat.buyers(), QStringList{u"李四"_s}, ArrivalMs);
    QCOMPARE(seat.records().allDeclarations().text(0), u"李四"_s);

    // A raw delete, not a DBClass call, still reaches the lists. The reloads are then three: the
    // insert, the change and the delete.
    QCOMPARE(other.ExecNoQuery(u"Delete From TaxValues Where ID = ?"_s, {id}), QString());
    QTRY_VERIFY_WITH_TIMEOUT(seat.buyers().isEmpty(), ArrivalMs);
    QVERIFY(seat.records().allDeclarations().isEmpty());
    QCOMPARE(reloads.count(), 3);
    QVERIFY(!seat.records().reloadIfStoreChanged());
}

void TestLiveLists::onlyCommittedChangesOfOthersCount_data()
{
    // The statements run on a separate plain connection. ownWrite adds an insert through the store
    // itself first, and moves is how far the version must advance.
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("ownWrite");
    QTest::addColumn<int>("moves");
    const QString insert =
        u"INSERT INTO TaxValues (TaxValues, FillDate, EID) VALUES ('%1', '2007-05-01', 1)"_s;
    // Statements that change no declaration row, roll back or touch only the dealer table must not
    // move the version.
    QTest::newRow("a delete that finds no row")
        << QStringList{u"DELETE FROM TaxValues WHERE ID = -1"_s} << false << 0;
    QTest::newRow("an update that finds no row")
        << QStringList{u"UPDATE TaxValues SET EID = 2 WHERE ID = -1"_s} << false << 0;
    QTest::newRow("an insert rolled back")
        << QStringList{u"BEGIN"_s, insert.arg(payload(u"王五"_s, vin(3))), u"ROLLBACK"_s} << false << 0;
    QTest::newRow("a dealer changed") << QStringList{u"UPDATE Enterprise SET Address = 'x'"_s} << false << 0;
    QTest::newRow("the store's own insert") << QStringList() << true << 0;
    QTest::newRow("another's insert") << QStringList{insert.arg(payload(u"王五"_s, vin(3)))} << false << 1;
    // Each committed statement moves the version by one, while a transaction of many changes moves
    // it once.
    QTest::newRow("another's two commits")
        << QStringList{insert.arg(payload(u"王五"_s, vin(3))), u"DELETE FROM TaxValues"_s} << false << 2;
    QTest::newRow("many rows in one transaction")
        << QStringList{u"BEGIN"_s, insert.arg(payload(u"王五"_s, vin(3))),
                       insert.arg(payload(u"赵六"_s, vin(4))), u"UPDATE TaxValues SET EID = 1"_s, u"COMMIT"_s}
        << false << 1;
    QTest::newRow("emptied") << QStringList{insert.arg(payload(u"王五"_s, vin(3))),
                                            u"TRUNCATE TaxValues CASCADE"_s}
                             << false << 2;
}

void TestLiveLists::onlyCommittedChangesOfOthersCount()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, ownWrite);
    QFETCH(int, moves);
    EDBClass dealers(url());
    addSampleDealer(dealers);
    DBClass store(url());
    StoreChanges changes(store);
    QSignalSpy told(&changes, &StoreChanges::changed);
    // The starting version must be known, or the expected value below could not be computed.
    const std::optional<qint64> before = changes.version();
    QVERIFY(before);

    if (ownWrite) {
        // The store's own insert, written in Jet syntax with a #date# literal.
        QCOMPARE(store.ExecNoQuery(
                     u"Insert Into TaxValues (TaxValues, FillDate, EID) Values (?, #2007-05-01#, 1)"_s,
                     {payload(u"王五"_s, vin(3))}),
                 QString());
    }
    {
        // The block ends the QSqlDatabase handle before removeDatabase, since Qt expects no copy
        // of a connection to remain when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"other"_s);
        url().applyTo(db);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        for (const QString& statement : statements) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(statement), qPrintable(statement + u": "_s + q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"other"_s);
    // The server hands a session the notices of commits made before its
    // statement together with the statement's answer.
    QVERIFY(store.SelectRec(u"Select 1"_s));
    // Delivers the posted events that carry the notices to StoreChanges before the version is
    // read.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(changes.version(), std::optional<qint64>(*before + moves));
    // Told at once, however many notices came together.
    QCOMPARE(told.count(), moves > 0 ? 1 : 0);
}

void TestLiveLists::ownSaveIsNotReadAgain()
{
    Seat seat(url());
    QSignalSpy reloads(&seat.records().queryBox(), &QueryBox::itemsChanged);
    // Fills a valid declaration in the form and saves it under the buyer 周八. A positive curRecId
    // shows the row was stored.
    fillValidDeclaration(seat.form.model());
    seat.form.model().setText(u"ghdw"_s, u"周八"_s);
    seat.records().AddDeclaration();
    QVERIFY(seat.form.model().curRecId() > 0);
    QCOMPARE(seat.buyers(), QStringList{u"周八"_s});
    // Reloads counted after the save, so the later check can tell that only the other seat's
    // commit added one.
    const int afterSave = reloads.count();
    // The save's own notice has come back with the commit's answer.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!seat.records().reloadIfStoreChanged());

    // Another seat's commit after the save: its notice follows the save's
    // own, and is the only one that reads the lists again.
    DBClass other(url());
    QCOMPARE(other.addDeclaration(payload(u"吴九"_s, vin(2)), QDate(2007, 5, 1), 1, nullptr),
             DBClass::StoreOutcome::Stored);
    // The later declaration, 吴九, is listed ahead of 周八.
    QTRY_COMPARE_WITH_TIMEOUT(seat.buyers(), (QStringList{u"吴九"_s, u"周八"_s}), ArrivalMs);
    QCOMPARE(reloads.count(), afterSave + 1);
}

void TestLiveLists::listensAgainAfterTheServerRestarts_data()
{
    QTest::addColumn<bool>("ownSaveFirst");
    QTest::newRow("the tick finds the connection gone") << false;
    QTest::newRow("the seat's own save connects again") << true;
}

void TestLiveLists::listensAgainAfterTheServerRestarts()
{
    QFETCH(bool, ownSaveFirst);
    Seat seat(url());
    DBClass other(url());
    QCOMPARE(other.addDeclaration(payload(u"张三"_s, vin(1)), QDate(2007, 5, 1), 1, nullptr),
             DBClass::StoreOutcome::Stored);
    QTRY_COMPARE_WITH_TIMEOUT(seat.buyers(), QStringList{u"张三"_s}, ArrivalMs);

    // Halting and starting the server drops the seat's connections, including the one it listens
    // on.
    QVERIFY2(m_server->halt(), qPrintable(m_server->error()));
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    // Stored while the seat listened to no one: its notice is lost.
    QCOMPARE(other.addDeclaration(payload(u"李四"_s, vin(2)), QDate(2007, 5, 1), 1, nullptr),
             DBClass::StoreOutcome::Stored);
    if (ownSaveFirst) {
        fillValidDeclaration(seat.form.model());
        seat.form.model().setText(u"ghdw"_s, u"周八"_s);
        seat.records().AddDeclaration();
        // If the save fails, the prompt's texts explain why.
        QVERIFY2(seat.form.model().curRecId() > 0, qPrintable(seat.prompt.texts().join(u'\n')));
        // The own save also reads 李四, whose notice was lost during the restart.
        QCOMPARE(seat.buyers(), (QStringList{u"周八"_s, u"李四"_s, u"张三"_s}));
    } else {
        // With no own save, the tick finds the connection gone, reloads, and picks up 李四.
        QVERIFY(seat.records().reloadIfStoreChanged());
        QCOMPARE(seat.buyers(), (QStringList{u"李四"_s, u"张三"_s}));
    }

    // Listening again: the next commit of another seat arrives without a tick.
    QCOMPARE(other.addDeclaration(payload(u"王五"_s, vin(3)), QDate(2007, 5, 1), 1, nullptr),
             DBClass::StoreOutcome::Stored);
    // value(0) gives an empty string while the list is empty, so the poll never indexes past its
    // end.
    QTRY_COMPARE_WITH_TIMEOUT(seat.buyers().value(0), u"王五"_s, ArrivalMs);
    // The notice has already been read, so the next tick finds nothing new.
    QVERIFY(!seat.records().reloadIfStoreChanged());
}

QTEST_GUILESS_MAIN(TestLiveLists)
#include "tst_livelists.moc"
