#include "PlatformServices.h"

#include "IniSettingsStore.h"

std::unique_ptr<SettingsStore> PlatformServices::createSettingsStore()
{
    return std::make_unique<IniSettingsStore>();
}
