#pragma once

#include "backup/BackupManifest.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class StoreCopy;

// Takes a checked copy of the store into a new subfolder of a backup folder
// while other programs go on writing, then keeps the newest copies. Each copy
// is one transaction's view of the store: rows committed before it are in,
// rows committed after it are not, none is half in.
class StoreBackup
{
public:
    struct Result
    {
        bool done = false;
        QString folder;  // the new backup, when done
        QString message; // why not, when not done
        // When done: older backups the rotation could not remove, if any.
        QString rotationProblem;
        // When done: what the clerk should know though nothing failed, one
        // message each.
        QStringList notices;
    };

    // copy: the store's own way of writing and checking the copy.
    explicit StoreBackup(std::shared_ptr<StoreCopy> copy);
    // files: the store files, copied under their own names.
    explicit StoreBackup(const QStringList& files);

    // Names the new subfolder by moment; keeps the newest keep backups,
    // removing older ones only once the new one is checked and in place.
    Result run(const QString& destination, int keep, const QDateTime& moment);

    static QString failedText(const QString& cause);
    static QString rotationText(const QString& folders);
    static QString linksText(const QString& links);
    // A backup taken at an earlier time than the newest already there.
    static QString clockText(const QDateTime& taken, const QDateTime& newest);

private:
    std::shared_ptr<StoreCopy> m_copy;
};
