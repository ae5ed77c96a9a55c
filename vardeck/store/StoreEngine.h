#pragma once

#include "store/SchemaMigration.h"
#include "store/StatementWatch.h"
#include "store/StoreTable.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

class QSqlQuery;
class StoreLocation;

// What differs between the database engines a store runs on: how a
// connection is made and lost, the dialect, the schema, the write lock, how
// a change by another program shows, and the declarations' search
// statements. RecordStore holds one, made once from the store's location;
// nothing outside the store needs to know which.
class StoreEngine
{
public:
    using Statement = std::pair<QString, QVariantList>;

    virtual ~StoreEngine();

    // The engine for the location (a file or a server); migrations bring a
    // file's schema up to date.
    static std::unique_ptr<StoreEngine> forLocation(const StoreLocation& location,
                                                    const QList<SchemaMigration>& migrations);

    // Opens a connection registered as connectionName, its schema up to date.
    // Empty on success; otherwise the message, and no connection of that name
    // is left behind.
    virtual QString open(const QString& connectionName) = 0;
    // Whether a connection that went (or never came) may be made again by
    // a later operation: a server comes back, a file that failed stays failed.
    virtual bool reconnects() const = 0;
    // Whether the failed statement found the connection gone; then the text
    // that says so. Asked only while connected.
    virtual std::optional<QString> lostConnection(const QSqlDatabase& db, const QSqlError& error,
                                                  std::atomic<bool>* unanswered) = 0;
    // A watch for a statement about to run on db, for an engine whose
    // statements can wait on a peer that never answers; none otherwise.
    virtual std::optional<StatementWatch> watch(const QSqlDatabase& db, std::atomic<bool>* unanswered) = 0;
    // The file on this machine that holds the store; empty when none does.
    virtual QString localFile() const = 0;

    virtual QString dialect(const QString& jet) const = 0;
    // Whether the engine keeps the text as it was typed; write: the text is
    // to be stored (a query's text is only compared).
    virtual bool storable(const QString& text, bool write) const = 0;

    // Whether a write with values is prepared once and run again from the cache.
    virtual bool keepsPreparedWrites() const = 0;
    // Whether a statement's values go written into its text, as the driver
    // writes them, instead of to a statement prepared for the one run: where
    // the driver prepares, runs and frees it, three round trips for one.
    virtual bool writesValuesIn() const = 0;
    // Whether a statement that failed must be held until the rollback.
    virtual bool holdsFailedStatements() const = 0;
    // Whether an insert gives the key column back itself (RETURNING); the
    // key then comes from insertedKey, else from the row the driver names.
    virtual bool returnsInsertedKey() const = 0;
    virtual qint64 insertedKey(QSqlQuery& insert) const = 0;

    // The statements that open a transaction holding the store's one write
    // lock; the first is the one that begins it.
    virtual QStringList beginWriteStatements() const = 0;

    // The table's columns. On failure no value, error says why, and failure
    // holds the statement's error when one failed.
    virtual std::optional<StoreTable> table(const QSqlDatabase& db, const QString& name, QString* error,
                                            QSqlError* failure) = 0;
    // A statement failed or a caller's own statement ran: the columns as
    // read may be out of date.
    virtual void tablesMayHaveChanged() = 0;
    // The connection is gone: nothing read over it stays.
    virtual void forgetTables() = 0;

    // A statement whose one value changes whenever another connection has
    // committed a change; empty when the engine keeps no such count.
    virtual QString changeCountStatement() const = 0;
    // The notification channel on which the engine tells every connection of
    // another's committed change to the declarations; empty where it counts
    // them itself (changeCountStatement).
    virtual QString changeChannel() const = 0;

    // The condition that haystack contains needle (both SQL expressions),
    // read past a NUL where the engine keeps one.
    virtual QString containsCondition(const QString& haystack, const QString& needle) const = 0;
    // The column as its stored UTF-8 bytes where the engine gives them, else as text.
    virtual QString bytesOf(const QString& column) const = 0;
    // The statement that tells whether any payload contains text (no VIN window).
    virtual Statement payloadSearch(const QString& text) const = 0;
    // The statement that finds dealerId's declarations whose buyer name contains typed.
    virtual Statement nameSearch(qint64 dealerId, const QString& typed) const = 0;
    // Whether the VIN window table narrows the exact comparison of payloads.
    virtual bool narrowsByVinWindow() const = 0;

    // '%text%' with \, % and _ escaped by a backslash.
    static QString likePattern(const QString& text);

protected:
    StoreEngine() = default;
};
