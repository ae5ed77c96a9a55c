#pragma once

#include "store/StoreLocation.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

// The engine's part of a backup and of its restore: writing a consistent,
// checked copy of the store into a folder, checking such a copy again,
// putting one in place of the store, and settling a restore cut off
// part-way. The backup folder's naming, its list of files, the rotation and
// the messages around them are no engine's: the backup keeps those.
class StoreCopy
{
public:
    // Rows per table.
    using Rows = QMap<QString, qint64>;
    struct Written
    {
        QString fileName; // inside the folder written into
        Rows rows;        // as the copy holds them
    };
    struct Restored
    {
        bool done = false;
        QString message; // why not, unless done
    };

    virtual ~StoreCopy() = default;

    // The files a backup of this store holds, by name.
    virtual QStringList fileNames() const = 0;
    // Writes one file per name into folder, each checked before it counts.
    // Empty when done; otherwise why not, for the clerk.
    virtual QString write(const QString& folder, QList<Written>* written) = 0;
    // Whether the file at path reads back as a copy holding rows: empty when
    // it does, otherwise what is wrong.
    virtual QString verify(const QString& path, const Rows& rows) const = 0;
    // Puts the backup in backupFolder in place of the store, or refuses
    // saying why. moment names whatever the restore keeps aside.
    virtual Restored restore(const QString& backupFolder, const QDateTime& moment) = 0;
    // Settles a restore of this store cut off part-way: the message for the
    // clerk, or empty when there was nothing to settle.
    virtual QString settleInterrupted() = 0;

    // The copy for the store whose declarations are at business and whose
    // dealers are at dealers.
    static std::unique_ptr<StoreCopy> of(const StoreLocation& business, const StoreLocation& dealers);
};
