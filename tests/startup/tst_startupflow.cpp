/*
 * Drives StartupFlow from start up to the point where it would open the main window. It runs
 * either on dealer and business files in a temporary data folder or on a server address that
 * cannot be reached. The fixture records each main-window request in opened instead of opening a
 * window, and the mock prompt records messages. start opens the choice window. Its ok then refuses
 * with a message and stays, shows the notice, or requests the main window at once, and the
 * notice's ok makes that request later. The daily backup object exists from start but copies only
 * after the main window is requested.
 */
#include "backup/DailyBackup.h"
#include "backup/RestoreJournal.h"
#include "backup/StoreRestore.h"
#include "platform/IniSettingsStore.h"
#include "settings/ChosenStore.h"
#include "settings/Registry.h"
#include "startup/StartupFlow.h"
#include "startup/ui/DealerChoiceWindow.h"
#include "startup/ui/NoticeWindow.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "tests/mock/MockUserPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The start of Vardeck up to the main window, on the files of a temporary
// data folder or on a server store that cannot be reached. The main window
// itself is left out: the flow only asks for it.
class TestStartupFlow : public QObject
{
    Q_OBJECT

private:
    // One main-window request: the dealer, whether it came straight from the choice window rather
    // than through the notice, and the data source name handed along.
    struct Opened
    {
        CurrentDealer dealer;
        bool fromChoice = false;
        QString dataSource;
    };

    struct Fixture
    {
        // An empty url keeps the store on the files of the Data folder, and any other url points
        // it at a server. chosen is built from dir, which is declared earlier, so the folder
        // exists by then.
        explicit Fixture(const QString& url = QString())
            : chosen(url, dir.filePath(u"Data"_s), QString(), dir.filePath(u"xdg"_s))
        {
        }
        // Both files, as a dealer added in the dealer editor and the main
        // window that opened on them leave them.
        void addDealer()
        {
            // The business file object is constructed alongside the dealer table, so the folder
            // holds both files, which the backup case checks for.
            DBClass business(chosen.bizDataFile());
            EDBClass dealers(chosen.dealerFile());
            QVERIFY(dealers.SetIniData(u"甲汽车销售公司"_s, u"地址"_s, u"0100"_s, u"110108123456789"_s,
                                       u"111010800"_s, u"银行"_s, u"1"_s, u"1"_s, u"1"_s));
        }
        QString backupFolder() const { return dir.filePath(u"Backup"_s); }

        QTemporaryDir dir;
        IniSettingsStore settings{dir.filePath(u"settings"_s), nullptr};
        Registry registry{settings};
        MockUserPrompt prompt;
        ChosenStore chosen;
        QList<Opened> opened;
        // The flow is declared last, after everything it is handed. Its callback only appends to
        // opened, so no window is ever built.
        StartupFlow flow{chosen, settings, registry, prompt,
                         [this](const CurrentDealer& dealer, bool fromChoice, const QString& dataSource) {
                             opened.append({dealer, fromChoice, dataSource});
                         }};
    };

    // A restore cut off while it prepared the new files: nothing else changed.
    static void leaveCutOffRestore(const QString& dataFolder, const QString& backupFolder)
    {
        // Only a work folder and a journal naming the backup are left behind. This matches a
        // restore that stopped before replacing any data file. save answers an empty string on
        // success.
        QVERIFY(QDir().mkpath(RestoreJournal::workFolderOf(dataFolder)));
        RestoreJournal journal;
        journal.backupFolder = backupFolder;
        QCOMPARE(journal.save(RestoreJournal::workFolderOf(dataFolder)), QString());
    }

private slots:
    void refusalsKeepTheChoiceOpen_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("message"); // empty: the store's own reason
        QTest::newRow("no dealer yet") << QString() << u"当前没有企业，请先初始化您的企业信息！"_s;
        QTest::newRow("server that cannot be reached")
            << u"postgresql://clerk@127.0.0.1:1/vardeck"_s << QString();
        // Not "no dealer yet": the address is what is wrong.
        QTest::newRow("address that names no server")
            << u"postgresql://clerk@127.0.0.1:1/vardeck?sslmode=x y"_s << QString();
    }

    void refusalsKeepTheChoiceOpen()
    {
        QFETCH(QString, url);
        QFETCH(QString, message);

        Fixture f(url);
        f.flow.start();
        QVERIFY(f.flow.choiceWindow());
        QVERIFY(f.flow.choiceWindow()->isVisible());
        QSignalSpy editor(&f.flow, &StartupFlow::dealerEditorRequested);

        f.flow.choiceWindow()->ok();
        // A refusal shows exactly one prompt. For a missing dealer it is the fixed text; for a
        // server it is an error carrying the store's own reason.
        QCOMPARE(f.prompt.shown.size(), 1);
        if (message.isEmpty()) {
            QCOMPARE(f.prompt.shown.first().icon, UserPrompt::Icon::Error);
            QVERIFY(!f.prompt.lastText().isEmpty());
        } else {
            QCOMPARE(f.prompt.lastText(), message);
        }
        // Nothing is requested, no notice appears and the choice window stays open. The backup
        // object already exists nonetheless.
        QVERIFY(f.opened.isEmpty());
        QVERIFY(!f.flow.notice());
        QVERIFY(f.flow.choiceWindow() && f.flow.choiceWindow()->isVisible());
        // Both stores have their daily copy: a server's is its archive.
        QVERIFY(f.flow.dailyBackup());

        // The way out of a first run: the dealer editor.
        emit f.flow.choiceWindow()->dealerEditorRequested();
        // The choice window's request is relayed through the flow's own signal.
        QCOMPARE(editor.count(), 1);
    }

    void theNotice_data()
    {
        QTest::addColumn<bool>("turnOff");
        QTest::newRow("shown again next time") << false;
        QTest::newRow("turned off") << true;
    }

    void theNotice()
    {
        QFETCH(bool, turnOff);

        Fixture f;
        f.addDealer();
        f.flow.start();
        // With a dealer and no notice setting, ok shows no prompt and switches to the notice. The
        // choice window goes away asynchronously, so its absence is polled.
        f.flow.choiceWindow()->ok();
        QVERIFY(f.prompt.shown.isEmpty());
        QVERIFY(f.flow.notice());
        QVERIFY(f.flow.notice()->isVisible());
        QVERIFY(f.opened.isEmpty());
        QTRY_VERIFY(!f.flow.choiceWindow());

        // The checkbox decides whether the notice is turned off. Either way, ok requests the main
        // window, flagged as not coming straight from the choice window.
        f.flow.notice()->check()->setChecked(turnOff);
        f.flow.notice()->ok();
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened.first().dealer.name, u"甲汽车销售公司"_s);
        QVERIFY(!f.opened.first().fromChoice);
        QCOMPARE(f.registry.ShouldShowNotice(), !turnOff);
    }

    void straightToTheMainWindowWithTheDataSource()
    {
        Fixture f;
        f.addDealer();
        f.registry.TurnNoticeOff();
        // With the notice off, the data source stored before start is read by start and handed on
        // unchanged with the request.
        f.registry.SetRegString(SettingsStore::Hive::LocalMachine, Registry::settingsKey(),
                                Registry::dataSourceValue(), u"jdcxs_invoice12"_s);
        f.flow.start();
        QCOMPARE(f.flow.dataSource(), u"jdcxs_invoice12"_s);

        f.flow.choiceWindow()->ok();
        QVERIFY(!f.flow.notice());
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened.first().dealer.name, u"甲汽车销售公司"_s);
        QVERIFY(f.opened.first().fromChoice);
        QCOMPARE(f.opened.first().dataSource, u"jdcxs_invoice12"_s);
    }

    void dailyBackupOnceTheMainWindowIsUp()
    {
        Fixture f;
        f.addDealer();
        f.registry.TurnNoticeOff();
        f.flow.start();
        // The backup object is created at start, but the backup folder does not appear until the
        // main window has been requested.
        QVERIFY(f.flow.dailyBackup());
        QSignalSpy finished(f.flow.dailyBackup(), &DailyBackup::finished);
        // Not while the clerk is still choosing.
        QVERIFY(!QFileInfo::exists(f.backupFolder()));

        f.flow.choiceWindow()->ok();
        QCOMPARE(f.opened.size(), 1);
        // finished carries a success flag, then the folder taken or an error text. The copy runs
        // asynchronously, so up to a minute is allowed.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QVERIFY2(finished.first().at(0).toBool(), qPrintable(finished.first().at(1).toString()));
        const QString taken = finished.first().at(1).toString();
        // The copy lands in a subfolder of the Backup folder and holds both data files.
        QVERIFY(taken.startsWith(f.backupFolder()));
        QVERIFY(QFileInfo::exists(QDir(taken).filePath(u"Enterprise.dbf"_s)));
        QVERIFY(QFileInfo::exists(QDir(taken).filePath(u"BizData.dbf"_s)));
        QVERIFY(f.prompt.shown.isEmpty());
    }

    void cutOffRestore_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("files: settled before the choice") << QString();
        QTest::newRow("server: the files are not its store") << u"postgresql://clerk@127.0.0.1:1/vardeck"_s;
    }

    void cutOffRestore()
    {
        QFETCH(QString, url);

        Fixture f(url);
        const QString dataFolder = f.chosen.dataFolder();
        // Nothing is created at this path. It is only recorded in the journal and quoted in the
        // warning.
        const QString from = f.dir.filePath(u"Backup/2026-12-01 080000"_s);
        leaveCutOffRestore(dataFolder, from);

        f.flow.start();
        const QString work = RestoreJournal::workFolderOf(dataFolder);
        // For files, start settles the cut-off restore: one warning naming the backup, and the
        // work folder removed. For a server the files are not its store, so the journal stays and
        // nothing is shown.
        if (url.isEmpty()) {
            QCOMPARE(f.prompt.texts(), QStringList{StoreRestore::interruptedUnchangedText(from)});
            QCOMPARE(f.prompt.shown.first().icon, UserPrompt::Icon::Warning);
            QVERIFY(!QFileInfo::exists(work));
        } else {
            QVERIFY(f.prompt.shown.isEmpty());
            QVERIFY(QFileInfo::exists(QDir(work).filePath(RestoreJournal::fileName())));
        }
        // Either way, the choice window still opens afterwards.
        QVERIFY(f.flow.choiceWindow());
    }
};

QTEST_MAIN(TestStartupFlow)
#include "tst_startupflow.moc"
