// Vardeck: prepares, stores and prints vehicle purchase tax declarations.

#include "common/CommonClass.h"
#include "platform/PlatformServices.h"
#include "platform/ReportingDesktopShell.h"
#include "platform/widgets/AppIdentity.h"
#include "platform/widgets/ChineseTranslation.h"
#include "platform/widgets/QtDesktopShell.h"
#include "platform/widgets/WidgetUserPrompt.h"
#include "print/CjkFonts.h"
#include "settings/ChosenStore.h"
#include "settings/Registry.h"
#include "shell/MainSession.h"
#include "startup/StartupFlow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStyleFactory>

#include <memory>

using namespace Qt::Literals::StringLiterals;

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
    QtDesktopShell desktopServices;
    ReportingDesktopShell desktop(desktopServices, prompt);
    // Installed, the help is under share/; in the build folder, beside the program.
    const QDir programDir(QCoreApplication::applicationDirPath());
    QString helpFile = programDir.filePath(u"../share/vardeck/help/index.html"_s);
    if (!QFileInfo::exists(helpFile))
        helpFile = programDir.filePath(u"help/index.html"_s);
    helpFile = QDir::cleanPath(helpFile);

    std::unique_ptr<MainSession> session;
    const MainSession::Desktop desktopHelp{&desktop, helpFile};
    StartupFlow startup(chosen, *settings, registry, prompt,
                        [&](const CurrentDealer& dealer, bool fromChoice, const QString& dataSource) {
                            session =
                                std::make_unique<MainSession>(dealer, fromChoice, chosen, *settings, registry,
                                                              prompt, desktopHelp, dataSource);
                            prompt.setParent(&session->window());
                            session->window().openWindow();
                            session->window().show();
                        });
    QObject::connect(&startup, &StartupFlow::dealerEditorRequested, [] {
        QProcess::startDetached(QDir(QCoreApplication::applicationDirPath()).filePath(u"Selvane"_s), {});
    });
    startup.start();

    return app.exec();
}
