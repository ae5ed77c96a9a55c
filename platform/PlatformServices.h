#pragma once

#include "platform/SettingsStore.h"

#include <QStringList>
#include <memory>

// The one place that picks this platform's implementation of each service.
namespace PlatformServices {

// The registry's place: INI files in the clerk's configuration folder, with
// HKEY_LOCAL_MACHINE also read from the system's (/etc/xdg/vardeck, written
// by an administrator for every clerk of the PC) and the user ODBC data
// sources from unixODBC. A Windows build returns its registry store here.
std::unique_ptr<SettingsStore> createSettingsStore();

// The values under HKEY_LOCAL_MACHINE that every clerk keeps for themselves,
// even where the administrator set them for the machine: the start notice
// turned off, the last rate typed.
QStringList perUserSettings();

} // namespace PlatformServices
