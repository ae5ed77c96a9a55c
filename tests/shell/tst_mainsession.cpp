/*
 * Checks the main session that start-up builds once a dealer is chosen. Each test makes a Fixture,
 * which stores the sample dealer in the chosen store's dealer file. It then constructs a
 * MainSession over that dealer, the chosen store, the ini-backed settings and registry, and a mock
 * prompt. The window title, support caption, invoice poll and form dealer ID are read back from
 * the session. The VAT rate test follows a rate from the registry into the form's model and back
 * into the settings.
 */
#include "import/InvoicePoll.h"
#include "platform/IniSettingsStore.h"
#include "settings/ChosenStore.h"
#include "settings/Registry.h"
#include "shell/MainSession.h"
#include "store/EDBClass.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/shell/SampleDealer.h"

#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The main window of a run as the start-up builds it once the dealer is
// chosen: on the chosen store's files, with the clerk's settings.
class TestMainSession : public QObject
{
    Q_OBJECT

private:
    // Members are built in declaration order, so dir exists before chosen and settings take paths
    // inside it. The constructor body runs after all of them, so chosen.dealerFile() is ready.
    struct Fixture
    {
        Fixture()
        {
            // The dealer store is local to the constructor; only the returned ID and the name are
            // kept in dealer, which is what MainSession receives.
            EDBClass dealers(chosen.dealerFile());
            dealer.id = addSampleDealer(dealers);
            dealer.name = u"甲汽车销售公司"_s;
        }
        QTemporaryDir dir;
        ChosenStore chosen{QString(), dir.filePath(u"Data"_s), QString(), dir.filePath(u"xdg"_s)};
        IniSettingsStore settings{dir.filePath(u"settings"_s), nullptr};
        Registry registry{settings};
        MockUserPrompt prompt;
        CurrentDealer dealer;
    };

private slots:
    // The first row gives fromChoice and a support address, so the title carries the dealer name
    // and the support label shows. The second row has neither, so the title is the bare product
    // caption and the label is hidden.
    void windowAsTheStartLeftIt_data()
    {
        QTest::addColumn<bool>("fromChoice");
        QTest::addColumn<QString>("makerSite");
        QTest::addColumn<QString>("caption");
        QTest::newRow("from the choice, a support address set")
            << true << u"https://support.example"_s << u"甲汽车销售公司-Vardeck V2.0"_s;
        QTest::newRow("after the notice, no support address") << false << QString() << u"Vardeck V2.0"_s;
    }

    void windowAsTheStartLeftIt()
    {
        QFETCH(bool, fromChoice);
        QFETCH(QString, makerSite);
        QFETCH(QString, caption);

        Fixture f;
        // An empty address writes nothing, as the second row needs. The caption and label are
        // checked straight after construction, so this write must come before the session.
        if (!makerSite.isEmpty())
            f.registry.SetRegString(SettingsStore::Hive::LocalMachine, Registry::settingsKey(),
                                    MainSession::makerSiteValue(), makerSite);
        MainSession session(f.dealer, fromChoice, f.chosen, f.settings, f.registry, f.prompt, {},
                            u"jdcxs_invoice12"_s);

        QCOMPARE(session.window().windowTitle(), caption);
        auto* supportCaption = session.window().findChild<QLabel*>(u"Label4"_s);
        QVERIFY(supportCaption);
        // isVisibleTo is measured against the window, which is never shown, so it tests the
        // label's own hidden flag rather than screen visibility.
        QCOMPARE(supportCaption->isVisibleTo(&session.window()), !makerSite.isEmpty());
        // The imports are set up on the dealer and the data source of the start.
        QVERIFY(session.window().invoicePoll());
        QCOMPARE(session.window().invoicePoll()->dataSource(), u"jdcxs_invoice12"_s);
        QCOMPARE(session.form().dealerId(), f.dealer.id);
        QVERIFY(QFileInfo::exists(f.chosen.bizDataFile()));
        QVERIFY(f.prompt.shown.isEmpty());
    }

    void vatRateKeptForTheClerk()
    {
        Fixture f;
        // Seeds the remembered rate before any session exists, so the first session can only have
        // taken 6% from the registry.
        f.registry.rememberVatRate(u"6%"_s);
        {
            MainSession session(f.dealer, true, f.chosen, f.settings, f.registry, f.prompt, {}, QString());
            QCOMPARE(session.form().model().preferredRate(), u"6%"_s);
            session.form().model().setPreferredRate(u"13%"_s);
        }
        // A fresh Registry on the same settings reads 13%, so the model's change reached the
        // settings store by the time the inner session's scope ended.
        QCOMPARE(Registry(f.settings).lastVatRate(), u"13%"_s);
        MainSession next(f.dealer, true, f.chosen, f.settings, f.registry, f.prompt, {}, QString());
        QCOMPARE(next.form().model().preferredRate(), u"13%"_s);
    }
};

QTEST_MAIN(TestMainSession)
#include "tst_mainsession.moc"
