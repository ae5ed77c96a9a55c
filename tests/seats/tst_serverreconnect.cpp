/*
 * Drives a PostgreSQL test server through halts and restarts while store objects, the main window,
 * the dealer choice and the invoice import each keep the one connection they were built with. Each
 * test checks the error text that names the server, what did or did not reach the tables, and that
 * the same objects work again once the server is back. init makes a fresh database per test, named
 * reconnect1, reconnect2 and so on, and keeps its URL in m_url. Row counts come from scalar(),
 * which uses a separate connection reopened for every statement so that it outlives the restarts
 * itself.
 */
#include "declaration/MainForm.h"
#include "import/InvoiceImport.h"
#include "pictures/PictureButton.h"
#include "platform/IniSettingsStore.h"
#include "settings/Registry.h"
#include "shell/MainWindow.h"
#include "startup/DealerChoice.h"
#include "store/DBClass.h"
#include "store/DatabaseUrl.h"
#include "store/EDBClass.h"
#include "store/FieldTable.h"
#include "store/ServerConnection.h"
#include "store/TaxValuesRow.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/seats/PgTestServer.h"
#include "tests/shell/SampleDealer.h"

#include <QComboBox>
#include <QTemporaryDir>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns DBClass::PayloadValues fields joined by newlines, all "x" except field 0 and field 20,
// which holds the VIN; it needs PayloadValues above 20. Two calls with the same VIN give equal
// strings, which the store then reports as Duplicate even with another date.
QString payload(const QString& vin)
{
    QStringList values(DBClass::PayloadValues, u"x"_s);
    values[0] = u"张三"_s;
    values[20] = vin;
    return values.join(u'\n');
}

} // namespace

// A store whose server goes away: the failing step names the server, what
// was under way is not half written, and once the server is back the same
// store object works again without being opened anew.
class TestServerReconnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void serverStoppedAndStartedAgain();
    void transactionCutOffIsNotHalfWritten();
    void loginRefusedOnReconnect();
    void windowStaysUsable();
    void dealerChoiceNamesTheServer();
    void pollTellsAnOutageOnce();

private:
    // Parses m_url anew on each call and drops the error text, so m_url must already be a URL that
    // parses, as init makes it.
    DatabaseUrl url() const
    {
        QString error;
        return *DatabaseUrl::parse(m_url, &error);
    }
    // Runs statement on the server through a connection of the test's own.
    QVariant scalar(const QString& statement);
    // A failed count comes back from scalar as text, and converting that text gives 0.
    qint64 declarations() { return scalar(u"SELECT count(*) FROM TaxValues"_s).toLongLong(); }

    std::unique_ptr<PgTestServer> m_server;
    QString m_url;
    // Only grows, so each test's database name is unused on the server.
    int m_databases = 0;
};

void TestServerReconnect::initTestCase()
{
    VARDECK_START_TEST_SERVER(m_server);
}

void TestServerReconnect::cleanupTestCase()
{
    m_server.reset();
}

void TestServerReconnect::init()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error())); // after a test that failed halted
    const QString name = u"reconnect%1"_s.arg(++m_databases);
    QVERIFY2(m_server->createDatabase(name), qPrintable(m_server->error()));
    m_url = m_server->url(name);
}

void TestServerReconnect::cleanup()
{
    // Runs after scalar's local handles are gone, so the named connection can be dropped between
    // tests.
    QSqlDatabase::removeDatabase(u"reconnect-check"_s);
}

QVariant TestServerReconnect::scalar(const QString& statement)
{
    // The inner braces destroy the QSqlDatabase and QSqlQuery before returning, so no handle still
    // holds the connection when cleanup removes it.
    QVariant value;
    {
        // The connection is added once and then reused; passing false keeps database() from
        // opening it with the old settings.
        QSqlDatabase db = QSqlDatabase::contains(u"reconnect-check"_s)
                              ? QSqlDatabase::database(u"reconnect-check"_s, false)
                              : QSqlDatabase::addDatabase(u"QPSQL"_s, u"reconnect-check"_s);
        db.close(); // the server may have been restarted since
        url().applyTo(db);
        if (!db.open())
            return QVariant(u"no connection: "_s + db.lastError().text());
        QSqlQuery q(db);
        // Only the first column of the first row is read.
        if (q.exec(statement) && q.next())
            value = q.value(0);
        else
            value = QString(u"failed: "_s + q.lastError().text());
        db.close();
    }
    return value;
}

void TestServerReconnect::serverStoppedAndStartedAgain()
{
    DBClass store(url());
    QVERIFY2(store.isConnected(), qPrintable(store.connectionError()));
    qint64 id = 0;
    QCOMPARE(store.addDeclaration(payload(u"LSVAB2180E2100001"_s), QDate(2024, 3, 1), 1, &id),
             DBClass::StoreOutcome::Stored);

    QVERIFY2(m_server->halt(), qPrintable(m_server->error()));
    // describe() gives the server's name as the store puts it into its messages, and each expected
    // text is built from it.
    const QString server = url().describe();
    // The connection was cut, and connecting again finds no server.
    QCOMPARE(store.addDeclaration(payload(u"LSVAB2180E2100002"_s), QDate(2024, 3, 1), 1, &id),
             DBClass::StoreOutcome::Failed);
    // With the server down, the cut connection is followed by a failed reconnect, so the text is
    // the unreachable one, not the lost one.
    QCOMPARE(store.GetErrInfo(), ServerConnection::unreachableText(server));
    QVERIFY(!store.SelectRec(u"Select * From TaxValues"_s));
    QCOMPARE(store.GetErrInfo(), ServerConnection::unreachableText(server));
    QVERIFY(store.GetErrInfo().contains(server));
    QVERIFY(!store.isConnected());
    QCOMPARE(store.connectionError(), ServerConnection::unreachableText(server));

    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    // The server is back and the same store, never reopened, stores the second VIN; with the
    // first, that makes 2 rows.
    QCOMPARE(store.addDeclaration(payload(u"LSVAB2180E2100002"_s), QDate(2024, 3, 1), 1, &id),
             DBClass::StoreOutcome::Stored);
    // Same VIN as the first row with another date: reported Duplicate, so the count stays at 2.
    QCOMPARE(store.addDeclaration(payload(u"LSVAB2180E2100001"_s), QDate(2024, 3, 2), 1, nullptr),
             DBClass::StoreOutcome::Duplicate);
    QCOMPARE(declarations(), 2);

    // A restart between two steps: a query, or a transaction about to
    // begin, that finds the connection cut starts again on a new one...
    QVERIFY2(m_server->halt(), qPrintable(m_server->error()));
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    bool ok = false;
    QVERIFY(store.PayloadStored(payload(u"LSVAB2180E2100001"_s), &ok));
    QVERIFY(ok);
    QVERIFY2(m_server->halt(), qPrintable(m_server->error()));
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QCOMPARE(store.addDeclaration(payload(u"LSVAB2180E2100003"_s), QDate(2024, 3, 1), 1, &id),
             DBClass::StoreOutcome::Stored);
    QCOMPARE(declarations(), 3);
    // ...but a write on its own is never run twice: it fails, and the next one
    // goes through.
    QVERIFY2(m_server->halt(), qPrintable(m_server->error()));
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    // The date is written as a #…# literal in the statement itself, and the payload is bound to
    // the single placeholder.
    const QString insert = u"Insert Into TaxValues (TaxValues, FillDate, EID) Values (?, #2024-03-01#, 1)"_s;
    // A lone write that meets the cut connection is not retried, so it returns the lost text and
    // the count stays at 3; the next identical call reconnects and adds row 4.
    QCOMPARE(store.ExecNoQuery(insert, {payload(u"LSVAB2180E2100004"_s)}),
             ServerConnection::lostText(server));
    QCOMPARE(declarations(), 3);
    QCOMPARE(store.ExecNoQuery(insert, {payload(u"LSVAB2180E2100004"_s)}), QString());
    QCOMPARE(declarations(), 4);
}

void TestServerReconnect::transactionCutOffIsNotHalfWritten()
{
    DBClass store(url());
    QVERIFY2(store.isConnected(), qPrintable(store.connectionError()));
    // An empty string from these store calls means success.
    QCOMPARE(store.beginImmediate(), QString());
    qint64 id = 0;
    const FieldTable first = TaxValuesRow::forInsert(payload(u"LSVAB2180E2100001"_s), QDate(2024, 3, 1), 1);
    QCOMPARE(store.InsertRecRID(u"TaxValues"_s, first, u"ID"_s, id), QString());

    QVERIFY2(m_server->halt(), qPrintable(m_server->error()));
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    const QString lost = ServerConnection::lostText(url().describe());
    const FieldTable second = TaxValuesRow::forInsert(payload(u"LSVAB2180E2100002"_s), QDate(2024, 3, 1), 1);
    // The restart ended the server's transaction, so the insert, later ones and even commit all
    // return the lost text.
    QCOMPARE(store.InsertRecRID(u"TaxValues"_s, second, u"ID"_s, id), lost);
    // The server is back, but the transaction is gone: nothing runs outside
    // it until the caller has given it up.
    const FieldTable third = TaxValuesRow::forInsert(payload(u"LSVAB2180E2100003"_s), QDate(2024, 3, 1), 1);
    QCOMPARE(store.InsertRecRID(u"TaxValues"_s, third, u"ID"_s, id), lost);
    QCOMPARE(store.commit(), lost);
    // The first insert ran inside the transaction the restart ended, so nothing reached the table.
    QCOMPARE(declarations(), 0);

    // Only after rollback does the store run statements again; then only the third payload is
    // present, which string_agg over one row returns unchanged.
    store.rollback();
    QCOMPARE(store.InsertRecRID(u"TaxValues"_s, third, u"ID"_s, id), QString());
    QCOMPARE(scalar(u"SELECT string_agg(TaxValues, ',') FROM TaxValues"_s).toString(),
             payload(u"LSVAB2180E2100003"_s));
}

void TestServerReconnect::loginRefusedOnReconnect()
{
    // The store logs in as a role of its own, which the test then locks out.
    scalar(u"CREATE ROLE clerk LOGIN SUPERUSER"_s);
    QString error;
    // Swaps the test user for the clerk role in the URL text, so the store logs in as clerk on the
    // same database.
    const std::optional<DatabaseUrl> clerk =
        DatabaseUrl::parse(QString(m_url).replace(PgTestServer::user() + u'@', u"clerk@"_s), &error);
    QVERIFY2(clerk, qPrintable(error));

    EDBClass dealers(*clerk);
    QVERIFY2(dealers.isConnected(), qPrintable(dealers.connectionError()));
    QVERIFY(dealers.SetIniData(u"甲汽车销售公司"_s, u"地址"_s, u"电话"_s, u"110105"_s, u"11101"_s, u"银行"_s,
                               u"1"_s, u"5112"_s, u"110"_s));

    scalar(u"ALTER ROLE clerk NOLOGIN"_s);
    // The network cut the connection: the server ends it.
    QCOMPARE(
        scalar(u"SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE usename = 'clerk'"_s)
            .toInt(),
        1);
    // Connecting again is refused, and told so.
    const QString refused = ServerConnection::refusedText(clerk->describe(), u"\x01"_s);
    const QString refusal = refused.left(refused.indexOf(u'\x01'));
    QVERIFY(!dealers.SetIniData(u"乙汽车销售公司"_s, u"地址"_s, u"电话"_s, u"110106"_s, u"11101"_s, u"银行"_s,
                                u"2"_s, u"5112"_s, u"110"_s));
    QVERIFY2(dealers.GetErrInfo().startsWith(refusal), qPrintable(dealers.GetErrInfo()));
    QVERIFY(dealers.GetErrInfo().contains(u"clerk"_s));
    QVERIFY(!dealers.SelectRec(u"Select * From Enterprise"_s));
    QVERIFY2(dealers.GetErrInfo().startsWith(refusal), qPrintable(dealers.GetErrInfo()));

    scalar(u"ALTER ROLE clerk LOGIN"_s);
    // With login allowed again, the same store reconnects; only the first dealer is there, so the
    // refused SetIniData wrote nothing.
    const std::optional<RecordSet> rs = dealers.SelectRec(u"Select Name From Enterprise"_s);
    QVERIFY2(rs, qPrintable(dealers.GetErrInfo()));
    QCOMPARE(rs->value(0).toString(), u"甲汽车销售公司"_s);
    QCOMPARE(scalar(u"SELECT count(*) FROM Enterprise"_s).toInt(), 1);
}

void TestServerReconnect::windowStaysUsable()
{
    DBClass business(url());
    EDBClass dealers(url());
    addSampleDealer(dealers);
    MockUserPrompt prompt;
    MockClock clock{QDate(2007, 5, 1)};
    // Form and window share the business store, the prompt and the clock, so the Save click stores
    // through the store the test controls.
    MainForm form{1, business, dealers, prompt, clock};
    MainWindow window{form, business, prompt, clock};
    window.openWindow();
    fillValidDeclaration(form.model());
    const QString server = url().describe();

    QVERIFY2(m_server->halt(), qPrintable(m_server->error()));
    // With the server halted, Save shows exactly one error prompt with the unreachable text.
    QTest::mouseClick(window.button(ToolbarButton::Save), Qt::LeftButton);
    QCOMPARE(prompt.texts(), QStringList{ServerConnection::unreachableText(server)});
    QCOMPARE(prompt.shown.first().icon, UserPrompt::Icon::Error);
    prompt.clear();
    // A second click gives the same single message, and the model keeps record id 0, so nothing
    // was stored.
    QTest::mouseClick(window.button(ToolbarButton::Save), Qt::LeftButton);
    QCOMPARE(prompt.texts(), QStringList{ServerConnection::unreachableText(server)});
    QCOMPARE(form.model().curRecId(), qint64(0));

    // The server is back: the same click stores the declaration, and the list shows it.
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    prompt.clear();
    QTest::mouseClick(window.button(ToolbarButton::Save), Qt::LeftButton);
    // After the restart the click shows the two prompts of a normal add, and the query box lists
    // the new record under its id.
    QCOMPARE(prompt.texts(), (QStringList{u"是否要增加记录？"_s, u"增加成功！"_s}));
    QVERIFY(form.model().curRecId() > 0);
    QCOMPARE(window.queryBox()->count(), 1);
    QCOMPARE(window.queryBox()->itemData(0).toLongLong(), form.model().curRecId());
    QCOMPARE(declarations(), 1);
}

void TestServerReconnect::dealerChoiceNamesTheServer()
{
    EDBClass dealers(url());
    const qint64 id = addSampleDealer(dealers);
    QTemporaryDir dir;
    IniSettingsStore settings(dir.filePath(u"settings"_s));
    Registry registry(settings);
    MockUserPrompt prompt;
    DealerChoice choice(dealers, registry, prompt);
    const QString server = url().describe();

    QVERIFY2(m_server->halt(), qPrintable(m_server->error()));
    // A dealer shown before the server went, and no list at all while it is away.
    CurrentDealer chosen;
    // The dealer was shown before the halt; choosing it stays on the choice.
    QCOMPARE(choice.choose(DealerChoice::Item{u"甲汽车销售公司"_s, id}, chosen), DealerChoice::Next::Stay);
    QVERIFY(choice.loadDealerList().isEmpty());
    QCOMPARE(choice.choose(std::nullopt, chosen), DealerChoice::Next::Stay);
    // Three calls while the server is down leave two prompts, both with the unreachable text.
    QCOMPARE(prompt.texts(), QStringList(2, ServerConnection::unreachableText(server)));
    QCOMPARE(prompt.shown.last().icon, UserPrompt::Icon::Error);

    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QCOMPARE(choice.loadDealerList().size(), 1);
    // With the server back, the list holds the one sample dealer, and choosing it moves on and
    // fills chosen.id.
    QVERIFY(choice.choose(DealerChoice::Item{u"甲汽车销售公司"_s, id}, chosen) != DealerChoice::Next::Stay);
    QCOMPARE(chosen.id, id);
}

void TestServerReconnect::pollTellsAnOutageOnce()
{
    DBClass business(url());
    MockUserPrompt prompt;
    MockClock clock{QDate(2026, 12, 13)};
    InvoiceImport import(business, prompt, clock);
    const auto invoices = [](const QString& vin) {
        return ImportedInvoiceList{{payload(vin), vin, u"00000001"_s, QString()}};
    };
    QCOMPARE(import.store(invoices(u"LSVAB2180E2100001"_s), 7).stored, 1);

    QVERIFY2(m_server->halt(), qPrintable(m_server->error()));
    // The import's message puts its own line first, then CRLF, then the store's text.
    const QString failed = InvoiceImport::storeFailedText() + u"\r\n"_s;
    // The first failure of an outage is prompted once.
    const InvoiceImport::Outcome first = import.store(invoices(u"LSVAB2180E2100002"_s), 7);
    QVERIFY(first.failed);
    // The batch met the cut connection; storing alone, the store found the server gone.
    QCOMPARE(prompt.texts(), QStringList{failed + ServerConnection::unreachableText(url().describe())});
    // The polls that follow every 8 seconds do not stand in the clerk's way...
    QVERIFY(import.store(invoices(u"LSVAB2180E2100002"_s), 7).failed);
    QVERIFY(import.store(invoices(u"LSVAB2180E2100002"_s), 7).failed);
    QCOMPARE(prompt.shown.size(), 1);
    // ...but the clerk's own update is answered.
    import.tellServerAgain();
    QVERIFY(import.store(invoices(u"LSVAB2180E2100002"_s), 7).failed);
    QCOMPARE(prompt.texts().last(), failed + ServerConnection::unreachableText(url().describe()));

    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    prompt.clear();
    // After the restart the stored batch gives no prompt, and the table holds both VINs.
    const InvoiceImport::Outcome back = import.store(invoices(u"LSVAB2180E2100002"_s), 7);
    QVERIFY(!back.failed);
    QCOMPARE(back.stored, 1);
    QVERIFY(prompt.shown.isEmpty());
    QCOMPARE(declarations(), 2);

    // A later outage is told again.
    QVERIFY2(m_server->halt(), qPrintable(m_server->error()));
    // prompt was cleared before the successful store, so one shown prompt means the new outage was
    // reported again.
    QVERIFY(import.store(invoices(u"LSVAB2180E2100003"_s), 7).failed);
    QCOMPARE(prompt.shown.size(), 1);
}

// QTEST_MAIN gives the widget tests an application object, which they need for the window and the
// clicks.
QTEST_MAIN(TestServerReconnect)
#include "tst_serverreconnect.moc"
