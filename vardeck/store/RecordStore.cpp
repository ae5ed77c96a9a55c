/*
 * Runs SQL against one store through a StoreEngine chosen from its location, and either owns a
 * named QSqlDatabase connection or borrows a connected lender's connection to the same server.
 * Every public operation checks or restores the connection, then sends SQL through exec or select,
 * which run it through run(). Those two notice a lost connection through the engine and record
 * each error with fail(), which keeps the text in m_errInfo. Row operations first read the table's
 * columns through tableInfo or tableHaving. They then turn typed texts into bound values with
 * boundValue and build statements from quoted names and ? marks. beginImmediate, commit and
 * rollback keep m_inTransaction and m_transactionLost in step, and writeUnlessFound strings them
 * together.
 */
#include "store/RecordStore.h"

#include "store/ComboList.h"
#include "store/JetDialect.h"
#include "store/SqlErrorText.h"
#include "store/StatementWatch.h"
#include "store/StoreEngine.h"
#include "store/StoreLocation.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

QString quoted(const QString& identifier)
{
    // Doubles any embedded double quote, so a"b becomes "a""b".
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
    // Reached only for a value outside the four enumerators.
    return std::nullopt;
}

// Dates and times travel as the ISO text they are stored as.
QVariant forBinding(const QVariant& v)
{
    // Any other type is passed on unchanged.
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    default:
        return v;
    }
}

// Whether the driver takes the value for NULL.
bool isNullValue(const QVariant& v)
{
    // A null QString or QByteArray held in a non-null QVariant also counts as NULL; an empty but
    // non-null text does not.
    if (v.isNull())
        return true;
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return v.toString().isNull();
    case QMetaType::QByteArray:
        return v.toByteArray().isNull();
    default:
        return false;
    }
}

// The statement with each ? that stands outside quotes replaced by its value,
// quoted and escaped as the driver writes a bound value into the statement
// that runs a prepared one; null when the marks and the values differ in number.
QString withValuesIn(const QSqlDriver& driver, const QString& sql, const QVariantList& params)
{
    // Quote tracking is a simple toggle: a second quote of the same kind closes the string, so a
    // doubled '' closes and reopens it with the same outcome. In "a = '?' AND b = ?" with one
    // value, only the second mark is replaced.
    QString out;
    out.reserve(sql.size());
    qsizetype next = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            // More marks than values gives a null result.
            if (next == params.size())
                return {};
            const QVariant& v = params.at(next++);
            // A field left without a value is a null field, which formatValue writes as NULL.
            QSqlField field{QString(), v.metaType()};
            if (!isNullValue(v))
                field.setValue(v);
            QString value = driver.formatValue(field);
            // A number goes quoted too: like a bound value it then takes the
            // type its place asks for, and compares with a text as a text.
            if (!field.isNull() && !value.startsWith(u'\'') && !value.startsWith(u"E'"_s)) {
                QSqlField text{QString(), QMetaType(QMetaType::QString)};
                text.setValue(value);
                value = driver.formatValue(text);
            }
            out += value;
            continue;
        }
        out += c;
    }
    // Fewer marks than values also gives a null result.
    return next == params.size() ? out : QString();
}

// A statement without parameters runs as it is; one with them is prepared
// and given them in order, or, valuesIn, runs with them written in.
bool run(QSqlQuery& q, const QString& sql, const QVariantList& params, bool valuesIn)
{
    // If withValuesIn returns null because the marks and values differ in number, control falls
    // through to the prepared path with the same values.
    if (params.isEmpty())
        return q.exec(sql);
    if (valuesIn) {
        QVariantList values;
        values.reserve(params.size());
        for (const QVariant& p : params)
            values.append(forBinding(p));
        if (const QString written = withValuesIn(*q.driver(), sql, values); !written.isNull())
            return q.exec(written);
    }
    if (!q.prepare(sql))
        return false;
    for (const QVariant& p : params)
        q.addBindValue(forBinding(p));
    return q.exec();
}

QVariant asDate(const QVariant& v)
{
    // Only strings are touched. A yyyy-MM-dd text becomes a QDate and a yyyy-MM-dd HH:mm:ss text
    // becomes a QDateTime; any other text stays as it was.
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
    // This is only the default class; selectOnce replaces it with the declared class of a table
    // column where one is known.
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

// Numbers the connection names vardeck-store-0, vardeck-store-1 and so on. The atomic
// fetch-and-add keeps the names distinct even when stores are built on several threads.
QAtomicInt connectionCounter;

// Whether the engine keeps the statement's texts as they were typed.
bool storable(const StoreEngine& engine, const QString& sql, const QVariantList& params, bool write)
{
    // The statement text and every string parameter must each pass; values that are not strings
    // are not checked.
    if (!engine.storable(sql, write))
        return false;
    for (const QVariant& p : params) {
        if (p.metaType().id() == QMetaType::QString && !engine.storable(p.toString(), write))
            return false;
    }
    return true;
}

} // namespace

// A location that reports an error leaves the store unconnected with that text and opens nothing.
RecordStore::RecordStore(const StoreLocation& location, const QList<SchemaMigration>& migrations,
                         bool spareLastColumn, RecordStore* connectionOf)
    : m_engine(StoreEngine::forLocation(location, migrations)), m_location(location),
      m_file(location.describe()), m_spareLastColumn(spareLastColumn)
{
    if (!location.error().isEmpty()) {
        m_unconnectedText = location.error();
        return;
    }
    m_reconnect = m_engine->reconnects();
    // One server process serves both: its start and the schema check are
    // what a short-lived program waits for most.
    if (connectionOf && location.isServer() && location.sameStore(connectionOf->location()) &&
        connectionOf->isConnected()) {
        // The borrower keeps an empty m_connectionName, so its closeConnection drops only its
        // handle and never removes the lender's connection.
        m_lender = connectionOf;
        m_lender->m_borrowers.append(this);
        m_db = m_lender->m_db;
        m_connected = true;
        return;
    }
    connect();
}

RecordStore::~RecordStore()
{
    // Also releases any borrowers, or releases this store from its lender.
    closeConnection();
}

void RecordStore::CloseDB()
{
    // Turning off m_reconnect first stops a later isConnected from opening the store again. A
    // store that is neither connected nor marked lost keeps its current text.
    m_reconnect = false;
    if (!m_connected && !m_lost)
        return;
    closeConnection();
    m_unconnectedText = u"database connection is closed: "_s + m_file;
}

bool RecordStore::isConnected()
{
    // Another store that shared this connection may have found it gone.
    if (m_connected && !m_db.isOpen())
        connectionLost(QSqlError());
    // Reconnects only when the engine allows it, and never while a transaction is marked lost.
    return m_connected || reconnect();
}

bool RecordStore::connectionMayComeBack() const
{
    return m_engine->reconnects();
}

QString RecordStore::localFile() const
{
    return m_engine->localFile();
}

std::optional<qint64> RecordStore::changeCount()
{
    // An empty statement means the engine has no change count, so the result is nullopt.
    const QString statement = m_engine->changeCountStatement();
    if (statement.isEmpty())
        return std::nullopt;
    const std::optional<RecordSet> rs = select(statement, {});
    if (!rs || rs->atEnd())
        return std::nullopt;
    return rs->value(0).toLongLong();
}

bool RecordStore::reconnect()
{
    if (m_connected)
        return true;
    // A lost transaction blocks reconnecting until rollback clears it. The caller then sees a
    // failure instead of carrying on over a new connection without its transaction.
    if (!m_reconnect || m_transactionLost)
        return false;
    closeConnection(); // the lost one, if any
    return connect();
}

bool RecordStore::connect()
{
    // The counter makes each connection name unique, so a new connection never replaces one still
    // registered.
    const QString name = u"vardeck-store-%1"_s.arg(connectionCounter.fetchAndAddRelaxed(1));
    const QString error = m_engine->open(name);
    if (!error.isEmpty()) {
        m_unconnectedText = error; // not there, the login refused, a damaged file
        return false;
    }
    m_connectionName = name;
    // Passing false fetches the connection the engine has already opened, without opening it
    // again.
    m_db = QSqlDatabase::database(m_connectionName, false);
    m_connected = true;
    m_unanswered = false;
    m_unconnectedText.clear();
    return true;
}

bool RecordStore::connectionLost(const QSqlError& error)
{
    if (!m_connected)
        return false;
    // The engine decides whether the error means the connection is gone. nullopt marks an ordinary
    // statement error, which leaves the state untouched.
    std::optional<QString> why = m_engine->lostConnection(m_db, error, &m_unanswered);
    if (!why)
        return false;
    m_connected = false;
    m_lost = true;
    // A transaction that was under way is marked lost, so commit fails and reconnect refuses until
    // rollback clears the mark.
    m_transactionLost = m_inTransaction;
    m_inTransaction = false;
    m_unconnectedText = std::move(*why);
    return true;
}

void RecordStore::closeConnection()
{
    // Those using this connection let go of it before it is removed.
    for (RecordStore* borrower : std::exchange(m_borrowers, {}))
        borrower->lenderClosed();
    if (m_lender) {
        m_lender->m_borrowers.removeOne(this);
        m_lender = nullptr;
    }
    m_connected = false;
    m_lost = false;
    // Prepared and failed queries are dropped before the connection is removed, so no query still
    // refers to it.
    m_prepared.clear();
    m_engine->forgetTables();
    m_failedStatement.reset();
    // An empty name means a borrowed or never-opened connection: only the handle is dropped.
    if (m_connectionName.isEmpty()) {
        m_db = QSqlDatabase();
        return;
    }
    if (m_db.isOpen())
        m_db.close();
    // The handle is reset before removeDatabase, which expects no QSqlDatabase copy of the
    // connection to remain in use.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

void RecordStore::lenderClosed()
{
    // Clearing m_lender first keeps closeConnection away from the lender's borrower list, which
    // the lender has already taken.
    m_lender = nullptr;
    const bool inTransaction = m_inTransaction;
    closeConnection();
    // The next operation connects on its own; a transaction under way went
    // with the connection, as when the server drops it.
    if (inTransaction) {
        m_inTransaction = false;
        m_transactionLost = true;
        m_unconnectedText = u"database connection is closed: "_s + m_file;
    }
}

QString RecordStore::refusal(const QString&, const FieldTable&, int) const
{
    // Refuses nothing. rowValues and updateRows call this before building a statement, and a
    // non-empty text stops them.
    return {};
}

QString RecordStore::fail(const QString& text)
{
    // The failed statement may have changed columns, so the engine's kept table descriptions are
    // marked stale. Returning the text lets callers write return fail(...).
    m_engine->tablesMayHaveChanged();
    m_errInfo = text;
    return text;
}

QString RecordStore::exec(const QString& sql, const QVariantList& params, int* rowsAffected, qint64* rowId)
{
    if (!isConnected())
        return fail(m_unconnectedText);
    // Refused instead of storing something else than was typed.
    if (!storable(*m_engine, sql, params, true))
        return fail(invalidTextError());
    // A write takes the one-off path unless the engine keeps prepared writes and there are values
    // to bind; only the one-off path looks for a lost connection.
    if (!m_engine->keepsPreparedWrites() || params.isEmpty()) {
        // The watch lives until this block ends, so it spans the whole run.
        const std::optional<StatementWatch> watch = watched();
        QSqlQuery q(m_db);
        if (!run(q, sql, params, m_engine->writesValuesIn())) {
            if (connectionLost(q.lastError()))
                return fail(m_unconnectedText);
            const QString error = storeErrorText(q.lastError());
            // The failed query is held until the next rollback or closed connection.
            if (m_engine->holdsFailedStatements())
                m_failedStatement.emplace(std::move(q));
            return fail(error);
        }
        if (rowsAffected)
            *rowsAffected = q.numRowsAffected();
        if (rowId)
            *rowId = m_engine->insertedKey(q);
        return {};
    }
    // Prepared queries are keyed by the exact SQL text. When 32 are held, the whole cache is
    // emptied rather than one entry evicted.
    auto cached = m_prepared.find(sql);
    if (cached == m_prepared.end()) {
        if (m_prepared.size() >= 32)
            m_prepared.clear();
        auto q = std::make_unique<QSqlQuery>(m_db);
        if (!q->prepare(sql))
            return fail(storeErrorText(q->lastError()));
        cached = m_prepared.emplace(sql, std::move(q)).first;
    }
    QSqlQuery& q = *cached->second;
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, forBinding(params.at(i)));
    const bool ok = q.exec();
    const QString error = ok ? QString() : storeErrorText(q.lastError());
    if (ok && rowsAffected)
        *rowsAffected = q.numRowsAffected();
    if (ok && rowId)
        *rowId = m_engine->insertedKey(q);
    // finish releases the result, so the next run of this cached query starts fresh.
    q.finish();
    return ok ? QString() : fail(error);
}

std::optional<RecordSet> RecordStore::select(const QString& sql, const QVariantList& params)
{
    std::optional<RecordSet> rs = selectOnce(sql, params);
    // A query changes nothing: after a restart of the server it is asked again.
    if (!rs && sql.trimmed().startsWith(u"select"_s, Qt::CaseInsensitive) && cutBetweenStatements())
        rs = selectOnce(sql, params);
    return rs;
}

std::optional<RecordSet> RecordStore::selectOnce(const QString& sql, const QVariantList& params)
{
    if (!isConnected()) {
        fail(m_unconnectedText);
        return std::nullopt;
    }
    if (!storable(*m_engine, sql, params, false)) {
        fail(invalidTextError());
        return std::nullopt;
    }
    const std::optional<StatementWatch> watch = watched();
    QSqlQuery q(m_db);
    // The rows are read once in order and copied out, so no scrolling is needed.
    q.setForwardOnly(true);
    if (!run(q, sql, params, m_engine->writesValuesIn())) {
        if (connectionLost(q.lastError())) {
            fail(m_unconnectedText);
            return std::nullopt;
        }
        fail(storeErrorText(q.lastError()));
        if (m_engine->holdsFailedStatements())
            m_failedStatement.emplace(std::move(q));
        return std::nullopt;
    }

    const QSqlRecord record = q.record();
    QStringList names;
    QList<FieldClass> classes;
    // Caches each table's description for this call, including a failed lookup as nullopt, so
    // every table is read at most once.
    QHash<QString, std::optional<Table>> tables;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        names.append(field.name());
        FieldClass fieldClass = classOfValueType(field.metaType());
        // A column taken straight from a table has the class it was declared with.
        const QString tableName = field.tableName();
        if (!tableName.isEmpty()) {
            if (!tables.contains(tableName)) {
                // A failed lookup is ignored, and the column keeps the class of its value type.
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
            // Widening Int keeps whole numbers as qint64, as RecordSet promises its readers.
            if (!v.isNull() && v.metaType().id() == QMetaType::Int)
                v = QVariant(v.toLongLong()); // the server's integer columns; numbers are qint64
            // Only columns of Date class turn their ISO texts into QDate or QDateTime.
            row.append(classes.at(i) == FieldClass::Date ? asDate(v) : v);
        }
        rows.append(row);
    }
    // An error while fetching throws away the rows read so far.
    if (q.lastError().isValid()) {
        fail(storeErrorText(q.lastError()));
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
    std::optional<Table> info = readTable(table, error);
    // After a cut the connection is checked, or reopened, before the second and last try.
    if (!info && cutBetweenStatements()) {
        if (!isConnected()) {
            *error = m_unconnectedText;
            return std::nullopt;
        }
        info = readTable(table, error);
    }
    return info;
}

std::optional<RecordStore::Table> RecordStore::tableHaving(const QString& table, const QStringList& names,
                                                           QString* error)
{
    // If any name is missing, the engine's kept columns are marked stale and the table is read
    // once more. The result can still lack a column, so callers look each one up again.
    std::optional<Table> info = tableInfo(table, error);
    if (!info ||
        std::all_of(names.begin(), names.end(), [&info](const QString& n) { return info->column(n); }))
        return info;
    // The columns kept from an earlier read may lack one that another
    // program has added since.
    m_engine->tablesMayHaveChanged();
    return tableInfo(table, error);
}

std::optional<RecordStore::Table> RecordStore::readTable(const QString& table, QString* error)
{
    const std::optional<StatementWatch> watch = watched();
    QSqlError failure;
    // failure carries the server's error, which tells a lost connection apart from a missing
    // table.
    std::optional<Table> info = m_engine->table(m_db, table, error, &failure);
    if (!info && failure.isValid() && connectionLost(failure))
        *error = m_unconnectedText;
    return info;
}

namespace {
const QString oneStatementOnly = u"only one statement can run at a time"_s;

bool isBeginImmediate(const QString& statement)
{
    // Matches the whole statement only, for example "begin immediate transaction;" in any case and
    // with surrounding spaces. Any other text after it means no match.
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
    // The single-statement check runs only while connected; otherwise select fails with the
    // unconnected text.
    if (isConnected() && !JetDialect::isSingleStatement(query)) {
        fail(oneStatementOnly);
        return std::nullopt;
    }
    return select(m_engine->dialect(query), params);
}

QString RecordStore::ExecNoQuery(const QString& statement)
{
    return ExecNoQuery(statement, {});
}

QString RecordStore::ExecNoQuery(const QString& statement, const QVariantList& params)
{
    if (isConnected() && !JetDialect::isSingleStatement(statement))
        return fail(oneStatementOnly);
    // A caller's batch takes the write lock at once, so that its tests and
    // writes do not interleave with another program's, in whatever form the
    // engine takes it.
    if (params.isEmpty() && isBeginImmediate(statement))
        return beginImmediate();
    // A statement of the caller's own may change a table's columns.
    m_engine->tablesMayHaveChanged();
    return exec(m_engine->dialect(statement), params);
}

// Takes the first `columns` fields and matches each to a table column. It writes the table's
// spelling of the name, quoted. values is appended to and never cleared, so insertRows gathers
// every row's values in one list.
std::optional<QStringList> RecordStore::rowValues(const Table& info, const FieldTable& fields, int columns,
                                                  QVariantList* values)
{
    if (columns <= 0) {
        fail(u"no column to insert into table "_s + info.name);
        return std::nullopt;
    }
    QString error = refusal(info.name, fields, columns);
    if (!error.isEmpty()) {
        fail(error);
        return std::nullopt;
    }
    QStringList names;
    for (int i = 0; i < columns; ++i) {
        const Column* c = info.column(fields.name(i));
        if (!c) {
            fail(u"table %1 has no column named %2"_s.arg(info.name, fields.name(i)));
            return std::nullopt;
        }
        const std::optional<QVariant> v = boundValue(c->fieldClass, c->name, fields.value(i), &error);
        if (!v) {
            fail(error);
            return std::nullopt;
        }
        names.append(quoted(c->name));
        values->append(*v);
    }
    return names;
}

QString RecordStore::insertRow(const QString& table, const FieldTable& fields, int columns, qint64* rowId,
                               const QString& returning)
{
    // The returning column is included so that tableHaving reads the table again when that column
    // is newer than the kept description.
    QString error;
    QStringList names;
    for (int i = 0; i < columns; ++i)
        names.append(fields.name(i));
    if (!returning.isEmpty())
        names.append(returning);
    const std::optional<Table> info = tableHaving(table, names, &error);
    if (!info)
        return fail(error);
    QVariantList values;
    const std::optional<QStringList> quotedNames = rowValues(*info, fields, columns, &values);
    if (!quotedNames)
        return m_errInfo;
    // Fields a and b on table T give INSERT INTO "T" ("a","b") VALUES (?,?).
    QString sql = u"INSERT INTO "_s + quoted(info->name) + u" ("_s + quotedNames->join(u',') +
                  u") VALUES ("_s + QStringList(quotedNames->size(), u"?"_s).join(u',') + u')';
    if (m_engine->returnsInsertedKey() && rowId) {
        const Column* key = returning.isEmpty() ? nullptr : info->column(returning);
        // Without a usable returning column, the first column flagged rowidAlias is the key.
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

QString RecordStore::insertRows(const QString& table, const QList<FieldTable>& rows, int columns)
{
    // An empty list writes nothing and succeeds.
    if (rows.isEmpty())
        return {};
    QString error;
    QStringList columnNames;
    // Column names come from the first row only; every later row must give the same ones.
    for (int i = 0; i < columns; ++i)
        columnNames.append(rows.constFirst().name(i));
    const std::optional<Table> info = tableHaving(table, columnNames, &error);
    if (!info)
        return fail(error);
    QVariantList values;
    std::optional<QStringList> names;
    for (const FieldTable& fields : rows) {
        const std::optional<QStringList> these = rowValues(*info, fields, columns, &values);
        if (!these)
            return m_errInfo;
        if (names && *these != *names)
            return fail(u"the rows to insert into table %1 name other columns"_s.arg(info->name));
        names = these;
    }
    // One statement: on a server one round trip and one run of the
    // statement-level triggers for all of them.
    const QString row = u'(' + QStringList(names->size(), u"?"_s).join(u',') + u')';
    // Two rows of two columns give VALUES (?,?),(?,?), with four values in row order.
    return exec(u"INSERT INTO "_s + quoted(info->name) + u" ("_s + names->join(u',') + u") VALUES "_s +
                    QStringList(rows.size(), row).join(u','),
                values);
}

QString RecordStore::InsertRec(const QString& table, const FieldTable& fields)
{
    if (!isConnected())
        return fail(m_unconnectedText);
    const std::optional<int> columns = filledColumns(fields);
    if (!columns)
        return fail(spareColumnText());
    return insertRow(table, fields, *columns, nullptr);
}

std::optional<int> RecordStore::filledColumns(const FieldTable& fields) const
{
    // With a spare column, the last column must be empty and is left out. Four columns with an
    // empty fourth insert three, while zero columns or a filled last column give nullopt.
    const int columns = fields.columnCount();
    if (!m_spareLastColumn)
        return columns;
    if (columns == 0 || !fields.isEmptyColumn(columns - 1))
        return std::nullopt;
    return columns - 1;
}

QString RecordStore::spareColumnText()
{
    return u"the last column of the field table must be the empty spare column"_s;
}

QString RecordStore::InsertRecRID(const QString& table, const FieldTable& fields, const QString& keyColumn,
                                  qint64& newKey)
{
    if (!isConnected())
        return fail(m_unconnectedText);
    QString error;
    const std::optional<Table> info = tableHaving(table, {keyColumn}, &error);
    if (!info)
        return fail(error);
    // The key is looked up again because tableHaving can return a table still lacking the column.
    const Column* key = info->column(keyColumn);
    if (!key)
        return fail(u"no such column: "_s + keyColumn);

    const std::optional<int> columns = filledColumns(fields);
    if (!columns)
        return fail(spareColumnText());
    qint64 rowId = 0;
    error = insertRow(table, fields, *columns, &rowId, key->name);
    if (!error.isEmpty())
        return error;
    if (m_engine->returnsInsertedKey()) {
        newKey = rowId; // the key column itself came back from the insert
        return {};
    }
    // The row this connection just inserted, not the greatest key: another
    // program may have added a row in between.
    if (key->rowidAlias) {
        newKey = rowId;
        return {};
    }
    // Otherwise the key is read from the row with the rowid that insertedKey gave.
    const std::optional<RecordSet> rs = select(
        u"SELECT "_s + quoted(key->name) + u" FROM "_s + quoted(info->name) + u" WHERE rowid = ?"_s, {rowId});
    if (!rs)
        return m_errInfo; // the row stays; the caller learns its key is unknown
    // If no row is found, newKey keeps its old value.
    if (!rs->atEnd())
        newKey = rs->value(0).toLongLong();
    return {};
}

QString RecordStore::updateRows(const QString& table, const FieldTable& fields, const QString& whereField,
                                const QVariant& whereValue, int* rowsAffected)
{
    QString error;
    // Unlike the inserts, every column of fields is set, with no spare column left out.
    QStringList names{whereField};
    for (int i = 0; i < fields.columnCount(); ++i)
        names.append(fields.name(i));
    const std::optional<Table> info = tableHaving(table, names, &error);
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
    // The where value goes last, to match the final ? in the statement.
    values.append(whereValue);
    // Setting a and b where id equals a value gives UPDATE "T" SET "a"=?,"b"=? WHERE "id" = ?.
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
    // parseLiteral must read the text as one literal value; anything else fails before any
    // statement runs.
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
    // An empty table or a NULL maximum leaves greatest untouched.
    if (rs && !rs->atEnd() && !rs->value(0).isNull())
        greatest = rs->value(0).toLongLong();
    return {};
}

QString RecordStore::deleteRows(const QString& table, const QString& field, const QVariant& value)
{
    QString error;
    const std::optional<Table> info = tableHaving(table, {field}, &error);
    if (!info)
        return fail(error);
    const Column* c = info->column(field);
    if (!c)
        return fail(u"no such column: "_s + field);
    // Deletes every row whose column equals the value.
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
    // The list is cleared only after the query succeeds, so a failed query keeps the old items.
    std::optional<RecordSet> rs = select(
        u"SELECT "_s + quoted(text->name) + u',' + quoted(id->name) + u" FROM "_s + quoted(info->name), {});
    if (!rs)
        return;
    list.clear();
    for (; !rs->atEnd(); rs->moveNext()) {
        // A NULL stops the fill, and the items added so far stay in the list.
        if (rs->value(0).isNull() || rs->value(1).isNull()) {
            fail(u"invalid use of NULL in table %1"_s.arg(info->name));
            return;
        }
        list.addItem(rs->value(0).toString(), rs->value(1).toLongLong());
    }
    // The first item becomes the current one.
    if (list.count() > 0)
        list.setCurrentIndex(0);
}

std::optional<StatementWatch> RecordStore::watched()
{
    // Without a connection there is nothing to watch.
    if (!m_connected)
        return std::nullopt;
    return m_engine->watch(m_db, &m_unanswered);
}

// The table is checked before the transaction opens. The test query then runs under the write
// lock, and the write and commit happen only if it finds no row. Every failure, and a found row,
// ends in rollback.
RecordStore::GuardedWrite RecordStore::writeUnlessFound(const QString& table, const QString& test,
                                                        const QVariantList& params,
                                                        const std::function<QString()>& write)
{
    if (!isConnected()) {
        fail(m_unconnectedText);
        return GuardedWrite::Failed;
    }
    QString error;
    if (!tableInfo(table, &error)) {
        fail(error);
        return GuardedWrite::Failed;
    }
    // exec has already recorded the error through fail.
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
    const QStringList statements = m_engine->beginWriteStatements();
    // The first statement opens the transaction, and the later ones run inside it.
    QString error = exec(statements.constFirst());
    // Nothing was under way: a connection cut since the last statement is
    // found by the BEGIN, which runs again on a new one.
    if (!error.isEmpty() && cutBetweenStatements())
        error = exec(statements.constFirst());
    if (!error.isEmpty())
        return error;
    // Set right after the first statement, so a failing later statement's rollback clears it.
    m_inTransaction = true;
    for (qsizetype i = 1; i < statements.size(); ++i) {
        error = exec(statements.at(i));
        if (!error.isEmpty()) {
            rollback();
            return error;
        }
    }
    return {};
}

QString RecordStore::commit()
{
    // A transaction whose connection went is gone with it.
    if (m_transactionLost)
        return fail(m_unconnectedText);
    // On failure the transaction stays marked as under way; the caller's rollback ends it.
    const QString error = exec(u"COMMIT"_s);
    if (error.isEmpty())
        m_inTransaction = false;
    return error;
}

void RecordStore::rollback()
{
    // The server rolled back the transaction of a lost connection itself.
    m_inTransaction = false;
    // Clearing the lost mark lets reconnect run again.
    m_transactionLost = false;
    if (!m_connected)
        return;
    const std::optional<StatementWatch> watch = watched();
    QSqlQuery q(m_db);
    q.exec(u"ROLLBACK"_s); // nothing to undo when the transaction never began
    // Drops any failed query held by exec or selectOnce.
    m_failedStatement.reset();
}
