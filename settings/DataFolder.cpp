#include "settings/DataFolder.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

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

QString DataFolder::chosen(const QString& option, const QString& environment, const QString& setting)
{
    if (!option.isEmpty())
        return option;
    if (!environment.isEmpty())
        return environment;
    const QString named = setting.trimmed();
    if (named.isEmpty())
        return QString();
    return QDir::isAbsolutePath(named) ? named : QDir::home().filePath(named);
}

QString DataFolder::settingName()
{
    return u"dataFolder"_s;
}
