#pragma once

#include <QString>

// Hands files and web addresses to the desktop. Both answer false when
// nothing was opened; callers that report nothing may ignore the answer.
class DesktopShell
{
public:
    virtual ~DesktopShell() = default;

    // A local file, with the program the desktop associates with its type.
    virtual bool openFile(const QString& path) = 0;
    // An http or https address in the desktop's browser; "www.example.com"
    // counts as http. Any other kind of address is refused.
    virtual bool openWebAddress(const QString& address) = 0;
};
