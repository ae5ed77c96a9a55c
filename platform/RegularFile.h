#pragma once

#include <QString>

// Whether a path names a regular file before anything reads it: reading a
// pipe waits for a writer that may never come, and a device may never end.
namespace RegularFile {

// Empty when path names a regular file (links followed) or nothing at all,
// which the reader's own open then reports; otherwise the message refusing it.
QString refusal(const QString& path);

QString notRegularText(const QString& path);
// A file that could not be opened for reading, with the cause.
QString unreadableText(const QString& path, const QString& cause);

} // namespace RegularFile
