#include "store/MigrationTarget.h"

#include "store/CopyCheck.h"
#include "store/MigrationSource.h"
#include "store/MigrationTexts.h"
#include "store/ServerConnection.h"
#include "store/SqlErrorText.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;
using namespace Migration;

namespace {

// Runs a statement on the server; false with the message set when it failed.
bool onServer(QSqlQuery& q, const QString& server, const QString& sql, const QVariantList& values,
              QString* message)
{
    q.setForwardOnly(true);
    bool ok = false;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else if (q.prepare(sql)) {
        for (const QVariant& v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok)
        *message = MigrationTexts::serverError(server, sqlErrorText(q.lastError()));
    return ok;
}

// The rows of the table on the server; -1 with the message set when it could not be asked.
qint64 serverCount(QSqlDatabase& db, const QString& server, const Table& t, QString* message)
{
    QSqlQuery q(db);
    if (!onServer(q, server, u"SELECT count(*) FROM "_s + t.name.toLower(), {}, message))
        return -1;
    return q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace

MigrationTarget::MigrationTarget(const DatabaseUrl& url, const QString& connectionName)
    : m_url(url), m_server(url.describe()), m_connection(connectionName)
{
}

MigrationTarget::~MigrationTarget()
{
    m_insert.reset();
    if (!m_open)
        return;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

QString MigrationTarget::open()
{
    const QString message = ServerConnection::open(m_url, m_connection);
    if (!message.isEmpty())
        return message;
    m_open = true;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // The whole store moves in one transaction, which may take longer than
    // a seat's step is let run and read the files between its statements.
    for (const QString& set :
         {u"SET statement_timeout = 0"_s, u"SET idle_in_transaction_session_timeout = 0"_s}) {
        QSqlQuery q(db);
        if (!q.exec(set))
            return MigrationTexts::serverError(m_server, sqlErrorText(q.lastError()));
    }
    return {};
}

QString MigrationTarget::checkColumns(const Table& t)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    QString message;
    if (!onServer(q, m_server,
                  u"SELECT column_name FROM information_schema.columns WHERE table_schema = "
                  "current_schema() AND table_name = ?"_s,
                  {t.name.toLower()}, &message))
        return message;
    QStringList onServerSide;
    while (q.next())
        onServerSide << q.value(0).toString().toLower();
    QStringList inFile;
    for (const Column& c : t.columns)
        inFile << c.name.toLower();
    QStringList notOnServer, notInFile;
    for (const QString& name : std::as_const(inFile)) {
        if (!onServerSide.contains(name))
            notOnServer << name;
    }
    for (const QString& name : std::as_const(onServerSide)) {
        if (!inFile.contains(name))
            notInFile << name;
    }
    if (notOnServer.isEmpty() && notInFile.isEmpty())
        return {};
    return MigrationTexts::columnsDiffer(m_server, t.name, t.file, notOnServer, notInFile);
}

QString MigrationTarget::fill(const MigrationSource& dealers, const MigrationSource& declarations)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction())
        return MigrationTexts::serverError(m_server, sqlErrorText(db.lastError()));
    QString message = fillInTransaction(dealers, declarations);
    if (message.isEmpty() && !db.commit())
        message = MigrationTexts::serverError(m_server, sqlErrorText(db.lastError()));
    if (!message.isEmpty())
        db.rollback();
    m_insert.reset();
    // The planner knows nothing of rows that came in bulk until autovacuum
    // comes round: until then the imports' VIN lookups would read the whole
    // window table instead of its index. What the login may not analyze is
    // left to autovacuum.
    if (message.isEmpty())
        QSqlQuery(db).exec(u"ANALYZE"_s);
    return message;
}

// The database found empty and held so, both tables copied and checked,
// their key counters moved on.
QString MigrationTarget::fillInTransaction(const MigrationSource& dealers,
                                           const MigrationSource& declarations)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QString message;
    QSqlQuery lock(db);
    // No seat writes between finding the database empty and the commit.
    if (!onServer(lock, m_server, u"LOCK TABLE enterprise, taxvalues IN EXCLUSIVE MODE"_s, {}, &message))
        return message;
    const qint64 dealersThere = serverCount(db, m_server, dealers.table(), &message);
    const qint64 declarationsThere = serverCount(db, m_server, declarations.table(), &message);
    if (!message.isEmpty())
        return message;
    if (dealersThere != 0 || declarationsThere != 0)
        return MigrationTexts::notEmpty(m_server, dealersThere, declarationsThere);
    for (const MigrationSource* source : {&dealers, &declarations}) {
        message = copyRows(*source);
        if (message.isEmpty())
            message = checkCopy(db, m_server, *source);
        if (!message.isEmpty())
            return message;
    }
    // Last: a sequence's step is not undone by a rollback, and only the
    // commit may fail after this.
    for (const MigrationSource* source : {&dealers, &declarations}) {
        const Table& t = source->table();
        // The number written in, not bound: a prepared statement could not
        // be freed once a failure had spoilt the transaction.
        QSqlQuery sequence(db);
        if (!onServer(sequence, m_server,
                      u"SELECT setval(pg_get_serial_sequence('%1', '%2'), %3, false)"_s.arg(
                          t.name.toLower(), t.columns.first().name.toLower(), QString::number(t.nextKey)),
                      {}, &message))
            return message;
    }
    return {};
}

QString MigrationTarget::copyRows(const MigrationSource& source)
{
    const Table& t = source.table();
    QString message;
    QSqlQuery read = source.rows(&message);
    if (!message.isEmpty())
        return message;
    QStringList names, marks;
    for (const Column& c : t.columns) {
        names << c.name.toLower();
        marks << u"?"_s;
    }
    m_insert.emplace(QSqlDatabase::database(m_connection, false));
    QSqlQuery& write = *m_insert;
    if (!write.prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(t.name.toLower(), names.join(u", "_s),
                                                                marks.join(u", "_s))))
        return MigrationTexts::serverError(m_server, sqlErrorText(write.lastError()));
    while (read.next()) {
        for (int i = 0; i < t.columns.size(); ++i) {
            Fault fault = Fault::Shape;
            const std::optional<Value> v = serverValue(t.columns.at(i).kind, read.value(2 * i).toString(),
                                                       read.value(2 * i + 1).toByteArray(), &fault);
            // The survey has refused every row with a fault, and the file is
            // held against writers since.
            write.bindValue(i, boundValue(t.columns.at(i).kind, v.value_or(Value())));
        }
        if (!write.exec())
            return MigrationTexts::serverError(m_server, sqlErrorText(write.lastError()));
    }
    if (read.lastError().isValid())
        return MigrationTexts::readError(t.file, sqlErrorText(read.lastError()));
    return {};
}
