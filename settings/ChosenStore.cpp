#include "settings/ChosenStore.h"

#include "platform/SettingsStore.h"
#include "settings/DataFolder.h"
#include "settings/StoreChoice.h"

#include <QCoreApplication>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

ChosenStore ChosenStore::resolve(const SettingsStore& settings, const Options& options)
{
    const auto setting = [&settings](const QString& name) {
        return settings.getString(SettingsStore::Hive::LocalMachine, SettingsStore::programKey(), name);
    };
    return ChosenStore(StoreChoice::resolve(options.database, qEnvironmentVariable("VARDECK_DATABASE"),
                                            setting(StoreChoice::settingName())),
                       DataFolder::chosen(options.dataFolder, qEnvironmentVariable("VARDECK_DATA_DIR"),
                                          setting(DataFolder::settingName())),
                       QCoreApplication::applicationDirPath(),
                       QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

ChosenStore::ChosenStore(const QString& url, const QString& namedFolder, const QString& programFolder,
                         const QString& dataLocation)
    : m_url(url), m_namedFolder(namedFolder), m_programFolder(programFolder), m_dataLocation(dataLocation)
{
}

QString ChosenStore::dataFolder() const
{
    // Worked out when asked rather than by resolve(): a run on a server
    // makes no data folder it never uses.
    return DataFolder::resolve(m_namedFolder, m_programFolder, m_dataLocation);
}

QString ChosenStore::bizDataFile() const
{
    return dataFolder() + u"/BizData.dbf"_s;
}

QString ChosenStore::dealerFile() const
{
    return dataFolder() + u"/Enterprise.dbf"_s;
}

StoreLocation ChosenStore::business() const
{
    // A server's URL is the whole location: no data folder is made for it.
    return m_url.isEmpty() ? StoreLocation(bizDataFile()) : StoreLocation::choose(QString(), m_url);
}

StoreLocation ChosenStore::dealers() const
{
    // A server's URL is the whole location: no data folder is made for it.
    return m_url.isEmpty() ? StoreLocation(dealerFile()) : StoreLocation::choose(QString(), m_url);
}
