#include "ChosenStore.h"

#include "DataFolder.h"
#include "PlatformServices.h"
#include "Registry.h"
#include "SettingsStore.h"
#include "StoreChoice.h"

#include <memory>

namespace ChosenStore {

QString url()
{
    const std::unique_ptr<SettingsStore> settings = PlatformServices::createSettingsStore();
    return StoreChoice::chosenUrl(settings->getString(SettingsStore::Hive::LocalMachine,
                                                      Registry::settingsKey(), StoreChoice::settingName()));
}

bool isServer()
{
    return !url().isEmpty();
}

StoreLocation business()
{
    const QString chosen = url();
    return StoreLocation::choose(chosen.isEmpty() ? DataFolder::bizDataFile() : QString(), chosen);
}

StoreLocation dealers()
{
    const QString chosen = url();
    return StoreLocation::choose(chosen.isEmpty() ? DataFolder::dealerFile() : QString(), chosen);
}

} // namespace ChosenStore
