#include "platform/PlatformServices.h"

#include "platform/IniSettingsStore.h"
#include "platform/UnixOdbcDataSources.h"

using namespace Qt::Literals::StringLiterals;

QStringList PlatformServices::perUserSettings()
{
    // The clerk's last rate is kept in the user's own hive, not here.
    return {u"info"_s};
}

std::unique_ptr<SettingsStore> PlatformServices::createSettingsStore()
{
    return std::make_unique<IniSettingsStore>(
        IniSettingsStore::defaultFolder(), std::make_unique<UnixOdbcDataSources>(),
        IniSettingsStore::MachineWide{IniSettingsStore::systemFolders(), perUserSettings()});
}
