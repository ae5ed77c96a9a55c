#include "DataFolder.h"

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

bool usable(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.exists())
        return info.isDir() && info.isWritable();
    return QDir().mkpath(folder);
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
    if (!programFolder.isEmpty()) {
        const QString beside = absolute(programFolder + u"/Data"_s);
        if (usable(beside))
            return beside;
    }
    const QString fallback = absolute(dataLocation + u"/vardeck/Data"_s);
    QDir().mkpath(fallback);
    return fallback;
}

QString DataFolder::path()
{
    QString chosen = overrideFolder();
    if (chosen.isEmpty())
        chosen = qEnvironmentVariable("VARDECK_DATA_DIR");
    return resolve(chosen, QCoreApplication::applicationDirPath(),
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
