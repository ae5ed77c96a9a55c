#pragma once

#include <QString>

// Tells a store that failed for want of disk space from one that is damaged,
// so the clerk is told to free space instead of being sent after a database
// that is sound.
class DiskSpace
{
public:
    // True when error is SQLite's own "disk is full", or when the disk that
    // holds file (existing or about to be made) has less than MinFreeBytes left.
    static bool isFull(const QString& file, const QString& error = QString());
    static QString fullText();

    // Below this, opening a store in WAL mode (its -shm and -wal files) fails.
    static constexpr qint64 MinFreeBytes = 1024 * 1024;
};
