#include "store/ServerStoreCopy.h"

#include "backup/BackupCheck.h"
#include "backup/BackupTexts.h"
#include "backup/StoreRestore.h"
#include "store/ServerConnection.h"

#include <QAtomicInt>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

// The tables that hold rows of their own in the database's own schemas,
// schema-qualified as pg_dump writes them in its COPY lines.
const QString TablesQuery =
    u"SELECT quote_ident(n.nspname) || '.' || quote_ident(c.relname) FROM pg_class c "
    "JOIN pg_namespace n ON n.oid = c.relnamespace "
    "WHERE c.relkind = 'r' AND n.nspname <> 'information_schema' AND n.nspname NOT LIKE 'pg\\_%' "
    "ORDER BY 1"_s;

// Anything of the database's own schemas: tables, sequences, views.
const QString ObjectsQuery =
    u"SELECT quote_ident(n.nspname) || '.' || quote_ident(c.relname), c.relkind FROM pg_class c "
    "JOIN pg_namespace n ON n.oid = c.relnamespace "
    "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f') AND n.nspname <> 'information_schema' "
    "AND n.nspname NOT LIKE 'pg\\_%' ORDER BY 1"_s;

QString connectionName()
{
    static QAtomicInt serial;
    return u"store-copy-%1"_s.arg(serial.fetchAndAddRelaxed(1));
}

QString quotedValue(QString value)
{
    value.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s);
    return u'\'' + value + u'\'';
}

QString toolPath(const QString& tool)
{
    return QStandardPaths::findExecutable(tool);
}

// What a tool said on failure: its last few lines, enough to act on.
QString toolDetail(QProcess& process)
{
    if (process.error() == QProcess::FailedToStart)
        return process.errorString();
    QStringList lines = QString::fromLocal8Bit(process.readAllStandardError()).trimmed().split(u'\n');
    if (lines.size() > 6)
        lines = lines.mid(lines.size() - 6);
    const QString detail = lines.join(u' ').trimmed();
    return detail.isEmpty() ? u"exit status %1"_s.arg(process.exitCode()) : detail;
}

bool finishedWell(QProcess& process)
{
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Runs a tool to its end; the text for the clerk when it failed.
QString runTool(const QString& tool, const QStringList& args)
{
    const QString path = toolPath(tool);
    if (path.isEmpty())
        return ServerStoreCopy::missingToolText(tool);
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(path, args);
    process.waitForFinished(-1);
    return finishedWell(process) ? QString() : ServerStoreCopy::toolFailedText(tool, toolDetail(process));
}

// The rows of each table as the archive holds them: pg_restore writes each
// table's data as one COPY block, one line per row.
QString archiveRows(const QString& archive, StoreCopy::Rows* rows)
{
    const QString path = toolPath(u"pg_restore"_s);
    if (path.isEmpty())
        return ServerStoreCopy::missingToolText(u"pg_restore"_s);
    QProcess process;
    process.start(path, {u"--data-only"_s, u"--file=-"_s, archive});
    QString table;
    const QByteArray copyStart = "COPY ";
    const QByteArray copyEnd = " FROM stdin;";
    auto take = [&](const QByteArray& line) {
        if (!table.isEmpty()) {
            if (line == "\\.")
                table.clear();
            else
                ++(*rows)[table];
        } else if (line.startsWith(copyStart) && line.endsWith(copyEnd)) {
            const QByteArray head = line.mid(copyStart.size());
            const qsizetype columns = head.indexOf(" (");
            table =
                QString::fromUtf8(columns < 0 ? head.left(head.size() - copyEnd.size()) : head.left(columns));
            rows->insert(table, 0);
        }
    };
    auto takeLines = [&] {
        while (process.canReadLine()) {
            QByteArray line = process.readLine();
            line.chop(1);
            take(line);
        }
    };
    do
        takeLines();
    while (process.waitForReadyRead(-1));
    takeLines();
    process.waitForFinished(-1);
    if (!finishedWell(process))
        return ServerStoreCopy::toolFailedText(u"pg_restore"_s, toolDetail(process));
    return {};
}

QString queryError(const QSqlQuery& q)
{
    return q.lastError().text().trimmed();
}

} // namespace

ServerStoreCopy::ServerStoreCopy(const DatabaseUrl& server) : m_server(server) {}

QStringList ServerStoreCopy::fileNames() const
{
    return {archiveName()};
}

QString ServerStoreCopy::missingToolText(const QString& tool)
{
    return u"找不到 PostgreSQL 的工具 %1，请安装 postgresql-client-15。"_s.arg(tool);
}

QString ServerStoreCopy::toolFailedText(const QString& tool, const QString& detail)
{
    return u"%1 没有完成：%2"_s.arg(tool, detail);
}

QString ServerStoreCopy::notEmptyText(const QString& server, const QString& found)
{
    return u"数据库 %1 不是空的，里面已有 %2。只能恢复到一个空数据库里：请新建一个空数据库，让设置指向它，再恢复。"_s
        .arg(server, found);
}

QString ServerStoreCopy::restoreFailedText(const QString& server, const QString& detail)
{
    return u"恢复没有完成，数据库 %1 没有动：%2"_s.arg(server, detail);
}

QString ServerStoreCopy::connectionString(const DatabaseUrl& server)
{
    QStringList parts;
    if (!server.host().isEmpty())
        parts.append(u"host="_s + quotedValue(server.host()));
    if (server.port() > 0)
        parts.append(u"port="_s + QString::number(server.port()));
    if (!server.user().isEmpty())
        parts.append(u"user="_s + quotedValue(server.user()));
    parts.append(u"dbname="_s + quotedValue(server.databaseName()));
    QStringList given;
    for (const QPair<QString, QString>& parameter : server.parameters()) {
        parts.append(parameter.first + u'=' + quotedValue(parameter.second));
        given.append(parameter.first);
    }
    // A host that does not answer, or a network that stops carrying the
    // packets, ends the tool instead of holding it (and a program waiting
    // for its backup) without end; as the programs' own connections do.
    const QList<QPair<QString, QString>> limits = {
        {u"connect_timeout"_s, u"10"_s},
        {u"keepalives"_s, u"1"_s},
        {u"keepalives_idle"_s, u"10"_s},
        {u"keepalives_interval"_s, u"5"_s},
        {u"keepalives_count"_s, u"3"_s},
        {u"tcp_user_timeout"_s, QString::number(ServerConnection::NoAnswerSeconds * 1000)}};
    for (const QPair<QString, QString>& limit : limits) {
        if (!given.contains(limit.first))
            parts.append(limit.first + u'=' + limit.second);
    }
    return parts.join(u' ');
}

QString ServerStoreCopy::write(const QString& folder, QList<Written>* written)
{
    if (toolPath(u"pg_dump"_s).isEmpty())
        return missingToolText(u"pg_dump"_s);
    const QString archive = QDir(folder).filePath(archiveName());
    const QString name = connectionName();
    QString error = ServerConnection::open(m_server, name);
    if (!error.isEmpty())
        return error;
    Rows rows;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery q(db);
        // The rows are counted and the archive written in one snapshot:
        // pg_dump takes the one this transaction exports, so the counts are
        // those of the archive, whatever the seats write meanwhile. The
        // transaction waits while pg_dump runs, for as long as that takes.
        auto run = [&](const QString& statement) {
            if (error.isEmpty() && !q.exec(statement))
                error = queryError(q);
        };
        run(u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s);
        run(u"SET LOCAL idle_in_transaction_session_timeout = 0"_s);
        run(u"SET LOCAL statement_timeout = 0"_s);
        QStringList tables;
        if (error.isEmpty()) {
            if (!q.exec(TablesQuery))
                error = queryError(q);
            while (q.next())
                tables.append(q.value(0).toString());
        }
        for (const QString& table : tables) {
            if (!error.isEmpty())
                break;
            if (!q.exec(u"SELECT count(*) FROM "_s + table) || !q.next())
                error = queryError(q);
            else
                rows.insert(table, q.value(0).toLongLong());
        }
        QString snapshot;
        if (error.isEmpty()) {
            if (!q.exec(u"SELECT pg_export_snapshot()"_s) || !q.next())
                error = queryError(q);
            else
                snapshot = q.value(0).toString();
        }
        if (error.isEmpty())
            error =
                runTool(u"pg_dump"_s, {u"--format=custom"_s, u"--snapshot="_s + snapshot,
                                       u"--file="_s + archive, u"--dbname="_s + connectionString(m_server)});
        q.exec(u"ROLLBACK"_s);
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        return u"%1: %2"_s.arg(m_server.describe(), error);

    // Checked before it counts: the tool reads it back, with as many rows
    // in each table as were counted.
    if (const QString problem = verify(archive, rows); !problem.isEmpty())
        return BackupTexts::copyRefused(archiveName(), problem);
    written->append({archiveName(), rows});
    return {};
}

QString ServerStoreCopy::verify(const QString& path, const Rows& rows) const
{
    if (const QString error = runTool(u"pg_restore"_s, {u"--list"_s, u"--file=-"_s, path}); !error.isEmpty())
        return error;
    Rows found;
    if (const QString error = archiveRows(path, &found); !error.isEmpty())
        return error;
    return BackupCheck::compareRows(rows, found);
}

void ServerStoreCopy::analyze(const DatabaseUrl& server)
{
    // Rows that came in bulk are unknown to the planner until autovacuum
    // comes round: until then the imports' VIN lookups would read the whole
    // window table instead of its index. Tables the login does not own are
    // passed over with a warning, and are then left to autovacuum.
    const QString name = connectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        server.applyTo(db);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(u"ANALYZE"_s);
        }
    }
    QSqlDatabase::removeDatabase(name);
}

StoreCopy::Restored ServerStoreCopy::restore(const QString& backupFolder, const QDateTime&)
{
    Restored restored;
    const BackupCheck::Result checked =
        BackupCheck::check(backupFolder, fileNames(),
                           [this](const QString& path, const Rows& rows) { return verify(path, rows); });
    switch (checked.verdict) {
    case BackupCheck::Verdict::Sound:
        break;
    case BackupCheck::Verdict::NotABackup:
        restored.message = StoreRestore::notABackupText(checked.reason);
        return restored;
    case BackupCheck::Verdict::Incomplete:
        restored.message = StoreRestore::incompleteText(checked.reason);
        return restored;
    case BackupCheck::Verdict::Damaged:
        restored.message = StoreRestore::damagedText(checked.reason);
        return restored;
    }

    // Only into an empty database: nothing there is replaced, so nothing
    // needs keeping aside, and a seat's work is never overwritten.
    const QString name = connectionName();
    QString error;
    QStringList found;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        m_server.applyTo(db);
        if (!db.open()) {
            error = db.lastError().text().trimmed();
        } else {
            QSqlQuery q(db);
            if (!q.exec(ObjectsQuery))
                error = queryError(q);
            QStringList tables;
            while (q.next()) {
                if (q.value(1).toString() == u"r"_s || q.value(1).toString() == u"p"_s)
                    tables.append(q.value(0).toString());
                else
                    found.append(q.value(0).toString());
            }
            for (const QString& table : tables) {
                if (q.exec(u"SELECT count(*) FROM "_s + table) && q.next())
                    found.append(u"表 %1（%2 行）"_s.arg(table).arg(q.value(0).toLongLong()));
                else
                    found.append(u"表 %1"_s.arg(table));
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty()) {
        restored.message = restoreFailedText(m_server.describe(), error);
        return restored;
    }
    if (!found.isEmpty()) {
        found.sort();
        restored.message = notEmptyText(m_server.describe(), found.join(u"、"_s));
        return restored;
    }

    // One transaction: a failure anywhere, or a cut-off connection, leaves
    // the database empty as it was. The objects become the login's own.
    const QString archive = checked.paths.value(archiveName());
    error = runTool(u"pg_restore"_s,
                    {u"--single-transaction"_s, u"--exit-on-error"_s, u"--no-owner"_s, u"--no-privileges"_s,
                     u"--dbname="_s + connectionString(m_server), archive});
    if (!error.isEmpty()) {
        restored.message = restoreFailedText(m_server.describe(), error);
        return restored;
    }
    analyze(m_server);
    restored.done = true;
    return restored;
}
