#pragma once

#include <QString>

// The backups' and restores' sentences that more than one step says, each
// written once here.
namespace BackupTexts {

// A copy just made that its engine's check refused.
QString copyRefused(const QString& name, const QString& problems);
// A file or a copy that could not be read.
QString unreadable(const QString& name);
// A folder the program may not write in.
QString cannotWriteIn(const QString& folder);
// A folder that could not be made.
QString cannotMakeFolder(const QString& folder);

} // namespace BackupTexts
