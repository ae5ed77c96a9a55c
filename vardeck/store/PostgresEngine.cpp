#include "store/PostgresEngine.h"

#include "store/JetDialect.h"
#include "store/NameSearch.h"
#include "store/ServerConnection.h"
#include "store/SqlErrorText.h"
#include "store/StoreLocation.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {
// Any number the programs agree on; held until the transaction ends.
const QString writeLock = u"SELECT pg_advisory_xact_lock(7661726465636101)"_s;

// A text as the driver writes a bound value into a statement, quoted and
// escaped: one round trip, where a prepared statement takes three.
QString literal(const QSqlDatabase& db, const QString& text)
{
    QSqlField field{QString(), QMetaType(QMetaType::QString)};
    field.setValue(text);
    return db.driver()->formatValue(field);
}
} // namespace

PostgresEngine::PostgresEngine(const StoreLocation& location)
    : m_server(location.server()), m_describe(location.describe())
{
}

QString PostgresEngine::open(const QString& connectionName)
{
    m_tables.clear();
    return ServerConnection::open(m_server, connectionName);
}

std::optional<QString> PostgresEngine::lostConnection(const QSqlDatabase& db, const QSqlError& error,
                                                      std::atomic<bool>* unanswered)
{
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
    bool lost = !db.isOpen() || gone(code) || *unanswered;
    if (!lost && code.isEmpty()) {
        const std::optional<StatementWatch> probeWatch = watch(db, unanswered);
        QSqlQuery probe(db);
        if (!probe.exec(u"SELECT 1"_s)) {
            const QString probeCode = probe.lastError().nativeErrorCode();
            lost = !db.isOpen() || probeCode.isEmpty() || gone(probeCode);
        }
    }
    if (!lost)
        return std::nullopt;
    return *unanswered ? ServerConnection::noAnswerText(m_describe, ServerConnection::NoAnswerSeconds)
                       : ServerConnection::lostText(m_describe);
}

std::optional<StatementWatch> PostgresEngine::watch(const QSqlDatabase& db, std::atomic<bool>* unanswered)
{
    return std::optional<StatementWatch>(std::in_place, db,
                                         std::chrono::seconds(ServerConnection::NoAnswerSeconds), unanswered);
}

QString PostgresEngine::dialect(const QString& jet) const
{
    return JetDialect::toPostgres(jet);
}

bool PostgresEngine::storable(const QString& text, bool) const
{
    // The server keeps no NUL in a text, and one cuts the statement short on
    // its way there; half a surrogate pair is no UTF-8 it takes.
    return text.isValidUtf16() && !text.contains(QChar(0));
}

qint64 PostgresEngine::insertedKey(QSqlQuery& insert) const
{
    return insert.next() ? insert.value(0).toLongLong() : 0;
}

QStringList PostgresEngine::beginWriteStatements() const
{
    // The server knows no BEGIN IMMEDIATE: the lock is taken at once instead.
    return {u"BEGIN"_s, writeLock};
}

std::optional<StoreTable> PostgresEngine::table(const QSqlDatabase& db, const QString& name, QString* error,
                                                QSqlError* failure)
{
    const QString key = name.toLower();
    if (const auto known = m_tables.constFind(key); known != m_tables.constEnd())
        return known.value();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The tables are made with unquoted names, which the server keeps in
    // lower case; the callers' spellings match them without regard to case.
    // Read from the catalogue itself: information_schema's views cost a
    // fresh connection as much as the insert that asks.
    if (!q.exec(u"SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attidentity <> '', c.relname "
                "FROM pg_catalog.pg_class AS c JOIN pg_catalog.pg_attribute AS a ON a.attrelid = c.oid "
                "WHERE c.relnamespace = (SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = "
                "current_schema()) "
                "AND c.relkind IN ('r', 'p', 'v', 'm', 'f') AND lower(c.relname) = lower(%1) "
                "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"_s.arg(literal(db, name)))) {
        *failure = q.lastError();
        *error = storeErrorText(q.lastError());
        return std::nullopt;
    }
    StoreTable info;
    while (q.next()) {
        info.name = q.value(3).toString();
        // citext, the dealer's name, is a text like any other.
        const QString type = q.value(1).toString();
        info.columns.append(
            {q.value(0).toString(), type, fieldClassOfDeclaredType(type), q.value(2).toBool()});
    }
    if (info.columns.isEmpty()) {
        *error = u"relation \"%1\" does not exist"_s.arg(name);
        return std::nullopt;
    }
    m_tables.insert(key, info);
    return info;
}

QString PostgresEngine::containsCondition(const QString& haystack, const QString& needle) const
{
    return u"strpos(%1, %2) > 0"_s.arg(haystack, needle);
}

QString PostgresEngine::payloadSearchStatement()
{
    return u"SELECT EXISTS (SELECT 1 FROM TaxValues WHERE TaxValues ILIKE ? ESCAPE '\\')"_s;
}

StoreEngine::Statement PostgresEngine::payloadSearch(const QString& text) const
{
    // The server keeps no NUL in a text, and its trigram index serves ILIKE.
    return {payloadSearchStatement(), {likePattern(text)}};
}

StoreEngine::Statement PostgresEngine::nameSearch(qint64 dealerId, const QString& typed) const
{
    return NameSearch::serverStatement(dealerId, typed);
}
