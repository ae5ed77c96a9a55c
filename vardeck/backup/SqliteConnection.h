#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

class QSqlQuery;

// One SQLite connection of a backup or a restore, opened past the record
// store classes: these steps copy whole files, so they must neither create
// tables nor bring a schema up to date. Every step answers with an error
// text, empty on success.
class SqliteConnection
{
public:
    enum class Mode
    {
        ReadWrite,
        ReadOnly,
        // Holds the file for this connection alone from take() to the end of
        // its life: no other connection, of this or any program, can read or
        // write it meanwhile.
        Exclusive
    };

    // Row counts of the ordinary tables, by table name.
    using TableCounts = QMap<QString, qint64>;

    SqliteConnection(const QString& file, Mode mode, int busyTimeoutMs = 5000);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Empty when the connection is open, otherwise why not.
    QString openError() const { return m_openError; }
    QString file() const { return m_file; }

    QString exec(const QString& sql);
    std::optional<QVariant> scalar(const QString& sql, QString* error);

    // What kind of failure the last failed statement met.
    enum class Failure
    {
        None,
        Busy,         // another connection holds the file
        NotADatabase, // the file is not a database, or its first page is damaged
        Other
    };
    Failure lastFailure() const { return m_lastFailure; }

    // Exclusive mode: takes the file. Fails as Busy while another connection
    // has it open, whatever that connection is doing.
    QString take();

    std::optional<TableCounts> tableCounts(QString* error);
    // Empty when the file's structure is sound and every full-text index
    // agrees with its table; otherwise what was found. The index check writes
    // nothing but needs a connection that may write.
    QString integrityProblems(bool withTextIndexes);

    // Writes this connection's database, page by page, over target's. When
    // this connection is inside a read transaction, the copy is that
    // transaction's view of the file.
    QString copyInto(SqliteConnection& target);

    // Single file from now on: the write-ahead log is folded into the file.
    QString useRollbackJournal();

private:
    QString failedQuery(const QSqlQuery& query);

    QString m_file;
    QString m_name;
    QSqlDatabase m_db;
    QString m_openError;
    Failure m_lastFailure = Failure::None;
};
