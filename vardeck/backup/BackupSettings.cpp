/*
 * Reads where backups go and how many to keep from the local machine's settings under the
 * program's key. Empty values fall back to the defaults, and a relative folder is taken from the
 * data folder's parent.
 */
#include "backup/BackupSettings.h"

#include "platform/SettingsStore.h"
#include "settings/Registry.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// The folder that holds the data folder: "/srv/vardeck/data" gives "/srv/vardeck", and a relative
// data folder is made absolute first.
QString parentOf(const QString& dataFolder)
{
    return QFileInfo(QDir::cleanPath(QDir(dataFolder).absolutePath())).absolutePath();
}

} // namespace

BackupSettings::BackupSettings(const SettingsStore& store, const QString& dataFolder)
{
    const auto hive = SettingsStore::Hive::LocalMachine;
    const QString folder = store.getString(hive, Registry::settingsKey(), folderValue()).trimmed();
    m_folder = folder.isEmpty() ? defaultFolder(dataFolder)
                                : QDir::cleanPath(QDir(parentOf(dataFolder)).absoluteFilePath(folder));

    bool ok = false;
    // "abc" fails to parse and gives DefaultKeep, while "0" or "-3" parse and are raised to 1 by
    // qMax.
    const int keep = store.getString(hive, Registry::settingsKey(), keepValue()).trimmed().toInt(&ok);
    // A value that is no number is a typing slip, not a wish to keep one.
    m_keep = !ok ? DefaultKeep : qMax(keep, 1);
}

QString BackupSettings::defaultFolder(const QString& dataFolder)
{
    return QDir(parentOf(dataFolder)).filePath(u"Backup"_s);
}
