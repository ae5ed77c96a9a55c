// Vardeck: prepares, stores and prints vehicle purchase tax declarations.

#include "AppIdentity.h"
#include "BackupSettings.h"
#include "ChineseTranslation.h"
#include "ChosenStore.h"
#include "CjkFonts.h"
#include "Clock.h"
#include "CommonClass.h"
#include "DBClass.h"
#include "DailyBackup.h"
#include "DealerChoice.h"
#include "DealerChoiceWindow.h"
#include "EDBClass.h"
#include "MainForm.h"
#include "MainWindow.h"
#include "NoticeWindow.h"
#include "PlatformServices.h"
#include "QtDesktopShell.h"
#include "Registry.h"
#include "ReportingDesktopShell.h"
#include "StoreRestore.h"
#include "WidgetUserPrompt.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStyleFactory>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {
// Everything the main window needs, made once the dealer is chosen.
struct Session
{
    Session(const CurrentDealer& dealer, const ChosenStore& chosen, UserPrompt& prompt)
        : business(chosen.business()), dealers(chosen.dealers()),
          form(dealer.id, business, dealers, prompt, clock), window(form, prompt)
    {
    }
    SystemClock clock;
    DBClass business;
    EDBClass dealers;
    MainForm form;
    MainWindow window;
};

// The two web addresses of the window: settings. The support address has no
// default: whoever looks after the installation sets it, or there is no link.
const QString kMakerSiteValue = u"makerSite"_s;
const QString kTaxSiteValue = u"taxSite"_s;
const QString kMakerSiteDefault;
const QString kTaxSiteDefault = u"https://www.chinatax.gov.cn"_s;

QString setting(const Registry& registry, const QString& name, const QString& fallback)
{
    const QString value =
        registry.GetRegString(SettingsStore::Hive::LocalMachine, Registry::settingsKey(), name).trimmed();
    return value.isEmpty() ? fallback : value;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Vardeck"_s);
    AppIdentity::apply(u"vardeck"_s);
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    ChineseTranslation::install(app);
    CjkFonts::install();

    CommonClass common;
    common.setAppTitle(u"纳税人申报表生成程序"_s);
    if (common.FindRunForm(common.AppTitle()))
        return 0;

    std::unique_ptr<SettingsStore> settings = PlatformServices::createSettingsStore();
    Registry registry(*settings);
    const ChosenStore chosen = ChosenStore::resolve(*settings);
    WidgetUserPrompt prompt;
    const BackupSettings backupSettings(*settings, chosen.dataFolder());
    DailyBackup dailyBackup({chosen.bizDataFile(), chosen.dealerFile()}, backupSettings.folder(),
                            backupSettings.keep(), prompt);
    // The daily copy is of the two files; a server store is kept by the
    // server's own backups.
    const bool onServer = chosen.isServer();
    // A restore cut off part-way is settled before either file is opened.
    if (const QString settled =
            onServer ? QString() : StoreRestore::finishInterrupted(chosen.dataFolder()).message;
        !settled.isEmpty())
        prompt.warning(settled);
    EDBClass dealers(chosen.dealers());
    DealerChoice choice(dealers, registry, prompt);

    // CurDataSource: settled at start-up, changed later through the data panel.
    QString curDataSource;
    std::unique_ptr<Session> session;
    std::unique_ptr<NoticeWindow> notice;
    QtDesktopShell desktopServices;
    ReportingDesktopShell desktop(desktopServices, prompt);
    // Installed, the help is under share/; in the build folder, beside the program.
    const QDir programDir(QCoreApplication::applicationDirPath());
    QString helpFile = programDir.filePath(u"../share/vardeck/help/index.html"_s);
    if (!QFileInfo::exists(helpFile))
        helpFile = programDir.filePath(u"help/index.html"_s);
    helpFile = QDir::cleanPath(helpFile);
    auto openMain = [&](const CurrentDealer& dealer, bool fromChoice) {
        session = std::make_unique<Session>(dealer, chosen, prompt);
        DeclarationModel& model = session->form.model();
        model.restorePreferredRate(registry.lastVatRate());
        QObject::connect(&model, &DeclarationModel::preferredRateChanged,
                         [&registry](const QString& rate) { registry.rememberVatRate(rate); });
        prompt.setParent(&session->window);
        session->window.setDesktop(&desktop, helpFile, setting(registry, kMakerSiteValue, kMakerSiteDefault),
                                   setting(registry, kTaxSiteValue, kTaxSiteDefault));
        session->window.setWindowTitle(DealerChoice::mainCaption(dealer, fromChoice));
        session->window.setupImports(registry, session->clock, dealer.name, curDataSource, chosen.dealers());
        session->window.openWindow();
        session->window.show();
        if (!onServer)
            dailyBackup.startIfDue(QDateTime::currentDateTime());
    };

    auto* selectWindow = new DealerChoiceWindow(choice);
    selectWindow->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(selectWindow, &DealerChoiceWindow::dealerEditorRequested, [] {
        QProcess::startDetached(QDir(QCoreApplication::applicationDirPath()).filePath(u"Selvane"_s), {});
    });
    QObject::connect(selectWindow, &DealerChoiceWindow::chosen,
                     [&](const CurrentDealer& dealer, bool showNotice) {
                         if (!showNotice) {
                             openMain(dealer, true);
                             return;
                         }
                         notice = std::make_unique<NoticeWindow>();
                         QObject::connect(notice.get(), &NoticeWindow::accepted, [&, dealer](bool turnOff) {
                             if (turnOff)
                                 registry.TurnNoticeOff();
                             openMain(dealer, false);
                         });
                         notice->show();
                     });
    selectWindow->show();

    curDataSource = registry.StartupDataSourceStep();

    return app.exec();
}
