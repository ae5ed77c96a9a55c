// Vardeck: prepares, stores and prints vehicle purchase tax declarations.

#include "Clock.h"
#include "CjkFonts.h"
#include "CommonClass.h"
#include "DBClass.h"
#include "DataFolder.h"
#include "EDBClass.h"
#include "EnterpriseChoice.h"
#include "MainForm.h"
#include "MainWindow.h"
#include "NoticeWindow.h"
#include "PlatformServices.h"
#include "QtDesktopShell.h"
#include "Registry.h"
#include "SelectEnterpriseWindow.h"
#include "WidgetUserPrompt.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStyleFactory>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {
// Everything the main window needs, made once the dealer is chosen.
struct Session
{
    Session(const CurrentEnterprise& enterprise, UserPrompt& prompt)
        : business(DataFolder::bizDataFile()), enterprises(DataFolder::enterpriseFile()),
          form(enterprise.id, business, enterprises, prompt, clock), window(form, prompt)
    {
    }
    SystemClock clock;
    DBClass business;
    EDBClass enterprises;
    MainForm form;
    MainWindow window;
};

// The two web addresses of the window: settings, with these defaults.
const QString kMakerSiteValue = u"makerSite"_s;
const QString kTaxSiteValue = u"taxSite"_s;
const QString kMakerSiteDefault = u"https://support.vardeck.example"_s;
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
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    CjkFonts::install();

    CommonClass common;
    common.setAppTitle(u"纳税人申报表生成程序"_s);
    if (common.FindRunForm(common.AppTitle()))
        return 0;

    std::unique_ptr<SettingsStore> settings = PlatformServices::createSettingsStore();
    Registry registry(*settings);
    WidgetUserPrompt prompt;
    EDBClass enterprises(DataFolder::enterpriseFile());
    EnterpriseChoice choice(enterprises, registry, prompt);

    // CurDataSource: settled at start-up, changed later through the data panel.
    QString curDataSource;
    std::unique_ptr<Session> session;
    std::unique_ptr<NoticeWindow> notice;
    QtDesktopShell desktop;
    const QString helpFile = QDir(QCoreApplication::applicationDirPath()).filePath(u"help/index.html"_s);
    auto openMain = [&](const CurrentEnterprise& enterprise, bool fromChoice) {
        session = std::make_unique<Session>(enterprise, prompt);
        prompt.setParent(&session->window);
        session->window.setDesktop(&desktop, helpFile, setting(registry, kMakerSiteValue, kMakerSiteDefault),
                                   setting(registry, kTaxSiteValue, kTaxSiteDefault));
        session->window.setWindowTitle(EnterpriseChoice::mainCaption(enterprise, fromChoice));
        session->window.setupImports(registry, session->clock, enterprise.name, curDataSource,
                                     DataFolder::enterpriseFile());
        session->window.openWindow();
        session->window.show();
    };

    auto* selectWindow = new SelectEnterpriseWindow(choice);
    selectWindow->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(selectWindow, &SelectEnterpriseWindow::dealerEditorRequested, [] {
        QProcess::startDetached(QDir(QCoreApplication::applicationDirPath()).filePath(u"Selvane"_s), {});
    });
    QObject::connect(selectWindow, &SelectEnterpriseWindow::chosen,
                     [&](const CurrentEnterprise& enterprise, bool showNotice) {
                         if (!showNotice) {
                             openMain(enterprise, true);
                             return;
                         }
                         notice = std::make_unique<NoticeWindow>();
                         QObject::connect(notice.get(), &NoticeWindow::accepted, [&, enterprise](bool turnOff) {
                             if (turnOff)
                                 registry.TurnNoticeOff();
                             openMain(enterprise, false);
                         });
                         notice->show();
                     });
    selectWindow->show();

    curDataSource = registry.StartupDataSourceStep();

    return app.exec();
}
