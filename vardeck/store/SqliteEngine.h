#pragma once

#include "store/StoreEngine.h"

#include <QHash>

// A store in an SQLite file on this machine, in WAL mode, its schema brought
// up to date by the migrations when it is opened.
class SqliteEngine : public StoreEngine
{
public:
    SqliteEngine(const StoreLocation& location, const QList<SchemaMigration>& migrations);

    QString open(const QString& connectionName) override;
    bool reconnects() const override { return false; }
    std::optional<QString> lostConnection(const QSqlDatabase&, const QSqlError&, std::atomic<bool>*) override
    {
        return std::nullopt; // a file does not go away under an open connection
    }
    std::optional<StatementWatch> watch(const QSqlDatabase&, std::atomic<bool>*) override
    {
        return std::nullopt;
    }
    QString localFile() const override { return m_file; }

    QString dialect(const QString& jet) const override;
    bool storable(const QString& text, bool write) const override;

    bool keepsPreparedWrites() const override { return true; }
    bool writesValuesIn() const override { return false; }
    bool holdsFailedStatements() const override { return false; }
    bool returnsInsertedKey() const override { return false; }
    qint64 insertedKey(QSqlQuery& insert) const override;

    QStringList beginWriteStatements() const override;

    std::optional<StoreTable> table(const QSqlDatabase& db, const QString& name, QString* error,
                                    QSqlError* failure) override;
    void tablesMayHaveChanged() override {} // the schema version tells at the next look
    void forgetTables() override;

    QString changeCountStatement() const override;
    QString changeChannel() const override { return {}; }

    QString containsCondition(const QString& haystack, const QString& needle) const override;
    QString bytesOf(const QString& column) const override;
    Statement payloadSearch(const QString& text) const override;
    Statement nameSearch(qint64 dealerId, const QString& typed) const override;
    bool narrowsByVinWindow() const override { return true; }

    // The search for texts of three characters or more: the index query
    // (payloadSearchQuery), the pattern (likePattern) and the text itself
    // bound to it.
    static QString payloadSearchStatement();
    static QString payloadSearchQuery(const QString& text);

private:
    QString migrate(QSqlDatabase& db);
    int userVersion(QSqlDatabase& db, QString* error);

    QString m_file;
    QList<SchemaMigration> m_migrations;
    // Tables as last read, valid while the schema version stays the same.
    QHash<QString, StoreTable> m_tables;
    qint64 m_tablesSchemaVersion = -1;
};
