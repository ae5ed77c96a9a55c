#pragma once

#include "BackupManifest.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Takes a checked copy of the store files into a new subfolder of a backup
// folder while other programs go on writing, then keeps the newest copies.
// Each copy is one read transaction's view of its file: rows committed before
// it are in, rows committed after it are not, none is half in.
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
    QString copyOne(const QString& source, const QString& folder, BackupManifest::Entry* entry) const;

    QStringList m_files;
};
