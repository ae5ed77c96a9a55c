#include "DataFolder.h"

#include "PlatformServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

QString& overrideFolder()
{
    static QString folder;
    return folder;
}

QString absolute(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

bool isInstalled(const QString& programFolder)
{
    // Through links too: /bin is /usr/bin on Debian.
    QString folder = QFileInfo(programFolder).canonicalFilePath();
    if (folder.isEmpty())
        folder = absolute(programFolder);
    return folder == u"/usr"_s || folder.startsWith(u"/usr/"_s) ||
           QFileInfo(folder + u"/../share/vardeck"_s).isDir();
}

} // namespace

QString DataFolder::resolve(const QString& chosen, const QString& programFolder, const QString& dataLocation)
{
    if (!chosen.isEmpty()) {
        // Asked for by name: used even when it cannot be made, so the
        // database's own error names the folder.
        const QString folder = absolute(chosen);
        QDir().mkpath(folder);
        return folder;
    }
    const QString beside = besideProgram(programFolder);
    if (!beside.isEmpty())
        return beside;
    const QString fallback = absolute(dataLocation + u"/vardeck/Data"_s);
    QDir().mkpath(fallback);
    return fallback;
}

QString DataFolder::besideProgram(const QString& programFolder)
{
    if (programFolder.isEmpty() || isInstalled(programFolder))
        return QString();
    // Only a folder that is already there: one made here by whoever happens
    // to have the right (root) would split the data.
    const QFileInfo beside(absolute(programFolder + u"/Data"_s));
    return beside.isDir() && beside.isWritable() ? beside.filePath() : QString();
}

QString DataFolder::chosen()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    const QString fromEnvironment = qEnvironmentVariable("VARDECK_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString setting =
        PlatformServices::createSettingsStore()
            ->getString(SettingsStore::Hive::LocalMachine, SettingsStore::programKey(), settingName())
            .trimmed();
    if (setting.isEmpty())
        return QString();
    return QDir::isAbsolutePath(setting) ? setting : QDir::home().filePath(setting);
}

QString DataFolder::settingName()
{
    return u"dataFolder"_s;
}

QString DataFolder::path()
{
    return resolve(chosen(), QCoreApplication::applicationDirPath(),
                   QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString DataFolder::bizDataFile()
{
    return path() + u"/BizData.dbf"_s;
}

QString DataFolder::dealerFile()
{
    return path() + u"/Enterprise.dbf"_s;
}

void DataFolder::setOverride(const QString& folder)
{
    overrideFolder() = folder;
}
