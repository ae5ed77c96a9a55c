#pragma once

#include "BackupManifest.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Whether a backup folder still holds what its backup wrote: every file
// listed, at its size and checksum, sound inside, with the rows it had.
class BackupCheck
{
public:
    enum class Verdict
    {
        Sound,
        NotABackup, // the folder the backups are kept in, or no folder at all
        Incomplete, // the backup never finished, or files are missing
        Damaged     // a file differs from what was written
    };

    struct Result
    {
        Verdict verdict = Verdict::Sound;
        QString reason; // what is wrong, naming the file
        BackupManifest manifest;
        // When sound: the file checked for each name asked for. A restore
        // copies exactly these, whatever else the folder holds.
        QMap<QString, QString> paths;
    };

    // fileNames: the files the backup must hold.
    static Result check(const QString& folder, const QStringList& fileNames);

    // The rows found differ from the rows expected: which table, how; empty when equal.
    static QString compareRows(const SqliteConnection::TableCounts& expected,
                               const SqliteConnection::TableCounts& found);
};
