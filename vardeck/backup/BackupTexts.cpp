/*
 * Builds the backup and restore messages that several steps share, each from one fixed sentence.
 * Folder and file paths are shown with the platform's native separators; copyRefused inserts its
 * name and problems as given.
 */
#include "backup/BackupTexts.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace BackupTexts {

QString copyRefused(const QString& name, const QString& problems)
{
    return u"%1 的副本没有通过检查：%2"_s.arg(name, problems);
}

QString unreadable(const QString& name)
{
    return u"%1 读不出来"_s.arg(QDir::toNativeSeparators(name));
}

QString cannotWriteIn(const QString& folder)
{
    return u"不能在 %1 里写入"_s.arg(QDir::toNativeSeparators(folder));
}

QString cannotMakeFolder(const QString& folder)
{
    return u"不能建立文件夹 %1"_s.arg(QDir::toNativeSeparators(folder));
}

} // namespace BackupTexts
