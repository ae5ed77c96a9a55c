#pragma once

#include "store/FieldTable.h"
#include "store/RecordSet.h"
#include "store/SchemaMigration.h"
#include "store/StoreLocation.h"
#include "store/StoreTable.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class ComboList;
class StatementWatch;
class StoreEngine;

// What DBClass and EDBClass share: one connection for the instance's life,
// the statements in the Jet dialect, values bound by the column's class. What
// differs between an SQLite file and a PostgreSQL server is the engine's,
// chosen from the location when the store is made.
// Every operation answers with an error text, empty on success; the last error
// stays in GetErrInfo. Without a connection (the open failed, or CloseDB ran)
// every operation answers with an error text.
//
// A server store outlives its connection: when the server goes away (stopped,
// restarted, the network down) the statement fails with a message naming the
// server, a transaction under way is left to the server to roll back, and the
// next operation connects again by itself. Only what changes nothing is asked
// again at once on a new connection (a query, BEGIN), and never inside a
// transaction; a write that failed is never run again on its own.
class RecordStore
{
public:
    virtual ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Runs a query; no value when it failed.
    std::optional<RecordSet> SelectRec(const QString& query);
    // The same with ? placeholders bound to params, for outside input.
    std::optional<RecordSet> SelectRec(const QString& query, const QVariantList& params);

    QString InsertRec(const QString& table, const FieldTable& fields);
    // newKey receives the key (column keyColumn) of the row just inserted, only on success.
    QString InsertRecRID(const QString& table, const FieldTable& fields, const QString& keyColumn,
                         qint64& newKey);
    // whereValue is an SQL literal: a number, 'text' or #date#.
    QString UpdateRec(const QString& table, const FieldTable& fields, const QString& whereColumn,
                      const QString& whereValue);
    // On success greatest receives the greatest value of maxColumn.
    QString UpdateRecRID(const QString& table, const FieldTable& fields, const QString& whereColumn,
                         const QString& whereValue, const QString& maxColumn, qint64& greatest);
    QString ExecNoQuery(const QString& statement);
    QString ExecNoQuery(const QString& statement, const QVariantList& params);
    // Fills the list with the texts of textColumn and the ids of idColumn and
    // selects the first item.
    void SetComboTextAndID(const QString& table, const QString& textColumn, const QString& idColumn,
                           ComboList& list);

    QString GetErrInfo() const { return m_errInfo; }
    // The refusal of a text holding half a surrogate pair, which no file can keep.
    static QString invalidTextError() { return QStringLiteral("要保存的文字中含有无效字符,没有保存!!"); }
    void CloseDB();

    // On a server store whose connection was lost or never made, connects
    // again first (not inside a transaction that was lost: rollback first).
    bool isConnected();
    // Why there is no connection; empty while connected.
    QString connectionError() const { return m_connected ? QString() : m_unconnectedText; }
    QString databaseFile() const { return m_file; }
    // Where the store is, to open another connection to it.
    const StoreLocation& location() const { return m_location; }
    // True on a PostgreSQL server; databaseFile() then names the server.
    bool isServer() const { return m_location.isServer(); }
    // Whether a store without a connection may get one back by itself (a
    // server that comes back); its connectionError then names what is away,
    // not a damaged store.
    bool connectionMayComeBack() const;
    // The file on this machine that holds the store, whose disk it fills;
    // empty when none does.
    QString localFile() const;
    // A number that changes whenever another connection has committed a
    // change; none when the store keeps no such count or cannot be asked,
    // and then every reader must take its data as changed.
    std::optional<qint64> changeCount();

    // BEGIN IMMEDIATE (on the server: a transaction holding the store's one
    // write lock): for a read followed by a write that must not interleave
    // with another program's write, or for many writes made one.
    QString beginImmediate();
    QString commit();
    void rollback();

protected:
    // Opens (and creates when missing) the file and brings its schema up to
    // the last migration; on a PostgreSQL server, whose tables are made when
    // missing, the server's own schema. spareLastColumn: InsertRec ignores
    // fields's last column, which the callers leave empty.
    // connectionOf: a store on the same server whose connection this one
    // runs its statements on, instead of a login and a server process of its
    // own; for a store that only reads while that one may write (a dealer's
    // row beside its declarations). It must outlive this store. Should that
    // connection go, this store makes its own at its next operation.
    RecordStore(const StoreLocation& location, const QList<SchemaMigration>& migrations, bool spareLastColumn,
                RecordStore* connectionOf = nullptr);

    QString deleteRows(const QString& table, const QString& field, const QVariant& value);
    // The columns of fields that a caller filled: all of them, or all but the
    // last where the callers leave a spare one empty. No value when that
    // spare holds something: a caller's slip, and dropping the column would
    // lose its value without a word.
    std::optional<int> filledColumns(const FieldTable& fields) const;
    static QString spareColumnText();
    // rowId receives the new row's key: its rowid on SQLite, its identity
    // column (or the column named returning) on the server.
    QString insertRow(const QString& table, const FieldTable& fields, int columns, qint64* rowId,
                      const QString& returning = {});
    // The rows (their first `columns` columns, the same names in each) in
    // one statement; all or none of them are written.
    QString insertRows(const QString& table, const QList<FieldTable>& rows, int columns);
    QString updateRows(const QString& table, const FieldTable& fields, const QString& whereField,
                       const QVariant& whereValue, int* rowsAffected);
    // A statement already in the engine's dialect.
    std::optional<RecordSet> select(const QString& sql, const QVariantList& params);

    enum class GuardedWrite
    {
        Written, // the test found nothing and the write ran
        Found,   // the test found a row; nothing was written
        Failed   // a database error, in GetErrInfo; nothing was written
    };
    // The test query and, when it finds no row, the write, under one write
    // lock: two programs cannot both pass the test before either has written.
    // The columns of table, which write writes, are read before the lock is
    // taken, so that no other program waits while the catalogue is asked.
    GuardedWrite writeUnlessFound(const QString& table, const QString& test, const QVariantList& params,
                                  const std::function<QString()>& write);

    // Why the first `columns` columns of fields may not be written to table;
    // empty when they may. Asked before every insert and update.
    virtual QString refusal(const QString& table, const FieldTable& fields, int columns) const;

    // Keeps the text as the last error and gives it back.
    QString fail(const QString& text);

    const StoreEngine& engine() const { return *m_engine; }
    // Asks the engine for its statement.
    friend class NameSearch;

private:
    // Listens for changes on the connection as it is now.
    friend class StoreChanges;

    using Column = StoreColumn;
    using Table = StoreTable;

    std::optional<Table> tableInfo(const QString& table, QString* error);
    // The quoted column names of the row's first `columns` columns, their
    // values appended to values; no value (and the error kept) when the row
    // may not be written.
    std::optional<QStringList> rowValues(const Table& info, const FieldTable& fields, int columns,
                                         QVariantList* values);
    // The table's columns, read again when one of names is missing from
    // those kept.
    std::optional<Table> tableHaving(const QString& table, const QStringList& names, QString* error);
    std::optional<Table> readTable(const QString& table, QString* error);
    QString exec(const QString& sql, const QVariantList& params = {}, int* rowsAffected = nullptr,
                 qint64* rowId = nullptr);
    // Makes a new connection through the engine.
    bool connect();
    void closeConnection();
    // The store whose connection this one used has closed it.
    void lenderClosed();
    // Whether a failed server statement failed because the connection is
    // gone; if so the store is marked unconnected with the message saying so.
    bool connectionLost(const QSqlError& error);
    bool reconnect();
    // Whether the statement that just failed found the connection cut with
    // nothing under way: what changes nothing may then run again on a new one.
    // Not after a server that gave no answer: the step has waited its time.
    bool cutBetweenStatements() const { return m_lost && !m_transactionLost && !m_unanswered; }
    std::optional<RecordSet> selectOnce(const QString& sql, const QVariantList& params);
    // A watch that cuts the connection when the engine's peer gives no
    // answer in time; nothing where the engine needs none.
    std::optional<StatementWatch> watched();

    std::unique_ptr<StoreEngine> m_engine;
    // The store whose connection this one uses, and those using this one's.
    RecordStore* m_lender = nullptr;
    QList<RecordStore*> m_borrowers;
    // Statements that write, prepared once: an insert into TaxValues compiles
    // its triggers' programs with it, which costs more than running it.
    std::map<QString, std::unique_ptr<QSqlQuery>> m_prepared;

    StoreLocation m_location;
    QString m_file;
    QString m_connectionName;
    QSqlDatabase m_db;
    QString m_errInfo;
    QString m_unconnectedText;
    bool m_connected = false;
    bool m_spareLastColumn = false;
    // A store whose engine reconnects does so after a lost connection, until CloseDB.
    bool m_reconnect = false;
    // The connection was lost; it is still registered until the next
    // operation replaces it (queries on it may still be alive).
    bool m_lost = false;
    // beginImmediate ran and neither commit nor rollback has ended it.
    bool m_inTransaction = false;
    // The connection went with a transaction open: nothing more runs until
    // the caller's rollback, so no write lands outside the transaction.
    bool m_transactionLost = false;
    // A server statement that failed inside a transaction can only be freed
    // after the rollback; until then it is held here.
    std::optional<QSqlQuery> m_failedStatement;
    // A statement's watch cut the connection: the server gave no answer.
    std::atomic<bool> m_unanswered = false;
};
