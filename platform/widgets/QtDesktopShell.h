#pragma once

#include "platform/DesktopShell.h"

// The desktop's default handlers, through QDesktopServices.
class QtDesktopShell : public DesktopShell
{
public:
    bool openFile(const QString& path) override;
    bool openWebAddress(const QString& address) override;
};
