#pragma once

#include "store/DatabaseUrl.h"
#include "store/MovedTable.h"

#include <QSqlQuery>
#include <QString>

#include <optional>

class MigrationSource;

// The server a store moves onto. The whole move is written in one
// transaction, committed only once both tables are copied and read back
// the same: any refusal or failure leaves the server's tables as they were.
class MigrationTarget
{
public:
    MigrationTarget(const DatabaseUrl& url, const QString& connectionName);
    ~MigrationTarget();
    MigrationTarget(const MigrationTarget&) = delete;
    MigrationTarget& operator=(const MigrationTarget&) = delete;

    // Connects, with the store's tables made as a seat makes them. Empty on
    // success, else why not.
    QString open();
    // The server's table must have the file's columns, no more and no fewer.
    QString checkColumns(const Migration::Table& t);
    // Both tables copied into the server's empty ones, read back, and their
    // key counters moved past every key the files have given. Empty once
    // committed, else why nothing was.
    QString fill(const MigrationSource& dealers, const MigrationSource& declarations);

private:
    QString fillInTransaction(const MigrationSource& dealers, const MigrationSource& declarations);
    QString copyRows(const MigrationSource& source);

    DatabaseUrl m_url;
    QString m_server; // as the messages name it
    QString m_connection;
    bool m_open = false;
    // The prepared insert of the table being copied. A failed insert spoils
    // the transaction, in which the statement could no longer be freed:
    // it is kept until the rollback.
    std::optional<QSqlQuery> m_insert;
};
