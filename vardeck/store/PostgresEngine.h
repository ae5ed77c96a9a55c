#pragma once

#include "store/DatabaseUrl.h"
#include "store/StoreEngine.h"

#include <QHash>

// A store on a PostgreSQL server: the server makes and keeps its tables, a
// lost connection is made again by the next operation, a statement that gets
// no answer is cut after a while, and an advisory lock is the write lock.
class PostgresEngine : public StoreEngine
{
public:
    explicit PostgresEngine(const StoreLocation& location);

    QString open(const QString& connectionName) override;
    bool reconnects() const override { return true; }
    std::optional<QString> lostConnection(const QSqlDatabase& db, const QSqlError& error,
                                          std::atomic<bool>* unanswered) override;
    std::optional<StatementWatch> watch(const QSqlDatabase& db, std::atomic<bool>* unanswered) override;
    QString localFile() const override { return {}; }

    QString dialect(const QString& jet) const override;
    bool storable(const QString& text, bool write) const override;

    bool keepsPreparedWrites() const override { return false; }
    bool writesValuesIn() const override { return true; }
    bool holdsFailedStatements() const override { return true; }
    bool returnsInsertedKey() const override { return true; }
    qint64 insertedKey(QSqlQuery& insert) const override;

    QStringList beginWriteStatements() const override;

    std::optional<StoreTable> table(const QSqlDatabase& db, const QString& name, QString* error,
                                    QSqlError* failure) override;
    void tablesMayHaveChanged() override { m_tables.clear(); }
    void forgetTables() override { m_tables.clear(); }

    QString changeCountStatement() const override { return {}; }
    // The declarations table's triggers notify it.
    QString changeChannel() const override { return QStringLiteral("taxvalues_changed"); }

    QString containsCondition(const QString& haystack, const QString& needle) const override;
    QString bytesOf(const QString& column) const override { return column; }
    Statement payloadSearch(const QString& text) const override;
    Statement nameSearch(qint64 dealerId, const QString& typed) const override;
    bool narrowsByVinWindow() const override { return false; }

    // One ILIKE, which the trigram index serves, bound to likePattern(text).
    static QString payloadSearchStatement();

private:
    DatabaseUrl m_server;
    QString m_describe;
    // Kept while statements succeed: asking the server's catalogue costs
    // more than a row's insert. A failed statement forgets it (another seat
    // may have changed the table), as does a new connection.
    QHash<QString, StoreTable> m_tables;
};
