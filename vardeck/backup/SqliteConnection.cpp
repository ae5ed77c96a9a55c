/*
 * Wraps one Qt SQLite connection under a unique name and reaches through the driver to the raw
 * sqlite3 handle for the online backup and for detailed error texts. Each object registers its own
 * named QSqlDatabase, so several can exist at once, and the destructor closes and unregisters it.
 * An open failure is stored, and every later step returns it first. Failed statements are sorted
 * into Busy, NotADatabase or Other by the engine's primary result code.
 */
#include "backup/SqliteConnection.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Atomic, so connections made on different threads never share a name.
QAtomicInt connectionCounter;

// Doubles inner quotes and wraps the name: table a"b becomes "a""b".
QString quoted(const QString& identifier)
{
    return u'"' + QString(identifier).replace(u'"', u"\"\""_s) + u'"';
}

// Prefers the engine's own text over Qt's summary.
QString errorText(const QSqlError& e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

// The QSQLITE driver hands out its handle as a QVariant of type "sqlite3*"; any other driver or
// type gives null.
sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

// The engine's text, with the system's reason when a file operation failed:
// "disk I/O error" alone does not tell a full disk from a bad one.
QString engineError(sqlite3* db, int rc)
{
    // With a connection the engine's last message is used, without one the generic text for rc;
    // "not an error" means the message belongs to no failure and is replaced.
    QString text = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if (text.isEmpty() || text == u"not an error"_s)
        text = QString::fromUtf8(sqlite3_errstr(rc));
    const int systemError = db ? sqlite3_system_errno(db) : 0;
    // rc & 0xff reduces extended codes, so every full-disk variant keeps its text without a system
    // reason.
    if (systemError != 0 && (rc & 0xff) != SQLITE_FULL)
        text += u" ("_s + qt_error_string(systemError) + u')';
    return text;
}

} // namespace

// Names run vardeck-backup-0, vardeck-backup-1, and so on, one per object.
SqliteConnection::SqliteConnection(const QString& file, Mode mode, int busyTimeoutMs)
    : m_file(file), m_name(u"vardeck-backup-%1"_s.arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    m_db.setDatabaseName(file);
    // The driver retries a locked file for up to busyTimeoutMs, 5000 by default, before a
    // statement fails as busy.
    QString options = u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(busyTimeoutMs);
    if (mode == Mode::ReadOnly)
        options += u";QSQLITE_OPEN_READONLY"_s;
    m_db.setConnectOptions(options);
    if (!m_db.open()) {
        m_openError = errorText(m_db.lastError());
        return;
    }
    // Without the raw handle neither copyInto nor engineError can work, so the connection is
    // refused.
    if (!handleOf(m_db)) {
        m_openError = u"the SQLite driver gives no connection handle"_s;
        m_db.close();
        return;
    }
    if (mode == Mode::Exclusive) {
        // Set before the first read: the connection then keeps every lock it
        // takes until it closes, and a file in write-ahead mode is used
        // without the shared memory that lets others in.
        const QString error = exec(u"PRAGMA locking_mode=EXCLUSIVE"_s);
        if (!error.isEmpty()) {
            m_openError = error;
            m_db.close();
        }
    }
}

SqliteConnection::~SqliteConnection()
{
    if (m_db.isOpen())
        m_db.close();
    // The handle is dropped before removeDatabase, which warns while a QSqlDatabase still refers
    // to the connection.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QString SqliteConnection::failedQuery(const QSqlQuery& query)
{
    const QSqlError e = query.lastError();
    // Masking maps extended codes to primary ones: SQLITE_BUSY_SNAPSHOT, 517, gives SQLITE_BUSY,
    // 5.
    switch (e.nativeErrorCode().toInt() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        m_lastFailure = Failure::Busy;
        break;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        m_lastFailure = Failure::NotADatabase;
        break;
    default:
        m_lastFailure = Failure::Other;
    }
    return errorText(e);
}

QString SqliteConnection::exec(const QString& sql)
{
    if (!m_openError.isEmpty())
        return m_openError;
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        return failedQuery(q);
    // Reads the rows a pragma answers with, so the statement runs to its end.
    while (q.next()) {
    }
    // Catches an error met while stepping through the rows, after exec itself succeeded.
    if (q.lastError().isValid())
        return failedQuery(q);
    return {};
}

std::optional<QVariant> SqliteConnection::scalar(const QString& sql, QString* error)
{
    if (!m_openError.isEmpty()) {
        *error = m_openError;
        return std::nullopt;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        *error = failedQuery(q);
        return std::nullopt;
    }
    // An error while stepping, or a statement that returns no row, such as "no row: SELECT ...".
    if (!q.next()) {
        *error = q.lastError().isValid() ? failedQuery(q) : u"no row: "_s + sql;
        return std::nullopt;
    }
    return q.value(0);
}

QString SqliteConnection::take()
{
    // A file held by another connection fails here, after the busy timeout, and is marked Busy.
    QString error = exec(u"BEGIN EXCLUSIVE"_s);
    if (!error.isEmpty())
        return error;
    // In exclusive locking mode the lock outlives the transaction.
    error = exec(u"COMMIT"_s);
    return error;
}

std::optional<SqliteConnection::TableCounts> SqliteConnection::tableCounts(QString* error)
{
    if (!m_openError.isEmpty()) {
        *error = m_openError;
        return std::nullopt;
    }
    QStringList tables;
    {
        // Internal tables such as sqlite_sequence are skipped; the underscore is escaped because
        // LIKE reads it as any one character, which would also skip a table named "sqlitedata".
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        // Virtual tables are left out: their rows live in ordinary tables,
        // which are counted.
        if (!q.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' "
                    "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                    "AND sql NOT LIKE 'CREATE VIRTUAL TABLE%' ORDER BY name"_s)) {
            *error = failedQuery(q);
            return std::nullopt;
        }
        while (q.next())
            tables.append(q.value(0).toString());
        if (q.lastError().isValid()) {
            *error = failedQuery(q);
            return std::nullopt;
        }
    }
    // A QMap keeps the counts ordered by table name.
    TableCounts counts;
    for (const QString& table : tables) {
        // One table that cannot be counted fails the whole count, and error says why.
        const std::optional<QVariant> n = scalar(u"SELECT count(*) FROM "_s + quoted(table), error);
        if (!n)
            return std::nullopt;
        counts.insert(table, n->toLongLong());
    }
    return counts;
}

QString SqliteConnection::integrityProblems(bool withTextIndexes)
{
    if (!m_openError.isEmpty())
        return m_openError;
    QStringList problems;
    QStringList textIndexes;
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        // The check reports at most 20 problems.
        if (!q.exec(u"PRAGMA integrity_check(20)"_s))
            return failedQuery(q);
        while (q.next()) {
            const QString line = q.value(0).toString();
            // A sound file answers with the single line "ok".
            if (line != u"ok"_s)
                problems.append(line);
        }
        if (q.lastError().isValid())
            return failedQuery(q);
        if (!problems.isEmpty())
            return problems.join(u"; "_s);
        if (!withTextIndexes)
            return {};
        // Only tables created with USING fts5 are picked, the only full-text kind this check
        // knows.
        if (!q.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' "
                    "AND sql LIKE 'CREATE VIRTUAL TABLE%USING fts5%'"_s))
            return failedQuery(q);
        while (q.next())
            textIndexes.append(q.value(0).toString());
    }
    // integrity_check leaves full-text indexes out; each checks itself
    // against the table it indexes.
    for (const QString& index : textIndexes) {
        // The fts5 "integrity-check" command is an INSERT into the table's hidden column of the
        // same name and fails with an error when the index and its content disagree.
        const QString error = exec(u"INSERT INTO "_s + quoted(index) + u'(' + quoted(index) +
                                   u") VALUES ('integrity-check')"_s);
        if (!error.isEmpty())
            return index + u": "_s + error;
    }
    return {};
}

QString SqliteConnection::copyInto(SqliteConnection& target)
{
    if (!m_openError.isEmpty())
        return m_openError;
    if (!target.m_openError.isEmpty())
        return target.m_openError;
    sqlite3* from = handleOf(m_db);
    sqlite3* to = handleOf(target.m_db);
    // Copies the source's main database onto the target's main database.
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return engineError(to, sqlite3_errcode(to));
    // All pages in one step, so the source is read under one lock. A step
    // that meets a busy file is tried again, for a while.
    int rc = SQLITE_OK;
    // Up to 200 attempts 50 ms apart, about 10 seconds of sleeping in all, before a busy result is
    // given up.
    for (int attempt = 0; attempt < 200; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        sqlite3_sleep(50);
    }
    // Always called, so the backup object is freed even after a failed step.
    const int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE && finished == SQLITE_OK)
        return {};
    // The step's failure is reported when the step failed, otherwise the failure from finish.
    return engineError(to, rc == SQLITE_DONE ? finished : rc);
}

QString SqliteConnection::useRollbackJournal()
{
    QString error;
    const std::optional<QVariant> mode = scalar(u"PRAGMA journal_mode=DELETE"_s, &error);
    if (!mode)
        return error;
    if (mode->toString().compare(u"delete"_s, Qt::CaseInsensitive) != 0)
        return u"the journal mode stays "_s + mode->toString();
    return {};
}
