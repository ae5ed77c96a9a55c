/*
 * Tests InvoicePoll, which reads the dealer's recent invoices from the invoice software's ODBC
 * data source and stores each vehicle not yet declared as a row of the business store's TaxValues
 * table, and InvoiceImport, which does the same synchronously. Each test starts with a fresh
 * invoice database holding two dealers and a fresh business store. addInvoice adds rows, makePoll
 * builds a poll for the dealer, and runOnce starts a run through updateNow (the button) or tick
 * (the timer) and waits for runFinished, whose argument is the number stored. MockClock fixes
 * today so the 90-day window does not move; MockUserPrompt records each message, and runOnce moves
 * the button's summary out of it into m_summaries.
 */
#include "common/DeclarationFields.h"
#include "import/DiskSpace.h"
#include "import/InvoiceConnection.h"
#include "import/InvoiceImport.h"
#include "import/InvoiceLogin.h"
#include "import/InvoicePoll.h"
#include "platform/IniSettingsStore.h"
#include "settings/Registry.h"
#include "store/DBClass.h"
#include "tests/import/InvoiceDatabase.h"
#include "tests/import/RefusedInsert.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/platform/OdbcFixture.h"
#include "tests/seats/TestBackend.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString DataSource = u"jdcxs_invoice21"_s;
// The poll is given this name; unknownDealerImportsNothing shows that a name missing from the
// invoice database imports nothing.
const QString Dealer = u"广州南方汽车有限公司"_s;
const QString DealerNumber = u"440100123456789"_s;
// Written as EID on every stored row, as importsTheDealersInvoicesOfTheLast90Days checks.
constexpr qint64 DealerId = 7;
// Today for MockClock, so every date in these tests is relative to a fixed day.
const QDate Today(2026, 12, 13);

// Calls back while a message is open, as a tick of the timer would arrive
// while the clerk reads it.
class ReentrantPrompt : public MockUserPrompt
{
public:
    // Records the message first, then calls whileOpen, so a test can act while the message is
    // still open.
    void message(Icon icon, const QString& text, const QString& title) override
    {
        MockUserPrompt::message(icon, text, title);
        if (whileOpen)
            whileOpen();
    }
    // Empty by default; tickDuringARunStartsNoSecondRun sets it to start a tick.
    std::function<void()> whileOpen;
};

// One TaxValues row as storedRows reads it: its EID, FillDate as text and the payload split on
// newlines.
struct StoredRow
{
    qint64 eid;
    QString fillDate;
    QStringList values;
};

} // namespace

class TestInvoicePoll : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void importsTheDealersInvoicesOfTheLast90Days();
    void secondRunImportsNothing();
    void duplicateVin_data();
    void duplicateVin();
    void sameVinTwiceInOneRunIsStoredOnce();
    void declarationDeletedOrChangedIsImportedAgain();
    void manyInvoicesAreStoredInSlices();
    void sellerNameIsBoundNotSpliced();
    void unknownDealerImportsNothing();
    void missingDataSourceImportsNothingQuietly_data();
    void missingDataSourceImportsNothingQuietly();
    void failedStoreShowsMessageAndEndsTheRun();
    void tickDuringARunStartsNoSecondRun();
    void busyDataSourceDoesNotHoldTheWindow();
    void synchronousRunForTheCommandLine();
    void loginComesFromTheSettings();
    void controlCharactersAreRemoved_data();
    void controlCharactersAreRemoved();
    void badInvoiceIsPassedOverAndToldOnce();
    void updateButtonShowsTheSummary();
    void fullDiskIsToldAsSuch();

private:
    // A null VIN is written as NULL, not as an empty string.
    void addInvoice(const QVariant& date, const QString& vin, const QString& number = DealerNumber);
    std::unique_ptr<InvoicePoll> makePoll(UserPrompt& prompt);
    // One run by the panel's button (or the timer), waited for; the number
    // stored. The summary the button's run ends with is kept in m_summaries,
    // apart from the other messages.
    int runOnce(InvoicePoll& poll, bool manual = true);
    // Rows in ID order, so their order is the order they were stored in.
    QList<StoredRow> storedRows();

    std::unique_ptr<OdbcFixture> m_odbc;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<InvoiceDatabase> m_invoices;
    std::unique_ptr<DBClass> m_business;
    // Starts at Today; the poll reads the date from this clock.
    MockClock m_clock{Today};
    MockUserPrompt m_prompt;
    // Summaries of button runs, kept apart so tests of other messages see only those.
    QStringList m_summaries;
};

void TestInvoicePoll::initTestCase()
{
    // Before the first ODBC call of this process.
    m_odbc = std::make_unique<OdbcFixture>();
    // The fixture must be in place before any ODBC call of the process.
    QVERIFY(m_odbc->isValid());
    m_odbc->setUserDataSources({DataSource});
}

void TestInvoicePoll::init()
{
    m_invoices = std::make_unique<InvoiceDatabase>(m_odbc->databaseFile());
    QVERIFY2(m_invoices->isValid(), qPrintable(m_invoices->lastError()));
    // The dealer's number is stored with blanks around it; the tests still expect invoices
    // carrying the plain number to be found for this dealer.
    QVERIFY(m_invoices->addDealer(Dealer, u" "_s + DealerNumber + u" "_s));
    // A second dealer whose invoices must be left out.
    QVERIFY(m_invoices->addDealer(u"另一家汽车公司"_s, u"440100999999999"_s));
    // An empty string means the fresh store was made without error.
    QCOMPARE(TestBackend::freshStore(), QString());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // location turns the file path into the store the chosen test backend uses, a file or a
    // server.
    m_business = std::make_unique<DBClass>(TestBackend::location(m_dir->filePath(u"BizData.dbf"_s)));
    QVERIFY2(m_business->isConnected(), qPrintable(m_business->connectionError()));
    m_prompt.clear();
    m_summaries.clear();
}

void TestInvoicePoll::cleanup()
{
    m_business.reset();
    m_invoices.reset();
    m_dir.reset();
}

void TestInvoicePoll::addInvoice(const QVariant& date, const QString& vin, const QString& number)
{
    InvoiceDatabase::Invoice i;
    i.kprq = date;
    i.cjhm = vin.isNull() ? QVariant() : QVariant(vin);
    i.nsrsbh = number;
    QVERIFY2(m_invoices->addInvoice(i), qPrintable(m_invoices->lastError()));
}

std::unique_ptr<InvoicePoll> TestInvoicePoll::makePoll(UserPrompt& prompt)
{
    auto poll = std::make_unique<InvoicePoll>(*m_business, prompt, m_clock, DealerId, Dealer);
    poll->setDataSource(DataSource);
    return poll;
}

int TestInvoicePoll::runOnce(InvoicePoll& poll, bool manual)
{
    // The spy is made before the run starts so a run that ends at once is not missed.
    QSignalSpy finished(&poll, &InvoicePoll::runFinished);
    // -1 means the poll refused to start, -2 that it did not finish within 20 seconds; neither can
    // be a stored count.
    if (!(manual ? poll.updateNow() : poll.tick()))
        return -1;
    if (!finished.wait(20000))
        return -2;
    // Only the last message, and only if it is an information message beginning like a summary, is
    // moved out of shown.
    if (manual && !m_prompt.shown.isEmpty() && m_prompt.shown.last().icon == UserPrompt::Icon::Information &&
        m_prompt.shown.last().text.startsWith(u"    本次共导入"_s))
        m_summaries.append(m_prompt.shown.takeLast().text);
    // The first emission's first argument is the number stored by the run.
    return finished.first().first().toInt();
}

QList<StoredRow> TestInvoicePoll::storedRows()
{
    QList<StoredRow> rows;
    // With no table or a failed query the list is empty, and a test expecting rows then fails on
    // its count.
    std::optional<RecordSet> rs = m_business->SelectRec(u"Select * From TaxValues order by ID"_s);
    if (!rs)
        return rows;
    for (; !rs->atEnd(); rs->moveNext()) {
        rows.append({rs->value(u"EID"_s).toLongLong(), rs->text(u"FillDate"_s),
                     rs->text(u"TaxValues"_s).split(u'\n')});
    }
    return rows;
}

void TestInvoicePoll::importsTheDealersInvoicesOfTheLast90Days()
{
    // Dates on both sides of each end of the window: today - 90 and tomorrow are taken, today - 91
    // and today + 2 are not, and another dealer's invoice is never taken, so 3 are stored.
    addInvoice(Today, u"VIN0000000000TODAY"_s);
    addInvoice(Today.addDays(-90), u"VIN00000000DAY90"_s);
    addInvoice(Today.addDays(-91), u"VIN00000000DAY91"_s);
    addInvoice(Today.addDays(1), u"VIN000000TOMORROW"_s);
    addInvoice(Today.addDays(2), u"VIN0000000DAYTWO"_s);
    addInvoice(Today, u"VIN00000000OTHER"_s, u"440100999999999"_s);

    auto poll = makePoll(m_prompt);
    QSignalSpy period(poll.get(), &InvoicePoll::periodSet);
    QSignalSpy hidden(poll.get(), &InvoicePoll::printChoicesHidden);
    QSignalSpy stored(poll.get(), &InvoicePoll::declarationsStored);
    QCOMPARE(runOnce(*poll), 3);

    QCOMPARE(period.size(), 1);
    // periodSet reports the window the run reads: from 90 days back to tomorrow.
    QCOMPARE(period.first().at(0).toDate(), Today.addDays(-90));
    QCOMPARE(period.first().at(1).toDate(), Today.addDays(1));
    QCOMPARE(hidden.size(), 1);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().first().toInt(), 3);
    QVERIFY(m_prompt.shown.isEmpty());

    const QList<StoredRow> rows = storedRows();
    QCOMPARE(rows.size(), 3);
    QStringList vins;
    for (const StoredRow& row : rows) {
        QCOMPARE(row.eid, DealerId);
        // FillDate is the clock's day in ISO form.
        QCOMPARE(row.fillDate, Today.toString(u"yyyy-MM-dd"_s));
        QCOMPARE(row.values.size(), 29);
        QCOMPARE(row.values.at(12), DealerNumber);   // nsrsbh of the invoice row
        QCOMPARE(row.values.at(11), u"150000.00"_s); // jshj as the database wrote it
        QCOMPARE(row.values.at(18), u"17%"_s);       // zzssl 0.17 as REAL
        QCOMPARE(row.values.at(20), u"1.5"_s);
        QCOMPARE(row.values.at(25), u"汽车"_s);
        QCOMPARE(row.values.last(), u"现金"_s);
        vins.append(row.values.at(10));
    }
    // Stored in the order the invoices were added, with the out-of-window ones left out.
    QCOMPARE(vins, (QStringList{u"VIN0000000000TODAY"_s, u"VIN00000000DAY90"_s, u"VIN000000TOMORROW"_s}));
    // The first value is the invoice date as yyyyMMdd.
    QCOMPARE(rows.first().values.first(), Today.toString(u"yyyyMMdd"_s));
}

void TestInvoicePoll::secondRunImportsNothing()
{
    addInvoice(Today, u"LSVAA49J132047951"_s);
    addInvoice(Today.addDays(-3), u"LSVAA49J132047952"_s);
    auto poll = makePoll(m_prompt);
    QCOMPARE(runOnce(*poll), 2);

    QSignalSpy stored(poll.get(), &InvoicePoll::declarationsStored);
    QSignalSpy hidden(poll.get(), &InvoicePoll::printChoicesHidden);
    QSignalSpy finished(poll.get(), &InvoicePoll::runFinished);
    // A timer run over invoices that are all declared already stores nothing.
    QVERIFY(poll->tick());
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().first().toInt(), 0);
    // A tick that found nothing new leaves the lists and the print choices alone.
    QCOMPARE(stored.size(), 0);
    QCOMPARE(hidden.size(), 0);
    QCOMPARE(storedRows().size(), 2);
}

void TestInvoicePoll::duplicateVin_data()
{
    QTest::addColumn<QString>("storedPayload");
    QTest::addColumn<QString>("vin");
    QTest::addColumn<bool>("imported");
    // The VIN is found anywhere in any stored payload, whatever the EID and the letter case;
    // quotes and LIKE wildcards count as plain characters, and a missing or blank VIN is never
    // imported.
    QTest::newRow("inside a longer text of another dealer")
        << u"20261201\nxxLSVAA49J132047951yy\n-"_s << u"LSVAA49J132047951"_s << false;
    QTest::newRow("other VIN stored") << u"LSVAA49J132047999"_s << u"LSVAA49J132047951"_s << true;
    QTest::newRow("stored in another letter case")
        << u"lsvaa49j132047951"_s << u"LSVAA49J132047951"_s << false;
    QTest::newRow("quote in the VIN, not stored") << u"LSVAA49J132047951"_s << u"LSV'A49J132047951"_s << true;
    QTest::newRow("quote in the VIN, stored")
        << u"a\nLSV'A49J132047951\nb"_s << u"LSV'A49J132047951"_s << false;
    QTest::newRow("wildcards in the VIN are literal")
        << u"LSVAA49J132047951"_s << u"LSV%A49J13204795_"_s << true;
    QTest::newRow("no VIN") << u"x"_s << QString() << false;
    QTest::newRow("blank VIN") << u"x"_s << u"   "_s << false;
}

void TestInvoicePoll::duplicateVin()
{
    QFETCH(QString, storedPayload);
    QFETCH(QString, vin);
    QFETCH(bool, imported);
    // Straight into the file: the text around the VIN need not be a whole payload.
    QCOMPARE(m_business->ExecNoQuery(
                 u"Insert Into TaxValues (TaxValues, FillDate, EID) Values (?, #2026-01-01#, 99)"_s,
                 {storedPayload}),
             QString());
    addInvoice(Today, vin);

    auto poll = makePoll(m_prompt);
    QCOMPARE(runOnce(*poll), imported ? 1 : 0);
    QCOMPARE(storedRows().size(), imported ? 2 : 1);
    QVERIFY(m_prompt.shown.isEmpty());
}

void TestInvoicePoll::sameVinTwiceInOneRunIsStoredOnce()
{
    addInvoice(Today, u"LSVAA49J132047951"_s);
    // Two invoices for one vehicle in the same run give one declaration.
    addInvoice(Today.addDays(-1), u"LSVAA49J132047951"_s);
    auto poll = makePoll(m_prompt);
    QCOMPARE(runOnce(*poll), 1);
    QCOMPARE(storedRows().size(), 1);
}

void TestInvoicePoll::declarationDeletedOrChangedIsImportedAgain()
{
    addInvoice(Today, u"LSVAA49J132047951"_s);
    auto poll = makePoll(m_prompt);
    QCOMPARE(runOnce(*poll), 1);
    QCOMPARE(runOnce(*poll), 0);

    // The clerk deletes it: the next poll finds the vehicle undeclared.
    std::optional<RecordSet> first = m_business->SelectRec(u"Select ID From TaxValues"_s);
    QVERIFY(first && !first->atEnd());
    QCOMPARE(m_business->DeleteRec(u"TaxValues"_s, u"ID"_s, first->text(u"ID"_s)), QString());
    // The only row is gone, so the same invoice is stored again.
    QCOMPARE(runOnce(*poll), 1);

    // The clerk corrects the VIN of the stored one: the invoice's VIN is undeclared again.
    std::optional<RecordSet> rs = m_business->SelectRec(u"Select ID, TaxValues From TaxValues"_s);
    QVERIFY(rs && !rs->atEnd());
    // The edited VIN no longer matches the invoice's, so the next run takes the invoice as new.
    FieldTable d{
        {u"TaxValues"_s, rs->text(u"TaxValues"_s).replace(u"LSVAA49J132047951"_s, u"LSVAA49J132047999"_s)},
        {u"FillDate"_s, u"2026-12-13"_s}};
    QCOMPARE(m_business->UpdateRec(u"TaxValues"_s, d, u"ID"_s, rs->text(u"ID"_s)), QString());
    QCOMPARE(runOnce(*poll), 1);
    QCOMPARE(storedRows().size(), 2);
}

void TestInvoicePoll::manyInvoicesAreStoredInSlices()
{
    // Three full slices and 7 more, so the store is written in four slices, the last one short.
    constexpr int Count = 3 * InvoicePoll::StoreSlice + 7;
    // One transaction keeps adding some hundreds of rows quick.
    m_invoices->exec(u"BEGIN"_s);
    for (int i = 0; i < Count; ++i)
        addInvoice(Today.addDays(-(i % 90)), u"LSVAA49J1%1"_s.arg(i, 8, 10, QChar(u'0')));
    m_invoices->exec(u"COMMIT"_s);

    auto poll = makePoll(m_prompt);
    QSignalSpy stored(poll.get(), &InvoicePoll::declarationsStored);
    // While the run is under way the window keeps handling events; what it
    // sees of the store in between is whole slices.
    QList<int> seenBetween;
    QTimer probe;
    probe.setInterval(0);
    connect(&probe, &QTimer::timeout, this, [&] {
        // Probes only while a run is under way; the tick inside must be refused.
        if (!poll->isBusy())
            return;
        QVERIFY(!poll->tick());
        const int rows = int(storedRows().size());
        // A count is recorded only when it changes, so each slice appears once.
        if (rows > 0 && (seenBetween.isEmpty() || seenBetween.last() != rows))
            seenBetween.append(rows);
    });
    probe.start();
    QCOMPARE(runOnce(*poll), Count);
    probe.stop();
    QCOMPARE(storedRows().size(), Count);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().first().toInt(), Count);
    constexpr int Slice = InvoicePoll::StoreSlice;
    // The final count is not among them, because the run is no longer busy once the last slice is
    // stored.
    QCOMPARE(seenBetween, (QList<int>{Slice, 2 * Slice, 3 * Slice}));
}

void TestInvoicePoll::sellerNameIsBoundNotSpliced()
{
    // A name full of quotes that would break the query, or change its condition, if it were pasted
    // into the query text.
    const QString name = u"Li's Motors' or ''='"_s;
    QVERIFY(m_invoices->addDealer(name, u"440100555555555"_s));
    addInvoice(Today, u"LSVAA49J132047951"_s, u"440100555555555"_s);
    addInvoice(Today, u"LSVAA49J132047952"_s);
    // EID 3 is given here directly instead of DealerId.
    auto poll = std::make_unique<InvoicePoll>(*m_business, m_prompt, m_clock, 3, name);
    poll->setDataSource(DataSource);
    // Only the invoice carrying this dealer's number is stored, not the other dealer's.
    QCOMPARE(runOnce(*poll), 1);
    const QList<StoredRow> rows = storedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().eid, 3);
    QCOMPARE(rows.first().values.at(10), u"LSVAA49J132047951"_s);
}

void TestInvoicePoll::unknownDealerImportsNothing()
{
    addInvoice(Today, u"LSVAA49J132047951"_s);
    auto poll = std::make_unique<InvoicePoll>(*m_business, m_prompt, m_clock, DealerId, u"没有这家公司"_s);
    poll->setDataSource(DataSource);
    QCOMPARE(runOnce(*poll), 0);
    QVERIFY(storedRows().isEmpty());
}

void TestInvoicePoll::missingDataSourceImportsNothingQuietly_data()
{
    QTest::addColumn<QString>("dataSource");
    // A name with no data source, an empty name, and a name with a connection-string part added.
    QTest::newRow("not defined") << u"jdcxs_invoice10"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("connection string in the name") << u"jdcxs_invoice21;DRIVER=SQLite3"_s;
}

void TestInvoicePoll::missingDataSourceImportsNothingQuietly()
{
    QFETCH(QString, dataSource);
    addInvoice(Today, u"LSVAA49J132047951"_s);
    auto poll = makePoll(m_prompt);
    poll->setDataSource(dataSource);
    QSignalSpy hidden(poll.get(), &InvoicePoll::printChoicesHidden);
    // The timer's run stays quiet and tries again.
    QCOMPARE(runOnce(*poll, false), 0);
    QVERIFY(m_prompt.shown.isEmpty());
    // The clerk who asked is told, the system's sentence first.
    QCOMPARE(runOnce(*poll), 0);
    QVERIFY(storedRows().isEmpty());
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown.first().icon, UserPrompt::Icon::Warning);
    // The shown text begins with readFailedText for the name; more may follow it.
    QVERIFY2(m_prompt.lastText().startsWith(InvoicePoll::readFailedText(dataSource, QString())),
             qPrintable(m_prompt.lastText()));
    QCOMPARE(hidden.size(), 1); // the panel's update still hides the print choices

    // The name saved next takes effect at the next run.
    poll->setDataSource(DataSource);
    QCOMPARE(runOnce(*poll), 1);
}

void TestInvoicePoll::failedStoreShowsMessageAndEndsTheRun()
{
    addInvoice(Today, u"LSVAA49J132047951"_s);
    addInvoice(Today, u"LSVAA49J13REFUSED"_s);
    addInvoice(Today, u"LSVAA49J132047953"_s);
    // The store refuses one declaration, as a full disk would.
    QCOMPARE(refuseInsertsOf(*m_business, u"TaxValues"_s, u"REFUSED"_s), QString());

    auto poll = makePoll(m_prompt);
    QSignalSpy stored(poll.get(), &InvoicePoll::declarationsStored);
    // The first invoice is stored, the second is refused and ends the run, and the third is never
    // reached.
    QCOMPARE(runOnce(*poll), 1);
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown.first().text, u"自动获取数据时出错!!"_s);
    QCOMPARE(m_prompt.shown.first().icon, UserPrompt::Icon::Error);
    QCOMPARE(m_prompt.shown.first().title, u"系统提示"_s);
    // The one stored before stays and shows in the lists; the row after is not read.
    QCOMPARE(storedRows().size(), 1);
    QCOMPARE(stored.size(), 1);

    // A store that cannot even be searched stops the run the same way.
    m_prompt.clear();
    // With the store closed even the search for declared VINs fails, so nothing is stored.
    m_business->CloseDB();
    QCOMPARE(runOnce(*poll), 0);
    // On a server the cause is named below.
    QCOMPARE(m_prompt.texts(), QStringList{TestBackend::onServer()
                                               ? u"自动获取数据时出错!!\r\n"_s + m_business->connectionError()
                                               : u"自动获取数据时出错!!"_s});
}

void TestInvoicePoll::tickDuringARunStartsNoSecondRun()
{
    addInvoice(Today, u"LSVAA49J132047951"_s);
    ReentrantPrompt prompt;
    auto poll = makePoll(prompt);
    QSignalSpy period(poll.get(), &InvoicePoll::periodSet);
    QSignalSpy finished(poll.get(), &InvoicePoll::runFinished);

    // While the reader works.
    QVERIFY(poll->tick());
    QVERIFY(poll->isBusy());
    // While busy, both ways of starting a run are refused.
    QVERIFY(!poll->tick());
    QVERIFY(!poll->updateNow());
    QVERIFY(finished.wait(20000));
    QCOMPARE(period.size(), 1);
    QVERIFY(!poll->isBusy());

    // While the failure message is open.
    m_business->CloseDB();
    addInvoice(Today, u"LSVAA49J132047952"_s);
    QList<bool> startedWhileOpen;
    // Ticks while the failure message is open; the tick must be refused, since the run has not yet
    // finished.
    prompt.whileOpen = [&] { startedWhileOpen.append(poll->tick()); };
    QVERIFY(poll->tick());
    // The second run ends only after its message is shown, so the wait polls until two finishes
    // have come.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 20000);
    QCOMPARE(startedWhileOpen, QList<bool>{false});
    QCOMPARE(period.size(), 2);

    // The poll timer runs every 8 seconds once started.
    poll->start();
    QVERIFY(poll->timer().isActive());
    // Each timer tick starts a run, so a busy flag is what keeps runs from overlapping.
    QCOMPARE(poll->timer().interval(), 8000);
}

void TestInvoicePoll::busyDataSourceDoesNotHoldTheWindow()
{
    addInvoice(Today, u"LSVAA49J132047951"_s);
    // Another program holds the invoice database; the driver waits for it.
    QSqlDatabase holder = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"holder"_s);
    holder.setDatabaseName(m_odbc->databaseFile());
    QVERIFY(holder.open());
    QSqlQuery hold(holder);
    // An exclusive transaction keeps the data source's reads waiting until the commit.
    QVERIFY(hold.exec(u"BEGIN EXCLUSIVE"_s));

    auto poll = makePoll(m_prompt);
    QSignalSpy finished(poll.get(), &InvoicePoll::runFinished);
    QVERIFY(poll->updateNow());
    int turns = 0;
    QTimer beat;
    connect(&beat, &QTimer::timeout, this, [&turns] { ++turns; });
    beat.start(10);
    // The window goes on handling events all the while: twenty beats come
    // while the run still waits for the data source.
    QTRY_VERIFY2_WITH_TIMEOUT(turns >= 20, qPrintable(QString::number(turns)), 20000);
    QVERIFY(poll->isBusy());
    QCOMPARE(finished.size(), 0);

    QVERIFY(hold.exec(u"COMMIT"_s));
    // The query is released before the connection is closed.
    hold = QSqlQuery();
    holder.close();
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().first().toInt(), 1);
    // The last handle is dropped before removeDatabase so Qt finds the connection no longer in
    // use.
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"holder"_s);
}

void TestInvoicePoll::synchronousRunForTheCommandLine()
{
    addInvoice(Today, u"LSVAA49J132047951"_s);
    addInvoice(Today.addDays(-91), u"LSVAA49J132047952"_s);
    // The command-line path: a connection opened by hand and InvoiceImport run directly, with no
    // poll, timer or signals.
    InvoiceConnection connection;
    QVERIFY2(connection.open(DataSource, InvoiceLogin()), qPrintable(connection.lastError()));
    InvoiceImport import(*m_business, m_prompt, m_clock);
    // The 91-day-old invoice is outside the window, so only one is stored.
    const InvoiceImport::Outcome outcome = import.importFrom(connection, DealerId, Dealer);
    QCOMPARE(outcome.stored, 1);
    QVERIFY(!outcome.failed);
    QVERIFY(!connection.isOpen()); // released at the end of the run
    QCOMPARE(storedRows().size(), 1);
}

void TestInvoicePoll::loginComesFromTheSettings()
{
    QTemporaryDir settingsDir;
    IniSettingsStore settings(settingsDir.path(), nullptr);
    Registry registry(settings);
    // Settings left empty give the default user and password.
    InvoiceLogin login = InvoiceLogin::fromRegistry(registry);
    QCOMPARE(login.user, u"dba"_s);
    QCOMPARE(login.password, u"kwz"_s);

    // Once set, the user and password come from the settings, and the semicolon in the password is
    // kept as written.
    registry.SetRegString(Registry::Hive::LocalMachine, u"SOFTWARE\\Norvik"_s, u"dataSourceUser"_s,
                          u"clerk"_s);
    registry.SetRegString(Registry::Hive::LocalMachine, u"SOFTWARE\\Norvik"_s, u"dataSourcePassword"_s,
                          u"s3;cret"_s);
    login = InvoiceLogin::fromRegistry(registry);
    QCOMPARE(login.user, u"clerk"_s);
    QCOMPARE(login.password, u"s3;cret"_s);
}

void TestInvoicePoll::controlCharactersAreRemoved_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("LF in the buyer") << u"ghdw"_s << u"张\n三"_s << u"张三"_s;
    QTest::newRow("CR LF in the model") << u"cpxh"_s << u"桑塔纳\r\nSVW7182"_s << u"桑塔纳SVW7182"_s;
    QTest::newRow("CR at the end of the address")
        << u"dz"_s << u"广州市天河路1号\r"_s << u"广州市天河路1号"_s;
    QTest::newRow("backspace in the telephone") << u"dh"_s << u"020\b-123"_s << u"020-123"_s;
    // C0 characters anywhere in a value are removed, not only line breaks.
    QTest::newRow("other C0 in the tonnage") << u"dw"_s << u"\u00011.5\u001F"_s << u"1.5"_s;
    QTest::newRow("tab and form feed in the engine number") << u"fdjhm"_s << u"E12\t34\f5"_s << u"E12345"_s;
    QTest::newRow("LF in the VIN") << u"cjhm"_s << u"LSVAA49J1\n32047951"_s << u"LSVAA49J132047951"_s;
    QTest::newRow("escape in the VIN") << u"cjhm"_s << u"LSVAA49J1\u001B32047951"_s << u"LSVAA49J132047951"_s;
}

void TestInvoicePoll::controlCharactersAreRemoved()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    InvoiceDatabase::Invoice invoice;
    invoice.kprq = Today;
    invoice.cjhm = u"LSVAA49J132047951"_s;
    invoice.nsrsbh = DealerNumber;
    QVERIFY(m_invoices->addInvoice(invoice));
    // Changes every row, and the database holds only the one just added.
    QVERIFY(m_invoices->exec(u"UPDATE bdjdcxstyfp SET %1 = ?"_s.arg(column), {value}));

    auto poll = makePoll(m_prompt);
    QCOMPARE(runOnce(*poll), 1);
    const QList<StoredRow> rows = storedRows();
    QCOMPARE(rows.size(), 1);
    // Still 29 values, so the declaration can be shown, printed and exported.
    QCOMPARE(rows.first().values.size(), 29);
    QCOMPARE(rows.first().values.last(), u"现金"_s);
    QCOMPARE(rows.first().values.at(DeclarationFields::position(column) - 1), expected);
    // No character below 0x20 is left, since a line break would split the payload into more than
    // 29 values.
    for (const QString& v : rows.first().values) {
        for (const QChar c : v)
            QVERIFY2(c.unicode() >= 0x20, qPrintable(v));
    }
    QVERIFY(m_prompt.shown.isEmpty());
    // The same vehicle is found declared at the next poll.
    QCOMPARE(runOnce(*poll), 0);
    QCOMPARE(storedRows().size(), 1);
}

void TestInvoicePoll::badInvoiceIsPassedOverAndToldOnce()
{
    addInvoice(Today, u"LSVAA49J132047951"_s);
    InvoiceDatabase::Invoice bad;
    bad.kprq = Today;
    bad.jdhm = u"00099999"_s;
    bad.cjhm = u"LSVAA49J132047952"_s;
    bad.nsrsbh = DealerNumber;
    QVERIFY(m_invoices->addInvoice(bad));
    // 张, half a surrogate pair, 三: bytes of a damaged record that the
    // driver hands over as they are.
    QVERIFY(m_invoices->exec(
        u"UPDATE bdjdcxstyfp SET ghdw = CAST(X'E5BCA0EDA080E4B889' AS TEXT) WHERE jdhm = '00099999'"_s));
    addInvoice(Today, u"LSVAA49J132047953"_s);

    auto poll = makePoll(m_prompt);
    // A timer run; the warning for the bad invoice is still shown, once.
    const int stored = runOnce(*poll, false);
    const QList<StoredRow> rows = storedRows();
    QStringList vins;
    for (const StoredRow& row : rows)
        vins.append(row.values.at(10));
    QCOMPARE(stored, 2);
    QCOMPARE(vins, (QStringList{u"LSVAA49J132047951"_s, u"LSVAA49J132047953"_s}));
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown.first().icon, UserPrompt::Icon::Warning);
    QCOMPARE(m_prompt.shown.first().text,
             InvoiceImport::faultsText({u"发票号码 00099999:纳税人名称中含有无法识别的字符"_s}));

    // Told once: the next polls pass it over quietly, and store what is new.
    addInvoice(Today, u"LSVAA49J132047954"_s);
    // The new invoice is stored, and the bad one is passed over without a new message.
    QCOMPARE(runOnce(*poll, false), 1);
    QCOMPARE(runOnce(*poll, false), 0);
    QCOMPARE(m_prompt.shown.size(), 1);
    // The button's run names it in its summary, not in a message of its own.
    QCOMPARE(runOnce(*poll), 0);
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_summaries.size(), 1);
    QVERIFY2(m_summaries.first().contains(u"发票号码 00099999:纳税人名称中含有无法识别的字符"_s),
             qPrintable(m_summaries.first()));
}

void TestInvoicePoll::updateButtonShowsTheSummary()
{
    addInvoice(Today, u"LSVAA49J132047951"_s);
    addInvoice(Today, u"LSVAA49J132047952"_s);
    auto poll = makePoll(m_prompt);
    QCOMPARE(runOnce(*poll, false), 2);
    // The timer's runs show nothing, whatever they store.
    QVERIFY(m_prompt.shown.isEmpty());
    addInvoice(Today, u"LSVAA49J132047953"_s);
    InvoiceDatabase::Invoice noVin;
    noVin.kprq = Today;
    noVin.jdhm = u"00077777"_s;
    noVin.cjhm = QVariant();
    noVin.nsrsbh = DealerNumber;
    QVERIFY(m_invoices->addInvoice(noVin));

    QCOMPARE(runOnce(*poll), 1);
    QVERIFY(m_prompt.shown.isEmpty());
    ImportSummary expected;
    expected.stored = 1;
    expected.alreadyStored = 2;
    // The invoice without a VIN is passed over and named in the summary, not stored.
    expected.passOver({0, u"00077777"_s, ImportSummary::noVinText()});
    QCOMPARE(m_summaries, QStringList{expected.messageText()});
    // The two invoices from the timer's run count as already imported.
    QVERIFY(m_summaries.first().contains(u"已经导入过的 2 条数据没有重复导入!!"_s));
    QVERIFY(m_summaries.first().contains(u"发票号码 00077777:"_s + ImportSummary::noVinText()));
}

void TestInvoicePoll::fullDiskIsToldAsSuch()
{
    // On a server the store's size limit cannot be set here.
    if (TestBackend::onServer())
        QSKIP("the server's disk is the server's: its own error text tells");
    for (int i = 0; i < 300; ++i)
        addInvoice(Today, u"LSVAA49J1%1"_s.arg(i, 8, 10, QChar(u'0')));
    // The store may not grow: once its pages are full, an insert fails as on a full disk.
    QCOMPARE(m_business->ExecNoQuery(u"PRAGMA max_page_count = 1"_s), QString());
    auto poll = makePoll(m_prompt);
    // Fewer than the 300 invoices are stored before the store is full.
    QVERIFY(runOnce(*poll) < 300);
    // Exactly one message is shown: the text DiskSpace gives for a full disk.
    QCOMPARE(m_prompt.texts(), QStringList{DiskSpace::fullText()});
    QCOMPARE(m_prompt.shown.first().icon, UserPrompt::Icon::Error);
}

QTEST_GUILESS_MAIN(TestInvoicePoll)
#include "tst_invoicepoll.moc"
