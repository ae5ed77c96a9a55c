#pragma once

#include <QByteArray>
#include <QString>

// Writes a file whole or not at all. The bytes go to a new file beside the
// target, are synced to the disk, and only then replace the target in one
// rename; on any error the target stays as it was and the new file is
// removed. A target that is not a plain file (a device, a pipe) is written
// in place, every error still reported.
class SafeFileWriter
{
public:
    // Empty on success; otherwise why the file was not written.
    static QString write(const QString& path, const QByteArray& bytes);
    // The message naming the file and why write failed.
    static QString unwritableText(const QString& path, const QString& cause);
};
