#include "store/SqliteEngine.h"

#include "store/JetDialect.h"
#include "store/NameSearch.h"
#include "store/SqlErrorText.h"
#include "store/StoreLocation.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// Busy writers in another program are waited for this long before a
// statement gives up with "database is locked".
constexpr int BusyTimeoutMs = StoreLockWaitSeconds * 1000;

// LIKE stops reading a text at a NUL, and the index does not see past one
// either; the few payloads that hold one (stored before values were checked
// for it) are found through their own partial index and read whole.
const QString behindANul = u"OR EXISTS (SELECT 1 FROM TaxValues WHERE instr(TaxValues, char(0)) > 0 "
                           "AND instr(upper(TaxValues), upper(?)) > 0)"_s;

// Runs a statement of the engine's own, reading any rows to their end.
QString run(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        return storeErrorText(q.lastError());
    while (q.next()) {
    }
    return {};
}

} // namespace

SqliteEngine::SqliteEngine(const StoreLocation& location, const QList<SchemaMigration>& migrations)
    : m_file(location.file()), m_migrations(migrations)
{
}

QString SqliteEngine::open(const QString& connectionName)
{
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName);
        db.setDatabaseName(m_file);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(BusyTimeoutMs));
        if (!db.open()) {
            error = storeErrorText(db.lastError()) + u": "_s + m_file;
        } else {
            // WAL lets the three programs read while one writes. A file that
            // cannot switch (read-only) keeps its journal; the statements
            // below still tell.
            QSqlQuery(u"PRAGMA journal_mode=WAL"_s, db).finish();
            error = migrate(db);
            if (!error.isEmpty())
                error += u": "_s + m_file;
        }
        if (!error.isEmpty())
            db.close();
    }
    if (!error.isEmpty())
        QSqlDatabase::removeDatabase(connectionName);
    return error;
}

int SqliteEngine::userVersion(QSqlDatabase& db, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"PRAGMA user_version"_s)) {
        *error = storeErrorText(q.lastError());
        return -1;
    }
    return q.next() ? q.value(0).toInt() : 0;
}

QString SqliteEngine::migrate(QSqlDatabase& db)
{
    if (m_migrations.isEmpty())
        return {};
    const int latest = m_migrations.last().version;
    QString error;
    // Most opens find the file up to date and need no write lock.
    const int seen = userVersion(db, &error);
    if (seen < 0)
        return error;
    if (seen >= latest)
        return {};

    error = run(db, u"BEGIN IMMEDIATE"_s);
    if (!error.isEmpty())
        return error;
    const auto undo = [&db](const QString& why) {
        QSqlQuery(u"ROLLBACK"_s, db).finish();
        return why;
    };
    // Another program may have migrated the file while this one waited.
    const int current = userVersion(db, &error);
    if (current < 0)
        return undo(error);
    for (const SchemaMigration& step : std::as_const(m_migrations)) {
        if (step.version <= current)
            continue;
        for (const QString& statement : step.statements) {
            error = run(db, statement);
            if (!error.isEmpty())
                return undo(error);
        }
    }
    if (current < latest) {
        error = run(db, u"PRAGMA user_version = %1"_s.arg(latest));
        if (!error.isEmpty())
            return undo(error);
    }
    error = run(db, u"COMMIT"_s);
    return error.isEmpty() ? error : undo(error);
}

QString SqliteEngine::dialect(const QString& jet) const
{
    return JetDialect::toSqlite(jet);
}

bool SqliteEngine::storable(const QString& text, bool write) const
{
    // Half a surrogate pair turns into bytes that read back as other
    // characters, swallowing the one after it.
    return !write || text.isValidUtf16();
}

qint64 SqliteEngine::insertedKey(QSqlQuery& insert) const
{
    return insert.lastInsertId().toLongLong();
}

QStringList SqliteEngine::beginWriteStatements() const
{
    return {u"BEGIN IMMEDIATE"_s};
}

std::optional<StoreTable> SqliteEngine::table(const QSqlDatabase& db, const QString& name, QString* error,
                                              QSqlError* failure)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const auto failed = [&] {
        *failure = q.lastError();
        *error = storeErrorText(q.lastError());
        return std::nullopt;
    };
    // Another program may change the schema; its version tells.
    if (!q.exec(u"PRAGMA schema_version"_s) || !q.next())
        return failed();
    const qint64 schemaVersion = q.value(0).toLongLong();
    q.finish();
    if (schemaVersion != m_tablesSchemaVersion) {
        m_tables.clear();
        m_tablesSchemaVersion = schemaVersion;
    }
    const QString key = name.toLower();
    if (const auto known = m_tables.constFind(key); known != m_tables.constEnd())
        return known.value();
    q.prepare(u"SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE"_s);
    q.addBindValue(name);
    if (!q.exec())
        return failed();
    if (!q.next()) {
        *error = u"no such table: "_s + name;
        return std::nullopt;
    }
    StoreTable info;
    info.name = q.value(0).toString();
    q.finish();
    q.prepare(u"SELECT name, type, pk FROM pragma_table_info(?)"_s);
    q.addBindValue(info.name);
    if (!q.exec())
        return failed();
    while (q.next()) {
        const QString type = q.value(1).toString();
        // Only an INTEGER PRIMARY KEY is the rowid itself.
        const bool rowidAlias =
            q.value(2).toInt() == 1 && type.compare(u"INTEGER"_s, Qt::CaseInsensitive) == 0;
        info.columns.append({q.value(0).toString(), type, fieldClassOfDeclaredType(type), rowidAlias});
    }
    m_tables.insert(key, info);
    return info;
}

void SqliteEngine::forgetTables()
{
    m_tables.clear();
    m_tablesSchemaVersion = -1;
}

QString SqliteEngine::changeCountStatement() const
{
    return u"PRAGMA data_version"_s;
}

QString SqliteEngine::containsCondition(const QString& haystack, const QString& needle) const
{
    // instr, unlike LIKE, reads past a NUL.
    return u"instr(%1, %2) > 0"_s.arg(haystack, needle);
}

QString SqliteEngine::bytesOf(const QString& column) const
{
    return u"CAST(%1 AS BLOB)"_s.arg(column);
}

QString SqliteEngine::payloadSearchStatement()
{
    // The index gives the payloads that hold the text's trigrams in a row,
    // folding case more widely than LIKE does; the LIKE, with its wildcards
    // escaped, keeps exactly what it finds. The LIKE is not asked of the
    // index itself: SQLite 3.40 gives it a LIKE with an ESCAPE clause as a
    // scan of every payload, and answers one without ESCAPE wrongly when the
    // text has runs shorter than three characters but longer than three
    // bytes (Chinese).
    return u"SELECT EXISTS (SELECT 1 FROM TaxValuesText WHERE TaxValuesText MATCH ? "
           "AND TaxValues LIKE ? ESCAPE '\\') "_s +
           behindANul;
}

QString SqliteEngine::payloadSearchQuery(const QString& text)
{
    // One phrase: the text's trigrams one after the other.
    return u'"' + QString(text).replace(u'"', u"\"\""_s) + u'"';
}

StoreEngine::Statement SqliteEngine::payloadSearch(const QString& text) const
{
    // An empty text is in every payload; bound as NULL it would be in none.
    const QString whole = text.isNull() ? u""_s : text;
    if (text.toUcs4().size() >= 3)
        return {payloadSearchStatement(), {payloadSearchQuery(text), likePattern(text), whole}};
    // No trigram to look up: every payload is read.
    return {u"SELECT EXISTS (SELECT 1 FROM TaxValues WHERE TaxValues LIKE ? ESCAPE '\\') "_s + behindANul,
            {likePattern(text), whole}};
}

StoreEngine::Statement SqliteEngine::nameSearch(qint64 dealerId, const QString& typed) const
{
    return NameSearch::fileStatement(dealerId, typed);
}
