#include "RecordStore.h"

#include "ComboList.h"
#include "DatabaseUrl.h"
#include "JetDialect.h"
#include "ServerConnection.h"
#include "SqlErrorText.h"
#include "StoreLocation.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Busy writers in another program are waited for this long before a
// statement gives up with "database is locked".
constexpr int BusyTimeoutMs = 10000;

QString quoted(const QString& identifier)
{
    return u'"' + QString(identifier).replace(u'"', u"\"\""_s) + u'"';
}

QString mismatch(const QString& column, const QString& text)
{
    return u"datatype mismatch: column %1 does not take '%2'"_s.arg(column, text);
}

// The value a typed text stands for in a column of the given class.
std::optional<QVariant> boundValue(FieldClass fieldClass, const QString& column, const QString& text,
                                   QString* error)
{
    switch (fieldClass) {
    case FieldClass::Number: {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return QVariant(qint64(0));
        bool ok = false;
        const qint64 whole = t.toLongLong(&ok);
        if (ok)
            return QVariant(whole);
        const double real = t.toDouble(&ok);
        if (ok && std::isfinite(real))
            return QVariant(real);
        *error = mismatch(column, text);
        return std::nullopt;
    }
    case FieldClass::Date: {
        if (text.trimmed().isEmpty())
            return QVariant();
        const QString date = JetDialect::normalizeDate(text);
        if (date.isEmpty()) {
            *error = mismatch(column, text);
            return std::nullopt;
        }
        return QVariant(date);
    }
    case FieldClass::Text:
        return QVariant(text.isNull() ? u""_s : text);
    case FieldClass::Bare:
        if (text.isEmpty()) {
            *error = u"incomplete input: no value for column %1"_s.arg(column);
            return std::nullopt;
        }
        return QVariant(text);
    }
    return std::nullopt;
}

// Dates and times travel as the ISO text they are stored as.
QVariant forBinding(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    default:
        return v;
    }
}

// A statement without parameters runs as it is; one with them is prepared
// and given them in order.
bool run(QSqlQuery& q, const QString& sql, const QVariantList& params)
{
    if (params.isEmpty())
        return q.exec(sql);
    if (!q.prepare(sql))
        return false;
    for (const QVariant& p : params)
        q.addBindValue(forBinding(p));
    return q.exec();
}

QVariant asDate(const QVariant& v)
{
    if (v.isNull() || v.metaType().id() != QMetaType::QString)
        return v;
    const QString s = v.toString();
    const QDate date = QDate::fromString(s, u"yyyy-MM-dd"_s);
    if (date.isValid())
        return date;
    const QDateTime stamp = QDateTime::fromString(s, u"yyyy-MM-dd HH:mm:ss"_s);
    if (stamp.isValid())
        return stamp;
    return v;
}

FieldClass classOfValueType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return FieldClass::Number;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return FieldClass::Text;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return FieldClass::Date; // the server's date columns; a file gives its dates as text
    default:
        return FieldClass::Bare;
    }
}

QAtomicInt connectionCounter;

// A text the engine would store as something else than was typed: half a
// surrogate pair (SQLite turns it into bytes that read back as other
// characters, swallowing the one after it), and on the server a NUL, which it
// keeps in no text and which cuts the statement short on its way there.
bool storable(const QString& sql, const QVariantList& params, bool server)
{
    const auto fits = [server](const QString& text) {
        return text.isValidUtf16() && !(server && text.contains(QChar(0)));
    };
    if (!fits(sql))
        return false;
    for (const QVariant& p : params) {
        if (p.metaType().id() == QMetaType::QString && !fits(p.toString()))
            return false;
    }
    return true;
}

} // namespace

const RecordStore::Column* RecordStore::Table::column(const QString& columnName) const
{
    for (const Column& c : columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

RecordStore::RecordStore(const StoreLocation& location, const QList<SchemaMigration>& migrations,
                         bool spareLastColumn)
    : m_location(location), m_file(location.describe()), m_spareLastColumn(spareLastColumn),
      m_server(location.isServer())
{
    if (!location.error().isEmpty()) {
        m_unconnectedText = location.error();
        return;
    }
    if (m_server) {
        m_reconnect = true;
        reconnect();
        return;
    }
    m_connectionName = u"vardeck-store-%1"_s.arg(connectionCounter.fetchAndAddRelaxed(1));
    const QString& databaseFile = location.file();
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    m_db.setDatabaseName(databaseFile);
    m_db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(BusyTimeoutMs));
    if (!m_db.open()) {
        m_unconnectedText = sqlErrorText(m_db.lastError()) + u": "_s + databaseFile;
        closeConnection();
        return;
    }
    m_connected = true;
    // WAL lets the three programs read while one writes. A file that cannot
    // switch (read-only) keeps its journal; the statements below still tell.
    QSqlQuery(u"PRAGMA journal_mode=WAL"_s, m_db).finish();
    const QString error = migrate(migrations);
    if (!error.isEmpty()) {
        m_unconnectedText = error + u": "_s + databaseFile;
        closeConnection();
    }
}

RecordStore::~RecordStore()
{
    closeConnection();
}

void RecordStore::CloseDB()
{
    m_reconnect = false;
    if (!m_connected && !m_lost)
        return;
    closeConnection();
    m_unconnectedText = u"database connection is closed: "_s + m_file;
}

bool RecordStore::isConnected()
{
    return m_connected || reconnect();
}

bool RecordStore::reconnect()
{
    if (m_connected)
        return true;
    if (!m_reconnect || m_transactionLost)
        return false;
    closeConnection(); // the lost one, if any
    const QString name = u"vardeck-store-%1"_s.arg(connectionCounter.fetchAndAddRelaxed(1));
    const QString error = ServerConnection::open(m_location.server(), name);
    if (!error.isEmpty()) {
        m_unconnectedText = error; // not there, or the login refused
        return false;
    }
    m_connectionName = name;
    m_db = QSqlDatabase::database(m_connectionName, false);
    m_connected = true;
    m_unconnectedText.clear();
    return true;
}

bool RecordStore::connectionLost(const QSqlError& error)
{
    if (!m_server || !m_connected)
        return false;
    // The driver closes the database once libpq finds the connection bad.
    // Otherwise SQLSTATE class 08 is the connection's, and 57P01 to 57P03 a
    // server shutting down or starting. The server gives every error of its
    // own a code; one without is the client's, which may have lost the
    // connection: asking something trivial tells (in a failed transaction
    // that answers with its own code).
    const auto gone = [](const QString& code) {
        return code.startsWith(u"08"_s) || code == u"57P01"_s || code == u"57P02"_s || code == u"57P03"_s;
    };
    const QString code = error.nativeErrorCode();
    bool lost = !m_db.isOpen() || gone(code);
    if (!lost && code.isEmpty()) {
        QSqlQuery probe(m_db);
        if (!probe.exec(u"SELECT 1"_s)) {
            const QString probeCode = probe.lastError().nativeErrorCode();
            lost = !m_db.isOpen() || probeCode.isEmpty() || gone(probeCode);
        }
    }
    if (!lost)
        return false;
    m_connected = false;
    m_lost = true;
    m_transactionLost = m_inTransaction;
    m_inTransaction = false;
    m_unconnectedText = ServerConnection::lostText(m_file);
    return true;
}

void RecordStore::closeConnection()
{
    m_connected = false;
    m_lost = false;
    m_prepared.clear();
    m_tables.clear();
    m_failedStatement.reset();
    if (m_connectionName.isEmpty())
        return;
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

QString RecordStore::refusal(const QString&, const FieldTable&, int) const
{
    return {};
}

QString RecordStore::fail(const QString& text)
{
    if (m_server)
        m_tables.clear();
    m_errInfo = text;
    return text;
}

QString RecordStore::exec(const QString& sql, const QVariantList& params, int* rowsAffected, qint64* rowId)
{
    if (!isConnected())
        return fail(m_unconnectedText);
    // Refused instead of storing something else than was typed.
    if (!storable(sql, params, m_server))
        return fail(invalidTextError());
    if (m_server || params.isEmpty()) {
        QSqlQuery q(m_db);
        if (!run(q, sql, params)) {
            if (connectionLost(q.lastError()))
                return fail(m_unconnectedText);
            const QString error = sqlErrorText(q.lastError());
            if (m_server)
                m_failedStatement.emplace(std::move(q));
            return fail(error);
        }
        if (rowsAffected)
            *rowsAffected = q.numRowsAffected();
        if (rowId)
            *rowId = m_server ? (q.next() ? q.value(0).toLongLong() : 0) : q.lastInsertId().toLongLong();
        return {};
    }
    auto cached = m_prepared.find(sql);
    if (cached == m_prepared.end()) {
        if (m_prepared.size() >= 32)
            m_prepared.clear();
        auto q = std::make_unique<QSqlQuery>(m_db);
        if (!q->prepare(sql))
            return fail(sqlErrorText(q->lastError()));
        cached = m_prepared.emplace(sql, std::move(q)).first;
    }
    QSqlQuery& q = *cached->second;
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, forBinding(params.at(i)));
    const bool ok = q.exec();
    const QString error = ok ? QString() : sqlErrorText(q.lastError());
    if (ok && rowsAffected)
        *rowsAffected = q.numRowsAffected();
    if (ok && rowId)
        *rowId = q.lastInsertId().toLongLong();
    q.finish();
    return ok ? QString() : fail(error);
}

std::optional<RecordSet> RecordStore::select(const QString& sql, const QVariantList& params)
{
    std::optional<RecordSet> rs = selectOnce(sql, params);
    // A query changes nothing: after a restart of the server it is asked again.
    if (!rs && m_server && sql.trimmed().startsWith(u"select"_s, Qt::CaseInsensitive) &&
        cutBetweenStatements())
        rs = selectOnce(sql, params);
    return rs;
}

std::optional<RecordSet> RecordStore::selectOnce(const QString& sql, const QVariantList& params)
{
    if (!isConnected()) {
        fail(m_unconnectedText);
        return std::nullopt;
    }
    if (m_server && !storable(sql, params, true)) {
        fail(invalidTextError());
        return std::nullopt;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!run(q, sql, params)) {
        if (connectionLost(q.lastError())) {
            fail(m_unconnectedText);
            return std::nullopt;
        }
        fail(sqlErrorText(q.lastError()));
        if (m_server)
            m_failedStatement.emplace(std::move(q));
        return std::nullopt;
    }

    const QSqlRecord record = q.record();
    QStringList names;
    QList<FieldClass> classes;
    QHash<QString, std::optional<Table>> tables;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        names.append(field.name());
        FieldClass fieldClass = classOfValueType(field.metaType());
        // A column taken straight from a table has the class it was declared with.
        const QString tableName = field.tableName();
        if (!tableName.isEmpty()) {
            if (!tables.contains(tableName)) {
                QString ignored;
                tables.insert(tableName, tableInfo(tableName, &ignored));
            }
            const std::optional<Table>& table = tables[tableName];
            if (table) {
                if (const Column* c = table->column(field.name()))
                    fieldClass = c->fieldClass;
            }
        }
        classes.append(fieldClass);
    }

    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i) {
            QVariant v = q.value(i);
            if (!v.isNull() && v.metaType().id() == QMetaType::Int)
                v = QVariant(v.toLongLong()); // the server's integer columns; numbers are qint64
            row.append(classes.at(i) == FieldClass::Date ? asDate(v) : v);
        }
        rows.append(row);
    }
    if (q.lastError().isValid()) {
        fail(sqlErrorText(q.lastError()));
        return std::nullopt;
    }
    q.finish();
    return RecordSet(names, classes, std::move(rows));
}

std::optional<RecordStore::Table> RecordStore::tableInfo(const QString& table, QString* error)
{
    if (!isConnected()) {
        *error = m_unconnectedText;
        return std::nullopt;
    }
    if (m_server) {
        // Kept while statements succeed: asking the server's catalogue costs
        // more than a row's insert. A failed statement forgets it (another
        // seat may have changed the table), as does a new connection.
        const QString key = table.toLower();
        if (const auto known = m_tables.constFind(key); known != m_tables.constEnd())
            return known.value();
        std::optional<Table> info = serverTableInfo(table, error);
        if (!info && cutBetweenStatements()) {
            if (!isConnected()) {
                *error = m_unconnectedText;
                return std::nullopt;
            }
            info = serverTableInfo(table, error);
        }
        if (info)
            m_tables.insert(key, *info);
        return info;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Another program may change the schema; its version tells.
    if (!q.exec(u"PRAGMA schema_version"_s) || !q.next()) {
        *error = sqlErrorText(q.lastError());
        return std::nullopt;
    }
    const qint64 schemaVersion = q.value(0).toLongLong();
    q.finish();
    if (schemaVersion != m_tablesSchemaVersion) {
        m_tables.clear();
        m_tablesSchemaVersion = schemaVersion;
    }
    const QString key = table.toLower();
    if (const auto known = m_tables.constFind(key); known != m_tables.constEnd())
        return known.value();
    q.prepare(u"SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE"_s);
    q.addBindValue(table);
    if (!q.exec()) {
        *error = sqlErrorText(q.lastError());
        return std::nullopt;
    }
    if (!q.next()) {
        *error = u"no such table: "_s + table;
        return std::nullopt;
    }
    Table info;
    info.name = q.value(0).toString();
    q.finish();
    q.prepare(u"SELECT name, type, pk FROM pragma_table_info(?)"_s);
    q.addBindValue(info.name);
    if (!q.exec()) {
        *error = sqlErrorText(q.lastError());
        return std::nullopt;
    }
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

std::optional<RecordStore::Table> RecordStore::serverTableInfo(const QString& table, QString* error)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // The tables are made with unquoted names, which the server keeps in
    // lower case; the callers' spellings match them without regard to case.
    q.prepare(
        u"SELECT column_name, data_type, is_identity, table_name FROM information_schema.columns "
        "WHERE table_schema = current_schema() AND lower(table_name) = lower(?) ORDER BY ordinal_position"_s);
    q.addBindValue(table);
    if (!q.exec()) {
        *error = connectionLost(q.lastError()) ? m_unconnectedText : sqlErrorText(q.lastError());
        return std::nullopt;
    }
    Table info;
    while (q.next()) {
        info.name = q.value(3).toString();
        QString type = q.value(1).toString();
        if (type == u"USER-DEFINED"_s)
            type = u"TEXT"_s; // citext, the dealer's name
        info.columns.append(
            {q.value(0).toString(), type, fieldClassOfDeclaredType(type), q.value(2).toString() == u"YES"_s});
    }
    if (info.columns.isEmpty()) {
        *error = u"relation \"%1\" does not exist"_s.arg(table);
        return std::nullopt;
    }
    return info;
}

QString RecordStore::dialect(const QString& jet) const
{
    return m_server ? JetDialect::toPostgres(jet) : JetDialect::toSqlite(jet);
}

namespace {
const QString oneStatementOnly = u"only one statement can run at a time"_s;

bool isBeginImmediate(const QString& statement)
{
    static const QRegularExpression re(u"^\\s*BEGIN\\s+IMMEDIATE(\\s+TRANSACTION)?\\s*;?\\s*$"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}
} // namespace

std::optional<RecordSet> RecordStore::SelectRec(const QString& query)
{
    return SelectRec(query, {});
}

std::optional<RecordSet> RecordStore::SelectRec(const QString& query, const QVariantList& params)
{
    if (isConnected() && !JetDialect::isSingleStatement(query)) {
        fail(oneStatementOnly);
        return std::nullopt;
    }
    return select(dialect(query), params);
}

QString RecordStore::ExecNoQuery(const QString& statement)
{
    return ExecNoQuery(statement, {});
}

QString RecordStore::ExecNoQuery(const QString& statement, const QVariantList& params)
{
    if (isConnected() && !JetDialect::isSingleStatement(statement))
        return fail(oneStatementOnly);
    // A caller's batch takes the write lock at once, as on a file, so that
    // its tests and writes do not interleave with another seat's; the server
    // knows no BEGIN IMMEDIATE.
    if (m_server && params.isEmpty() && isBeginImmediate(statement))
        return beginImmediate();
    // A statement of the caller's own may change a table's columns.
    if (m_server)
        m_tables.clear();
    return exec(dialect(statement), params);
}

QString RecordStore::insertRow(const QString& table, const FieldTable& fields, int columns, qint64* rowId,
                               const QString& returning)
{
    QString error;
    const std::optional<Table> info = tableInfo(table, &error);
    if (!info)
        return fail(error);
    if (columns <= 0)
        return fail(u"no column to insert into table "_s + info->name);
    error = refusal(info->name, fields, columns);
    if (!error.isEmpty())
        return fail(error);
    QStringList names, marks;
    QVariantList values;
    for (int i = 0; i < columns; ++i) {
        const Column* c = info->column(fields.name(i));
        if (!c)
            return fail(u"table %1 has no column named %2"_s.arg(info->name, fields.name(i)));
        const std::optional<QVariant> v = boundValue(c->fieldClass, c->name, fields.value(i), &error);
        if (!v)
            return fail(error);
        names.append(quoted(c->name));
        marks.append(u"?"_s);
        values.append(*v);
    }
    QString sql = u"INSERT INTO "_s + quoted(info->name) + u" ("_s + names.join(u',') + u") VALUES ("_s +
                  marks.join(u',') + u')';
    if (m_server && rowId) {
        const Column* key = returning.isEmpty() ? nullptr : info->column(returning);
        for (const Column& c : info->columns) {
            if (!key && c.rowidAlias)
                key = &c;
        }
        if (!key)
            return fail(u"table %1 has no key column"_s.arg(info->name));
        sql += u" RETURNING "_s + quoted(key->name);
    }
    return exec(sql, values, nullptr, rowId);
}

QString RecordStore::InsertRec(const QString& table, const FieldTable& fields)
{
    if (!isConnected())
        return fail(m_unconnectedText);
    int columns = fields.columnCount();
    if (m_spareLastColumn) {
        // The callers size fields one column larger than the pairs they fill. A
        // last column that holds something is a caller's slip; dropping it
        // would lose that value without a word.
        if (columns == 0 || !fields.isEmptyColumn(columns - 1))
            return fail(u"the last column of the field table must be the empty spare column"_s);
        --columns;
    }
    return insertRow(table, fields, columns, nullptr);
}

QString RecordStore::InsertRecRID(const QString& table, const FieldTable& fields, const QString& keyColumn,
                                  qint64& newKey)
{
    if (!isConnected())
        return fail(m_unconnectedText);
    QString error;
    const std::optional<Table> info = tableInfo(table, &error);
    if (!info)
        return fail(error);
    const Column* key = info->column(keyColumn);
    if (!key)
        return fail(u"no such column: "_s + keyColumn);

    int columns = fields.columnCount();
    if (m_spareLastColumn) {
        if (columns == 0 || !fields.isEmptyColumn(columns - 1))
            return fail(u"the last column of the field table must be the empty spare column"_s);
        --columns;
    }
    qint64 rowId = 0;
    error = insertRow(table, fields, columns, &rowId, key->name);
    if (!error.isEmpty())
        return error;
    if (m_server) {
        newKey = rowId; // the key column itself came back from the insert
        return {};
    }
    // The row this connection just inserted, not the greatest key: another
    // program may have added a row in between.
    if (key->rowidAlias) {
        newKey = rowId;
        return {};
    }
    const std::optional<RecordSet> rs = select(
        u"SELECT "_s + quoted(key->name) + u" FROM "_s + quoted(info->name) + u" WHERE rowid = ?"_s, {rowId});
    if (!rs)
        return m_errInfo; // the row stays; the caller learns its key is unknown
    if (!rs->atEnd())
        newKey = rs->value(0).toLongLong();
    return {};
}

QString RecordStore::updateRows(const QString& table, const FieldTable& fields, const QString& whereField,
                                const QVariant& whereValue, int* rowsAffected)
{
    QString error;
    const std::optional<Table> info = tableInfo(table, &error);
    if (!info)
        return fail(error);
    if (fields.columnCount() == 0)
        return fail(u"no column to update in table "_s + info->name);
    error = refusal(info->name, fields, fields.columnCount());
    if (!error.isEmpty())
        return fail(error);
    const Column* where = info->column(whereField);
    if (!where)
        return fail(u"no such column: "_s + whereField);
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < fields.columnCount(); ++i) {
        const Column* c = info->column(fields.name(i));
        if (!c)
            return fail(u"no such column: "_s + fields.name(i));
        const std::optional<QVariant> v = boundValue(c->fieldClass, c->name, fields.value(i), &error);
        if (!v)
            return fail(error);
        sets.append(quoted(c->name) + u"=?"_s);
        values.append(*v);
    }
    values.append(whereValue);
    const QString sql = u"UPDATE "_s + quoted(info->name) + u" SET "_s + sets.join(u',') + u" WHERE "_s +
                        quoted(where->name) + u" = ?"_s;
    return exec(sql, values, rowsAffected);
}

QString RecordStore::UpdateRec(const QString& table, const FieldTable& fields, const QString& whereColumn,
                               const QString& whereValue)
{
    if (!isConnected())
        return fail(m_unconnectedText);
    const std::optional<QVariant> where = JetDialect::parseLiteral(whereValue);
    if (!where)
        return fail(u"not a single value in the where clause: "_s + whereValue);
    return updateRows(table, fields, whereColumn, *where, nullptr);
}

QString RecordStore::UpdateRecRID(const QString& table, const FieldTable& fields, const QString& whereColumn,
                                  const QString& whereValue, const QString& maxColumn, qint64& greatest)
{
    const QString error = UpdateRec(table, fields, whereColumn, whereValue);
    if (!error.isEmpty())
        return error;
    QString lookupError;
    const std::optional<Table> info = tableInfo(table, &lookupError);
    const Column* c = info ? info->column(maxColumn) : nullptr;
    if (!c)
        return {}; // the update ran; only the greatest value is unknown
    const std::optional<RecordSet> rs =
        select(u"SELECT max("_s + quoted(c->name) + u") FROM "_s + quoted(info->name), {});
    if (rs && !rs->atEnd() && !rs->value(0).isNull())
        greatest = rs->value(0).toLongLong();
    return {};
}

QString RecordStore::deleteRows(const QString& table, const QString& field, const QVariant& value)
{
    QString error;
    const std::optional<Table> info = tableInfo(table, &error);
    if (!info)
        return fail(error);
    const Column* c = info->column(field);
    if (!c)
        return fail(u"no such column: "_s + field);
    return exec(u"DELETE FROM "_s + quoted(info->name) + u" WHERE "_s + quoted(c->name) + u" = ?"_s, {value});
}

void RecordStore::SetComboTextAndID(const QString& table, const QString& textColumn, const QString& idColumn,
                                    ComboList& list)
{
    QString error;
    const std::optional<Table> info = tableInfo(table, &error);
    if (!info) {
        fail(error);
        return;
    }
    const Column* text = info->column(textColumn);
    const Column* id = info->column(idColumn);
    if (!text || !id) {
        fail(u"no such column: "_s + (text ? idColumn : textColumn));
        return;
    }
    std::optional<RecordSet> rs = select(
        u"SELECT "_s + quoted(text->name) + u',' + quoted(id->name) + u" FROM "_s + quoted(info->name), {});
    if (!rs)
        return;
    list.clear();
    for (; !rs->atEnd(); rs->moveNext()) {
        if (rs->value(0).isNull() || rs->value(1).isNull()) {
            fail(u"invalid use of NULL in table %1"_s.arg(info->name));
            return;
        }
        list.addItem(rs->value(0).toString(), rs->value(1).toLongLong());
    }
    if (list.count() > 0)
        list.setCurrentIndex(0);
}

RecordStore::GuardedWrite RecordStore::writeUnlessFound(const QString& test, const QVariantList& params,
                                                        const std::function<QString()>& write)
{
    if (!isConnected()) {
        fail(m_unconnectedText);
        return GuardedWrite::Failed;
    }
    if (!beginImmediate().isEmpty())
        return GuardedWrite::Failed;
    const std::optional<RecordSet> found = select(test, params);
    if (!found) {
        rollback();
        return GuardedWrite::Failed;
    }
    if (!found->atEnd()) {
        rollback();
        return GuardedWrite::Found;
    }
    if (!write().isEmpty() || !commit().isEmpty()) {
        rollback();
        return GuardedWrite::Failed;
    }
    return GuardedWrite::Written;
}

QString RecordStore::beginImmediate()
{
    if (!m_server) {
        const QString error = exec(u"BEGIN IMMEDIATE"_s);
        m_inTransaction = error.isEmpty();
        return error;
    }
    QString error = exec(u"BEGIN"_s);
    // Nothing was under way: a connection cut since the last statement is
    // found by the BEGIN, which runs again on a new one.
    if (!error.isEmpty() && cutBetweenStatements())
        error = exec(u"BEGIN"_s);
    if (!error.isEmpty())
        return error;
    m_inTransaction = true;
    // Any number the programs agree on; held until the transaction ends.
    error = exec(u"SELECT pg_advisory_xact_lock(7661726465636101)"_s);
    if (!error.isEmpty())
        rollback();
    return error;
}

QString RecordStore::commit()
{
    // A transaction whose connection went is gone with it.
    if (m_transactionLost)
        return fail(m_unconnectedText);
    const QString error = exec(u"COMMIT"_s);
    if (error.isEmpty())
        m_inTransaction = false;
    return error;
}

void RecordStore::rollback()
{
    // The server rolled back the transaction of a lost connection itself.
    m_inTransaction = false;
    m_transactionLost = false;
    if (!m_connected)
        return;
    QSqlQuery q(m_db);
    q.exec(u"ROLLBACK"_s); // nothing to undo when the transaction never began
    m_failedStatement.reset();
}

int RecordStore::userVersion(QString* error)
{
    const std::optional<RecordSet> rs = select(u"PRAGMA user_version"_s, {});
    if (!rs) {
        *error = m_errInfo;
        return -1;
    }
    return rs->value(0).toInt();
}

QString RecordStore::migrate(const QList<SchemaMigration>& migrations)
{
    if (migrations.isEmpty())
        return {};
    const int latest = migrations.last().version;
    QString error;
    // Most opens find the file up to date and need no write lock.
    const int seen = userVersion(&error);
    if (seen < 0)
        return error;
    if (seen >= latest)
        return {};

    error = beginImmediate();
    if (!error.isEmpty())
        return error;
    // Another program may have migrated the file while this one waited.
    const int current = userVersion(&error);
    if (current < 0) {
        rollback();
        return error;
    }
    for (const SchemaMigration& step : migrations) {
        if (step.version <= current)
            continue;
        for (const QString& statement : step.statements) {
            error = exec(statement);
            if (!error.isEmpty()) {
                rollback();
                return error;
            }
        }
    }
    if (current < latest) {
        error = exec(u"PRAGMA user_version = %1"_s.arg(latest));
        if (!error.isEmpty()) {
            rollback();
            return error;
        }
    }
    error = commit();
    if (!error.isEmpty())
        rollback();
    return error;
}
