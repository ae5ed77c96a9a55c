#pragma once

#include "declaration/MainForm.h"
#include "platform/Clock.h"
#include "shell/MainWindow.h"
#include "startup/CurrentDealer.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"

#include <QString>

class ChosenStore;
class DesktopShell;
class Registry;
class SettingsStore;
class UserPrompt;

// One run's main window and what it works on, built once the dealer is
// chosen: the stores, the clock, the declaration and the window, each handed
// what it needs here rather than fetched from another.
class MainSession
{
public:
    // The help beside the program and the desktop that opens it and the links.
    struct Desktop
    {
        DesktopShell* shell = nullptr;
        QString helpFile;
    };

    // fromChoice: straight from the dealer choice (the caption names the
    // dealer). dataSource: the invoice software's data source of the run.
    // settings: the run's, which the registry also reads.
    MainSession(const CurrentDealer& dealer, bool fromChoice, const ChosenStore& chosen,
                SettingsStore& settings, Registry& registry, UserPrompt& prompt, const Desktop& desktop,
                const QString& dataSource);

    MainWindow& window() { return m_window; }
    MainForm& form() { return m_form; }

    // The two web addresses of the window: settings. The support address has
    // no default: whoever looks after the installation sets it, or there is
    // no link.
    static QString makerSiteValue() { return QStringLiteral("makerSite"); }
    static QString taxSiteValue() { return QStringLiteral("taxSite"); }
    static QString taxSiteDefault() { return QStringLiteral("https://www.chinatax.gov.cn"); }

private:
    SystemClock m_clock;
    DBClass m_business;
    EDBClass m_dealers;
    MainForm m_form;
    MainWindow m_window;
};
