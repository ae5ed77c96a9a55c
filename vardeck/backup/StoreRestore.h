#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Puts a checked backup back in place of the store files. Refuses while any
// program has a store file open, and a backup that is incomplete or damaged.
// The files it replaces are kept aside, in a folder "Replaced" beside them,
// never deleted.
class StoreRestore
{
public:
    enum class Outcome
    {
        Done,
        InUse,
        Incomplete, // also when the folder is not a backup
        Damaged,
        Failed
    };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QString message;   // why not, unless done
        QString keptAside; // the folder holding the replaced files, once made
    };

    // files: the store files; the backup must hold each under its name.
    explicit StoreRestore(const QStringList& files);

    // moment names the folder the replaced files go to.
    Result run(const QString& backupFolder, const QDateTime& moment);

    static QString inUseText();
    static QString notABackupText(const QString& reason);
    static QString incompleteText(const QString& reason);
    static QString damagedText(const QString& reason);
    static QString failedText(const QString& cause);
    static QString rolledBackText(const QString& cause, const QString& asideFolder);
    static QString notRolledBackText(const QString& cause, const QString& asideFolder);

private:
    QStringList m_files;
};
