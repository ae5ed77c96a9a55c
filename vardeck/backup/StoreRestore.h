#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// Puts a checked backup back in place of the store files. Refuses while any
// program has a store file open, and a backup that is incomplete or damaged.
// The files it replaces are kept aside, in a folder "Replaced" beside them,
// never deleted. The new files are first prepared and checked beside the
// store files; the store files then change together or not at all: a restore
// cut off part-way (a power cut, a killed program) is settled by the next
// program to open the data folder.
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

    // files: the store files, all in one folder; the backup must hold each
    // under its name.
    explicit StoreRestore(const QStringList& files);

    // Called with the name of each stage as it is reached ("prepared",
    // "taken", "kept aside", "replacing", "replaced <file>", "finished").
    using StageHook = std::function<void(const QString& stage)>;
    void setStageHook(StageHook hook) { m_stageHook = std::move(hook); }

    // moment names the folder the replaced files go to.
    Result run(const QString& backupFolder, const QDateTime& moment);

    struct Settled
    {
        bool found = false;  // a restore had been cut off
        bool settled = true; // false: the store files may still differ in age
        QString message;     // for the clerk, when found
    };
    // Settles a restore of the store files in dataFolder that was cut off:
    // one cut off before the store files were touched is dropped; one cut off
    // while they were replaced is completed from the prepared files, or, when
    // those no longer read back as they were checked, undone from the files
    // kept aside. Nothing to do, and quickly, when no restore was cut off or
    // one is under way in another program.
    static Settled finishInterrupted(const QString& dataFolder);

    static QString inUseText();
    static QString notABackupText(const QString& reason);
    static QString incompleteText(const QString& reason);
    static QString damagedText(const QString& reason);
    static QString failedText(const QString& cause);
    static QString rolledBackText(const QString& cause, const QString& asideFolder);
    static QString notRolledBackText(const QString& cause, const QString& asideFolder);
    static QString interruptedUnchangedText(const QString& backupFolder);
    static QString interruptedCompletedText(const QString& backupFolder, const QString& asideFolder);
    static QString interruptedRolledBackText(const QString& backupFolder, const QString& cause,
                                             const QString& asideFolder);
    static QString interruptedUnsettledText(const QString& backupFolder, const QString& cause,
                                            const QString& asideFolder);

private:
    void reached(const QString& stage) const;

    QStringList m_files;
    StageHook m_stageHook;
};
