#pragma once

#include "backup/BackupManifest.h"

#include <QList>
#include <QString>

#include <optional>

// What a restore under way writes down before each stage, in the folder
// beside the store files where it prepares the new ones, so that the next
// program to open the data folder can settle a restore that was cut off:
// while the new files are prepared nothing else has changed; once the store
// files are being replaced, the prepared files are complete and checked, and
// the replaced ones are kept aside.
class RestoreJournal
{
public:
    enum class Stage
    {
        Preparing,
        Replacing
    };

    Stage stage = Stage::Preparing;
    QString backupFolder; // where the restore is taken from
    QString asideFolder;  // where the replaced files are kept, once Replacing
    // The prepared files, by the store file's name, with the size, checksum
    // and rows they must have.
    QList<BackupManifest::Entry> files;

    // Written whole or not at all, and on the disk, name and all, before it
    // returns: the store files are touched only after that.
    QString save(const QString& workFolder) const;
    // Gone from the disk when it returns: a journal that came back after a
    // power cut would replace the store files again, over later work.
    static void remove(const QString& workFolder);
    // No value when there is none or it cannot be read; error says which.
    static std::optional<RestoreJournal> load(const QString& workFolder, QString* error);

    // The work folder, beside the store files, and the lock a restore holds
    // on it for as long as it runs.
    static QString workFolderOf(const QString& dataFolder);
    static QString lockFileOf(const QString& dataFolder);
    static QString fileName() { return QStringLiteral("restore.json"); }
};
