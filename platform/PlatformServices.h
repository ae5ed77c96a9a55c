#pragma once

#include "SettingsStore.h"

#include <memory>

// The one place that picks this platform's implementation of each service.
namespace PlatformServices {

// The registry's place: INI files in the clerk's configuration folder, with
// the user ODBC data sources from unixODBC. A Windows build returns its
// registry store here.
std::unique_ptr<SettingsStore> createSettingsStore();

} // namespace PlatformServices
