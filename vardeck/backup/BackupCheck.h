#pragma once

#include "backup/BackupManifest.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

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

    // Whether the file at path reads back as a sound copy holding rows:
    // empty when it does, otherwise what is wrong.
    using Verify = std::function<QString(const QString& path, const SqliteConnection::TableCounts& rows)>;

    // fileNames: the files the backup must hold; verify: the engine's own
    // check of each.
    static Result check(const QString& folder, const QStringList& fileNames, const Verify& verify);
    // The same for copies of the store files.
    static Result check(const QString& folder, const QStringList& fileNames);
    // The engine's own check of a copied store file and its rows.
    static QString verifyStoreFile(const QString& path, const SqliteConnection::TableCounts& rows);

    // The rows found differ from the rows expected: which table, how; empty when equal.
    static QString compareRows(const SqliteConnection::TableCounts& expected,
                               const SqliteConnection::TableCounts& found);
};
