#pragma once

#include "platform/DesktopShell.h"
#include "platform/UserPrompt.h"

// Opens through another shell and, when nothing could open the file or the
// address (no launcher installed, no program for the type), says so with
// its path, so the clerk can open it by hand instead of waiting for nothing.
class ReportingDesktopShell : public DesktopShell
{
public:
    ReportingDesktopShell(DesktopShell& shell, UserPrompt& prompt) : m_shell(shell), m_prompt(prompt) {}

    bool openFile(const QString& path) override;
    bool openWebAddress(const QString& address) override;

    static QString fileNotOpenedText(const QString& path);
    static QString addressNotOpenedText(const QString& address);

private:
    DesktopShell& m_shell;
    UserPrompt& m_prompt;
};
