#pragma once

#include "store/DatabaseUrl.h"
#include "store/StoreCopy.h"

// The copy of a store on a PostgreSQL server: one archive in pg_dump's
// custom format of the whole database, taken in the snapshot its rows were
// counted in, and read back before it counts. A restore goes only into an
// empty database, in one transaction: cut off or failed, it leaves the
// database as it was. The tools find the password where libpq looks for it
// (~/.pgpass, or PGPASSWORD set by the user); none is ever passed on.
class ServerStoreCopy : public StoreCopy
{
public:
    explicit ServerStoreCopy(const DatabaseUrl& server);

    QStringList fileNames() const override;
    QString write(const QString& folder, QList<Written>* written) override;
    QString verify(const QString& path, const Rows& rows) const override;
    Restored restore(const QString& backupFolder, const QDateTime& moment) override;
    // Nothing to settle: the server rolls back a restore cut off part-way.
    QString settleInterrupted() override { return {}; }

    static QString archiveName() { return QStringLiteral("vardeck.dump"); }
    // The server as libpq's tools take it, keyword=value; no password.
    static QString connectionString(const DatabaseUrl& server);

    static QString missingToolText(const QString& tool);
    static QString toolFailedText(const QString& tool, const QString& detail);
    static QString notEmptyText(const QString& server, const QString& found);
    static QString restoreFailedText(const QString& server, const QString& detail);

private:
    // Gathers the planner's statistics of the restored tables.
    static void analyze(const DatabaseUrl& server);

    DatabaseUrl m_server;
};
