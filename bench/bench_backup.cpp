// Figures for the backups at the size of a busy dealer's history: how long a
// checked backup, the check of a backup and a restore take, and how long a
// save in another connection waits while a backup runs; then a backup and a
// restore of the same declarations on a PostgreSQL server of its own.
//   bench_backup [ROWS]      (100000 declarations)

#include "backup/BackupCheck.h"
#include "backup/StoreBackup.h"
#include "backup/StoreRestore.h"
#include "store/DBClass.h"
#include "store/DatabaseUrl.h"
#include "store/EDBClass.h"
#include "store/FieldTable.h"
#include "store/ServerConnection.h"
#include "store/StoreCopy.h"
#include "tests/seats/PgTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

QTextStream out(stdout);

// Builds 29 values joined by newlines. Value 10 is a VIN-like text with n zero-padded to seven
// digits; for n=42 that is LSVAB4187E0000042. Every other value i varies with n*7919 mod 1000003;
// for n=2 and i=3 that is "3-15838-值".
QString payload(qint64 n)
{
    // Starts as 29 empty strings, so the loop can assign indexes 0 to 28 directly.
    QStringList values(29);
    for (int i = 0; i < 29; ++i)
        values[i] = u"%1-%2-值"_s.arg(i).arg(n * 7919 % 1000003);
    // Overwrites the value the loop put at index 10.
    values[10] = u"LSVAB4187E%1"_s.arg(n, 7, 10, QChar(u'0'));
    return values.join(u'\n');
}

// Rows go in through one transaction; the store's triggers keep the text
// index as the programs' own inserts would.
void fill(const QString& biz, int rows)
{
    {
        // Constructed and destroyed in a scope of its own, before the raw SQLite connection below
        // opens the same file.
        DBClass create(biz);
    }
    {
        // The handle lives in this inner scope, so it is gone before removeDatabase drops the
        // named connection "fill".
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fill"_s);
        db.setDatabaseName(biz);
        db.open();
        // Without the transaction, each insert would be committed on its own.
        db.transaction();
        QSqlQuery q(db);
        q.prepare(u"INSERT INTO TaxValues (TaxValues, FillDate, EID) VALUES (?, '2007-05-01', 1)"_s);
        for (int i = 0; i < rows; ++i) {
            q.addBindValue(payload(i));
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(u"fill"_s);
}

// Converts nanoseconds to seconds: 1 500 000 000 ns gives 1.5.
double seconds(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

// The same declarations on a server, through one transaction; the store's
// trigger keeps the VIN index as the programs' own inserts would.
QString fillServer(const QString& url, int rows)
{
    // Returns an empty string on success, otherwise the first error text: from parsing the URL,
    // opening the connection, an insert or the commit.
    QString error;
    const std::optional<DatabaseUrl> server = DatabaseUrl::parse(url, &error);
    if (!server)
        return error;
    error = ServerConnection::open(*server, u"fill-server"_s);
    if (!error.isEmpty())
        return error;
    {
        QSqlDatabase db = QSqlDatabase::database(u"fill-server"_s);
        QSqlQuery q(db);
        // A value of 0 turns off PostgreSQL's per-statement timeout, so a long insert run or
        // commit is not cut off.
        q.exec(u"SET statement_timeout = 0"_s);
        db.transaction();
        q.prepare(u"INSERT INTO TaxValues (TaxValues, FillDate, EID) VALUES (?, '2007-05-01', 1)"_s);
        // The loop stops at the first failed insert. The commit below is then skipped.
        for (int i = 0; i < rows && error.isEmpty(); ++i) {
            q.addBindValue(payload(i));
            if (!q.exec())
                error = q.lastError().text();
        }
        if (error.isEmpty() && !db.commit())
            error = db.lastError().text();
    }
    QSqlDatabase::removeDatabase(u"fill-server"_s);
    return error;
}

// The same location, chosen from an empty first argument and the URL, is given to StoreCopy::of in
// both places.
std::unique_ptr<StoreCopy> serverCopy(const QString& url)
{
    return StoreCopy::of(StoreLocation::choose(QString(), url), StoreLocation::choose(QString(), url));
}

// Backs up the server's declarations and restores them into an empty
// database; false when a step failed.
bool measureServer(int rows, const QString& backupFolder)
{
    PgTestServer server;
    // Two databases: "live" is filled and backed up, "restored" receives the restore.
    if (!server.start() || !server.createDatabase(u"live"_s) || !server.createDatabase(u"restored"_s)) {
        out << "PostgreSQL server: " << server.error() << '\n';
        return false;
    }
    if (const QString error = fillServer(server.url(u"live"_s), rows); !error.isEmpty()) {
        out << "filling the server: " << error << '\n';
        return false;
    }
    QElapsedTimer t;
    t.start();
    // The timed span covers the whole run, which per the printout dumps the data and checks the
    // dump.
    const StoreBackup::Result backup =
        StoreBackup(serverCopy(server.url(u"live"_s))).run(backupFolder, 30, QDateTime::currentDateTime());
    const double backupSeconds = seconds(t);
    if (!backup.done) {
        out << "server backup failed: " << backup.message << '\n';
        return false;
    }
    out << "server backup, dumped and checked: " << backupSeconds << " s, archive "
        << QFileInfo(QDir(backup.folder).filePath(u"vardeck.dump"_s)).size() / (1024 * 1024) << " MiB\n";
    t.start();
    const StoreCopy::Restored restored =
        serverCopy(server.url(u"restored"_s))->restore(backup.folder, QDateTime::currentDateTime());
    out << "server restore into an empty database, checks included: " << seconds(t) << " s"
        << (restored.done ? QString() : u" ("_s + restored.message + u')') << '\n';
    return restored.done;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // When ROWS is not a number, toInt returns 0 and no declarations are filled.
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QString data = dir.filePath(u"Data"_s);
    QDir().mkpath(data);
    // The order matters: fill uses the first file and the dealer record goes into the second.
    // Backup and restore are given both.
    const QStringList files = {data + u"/BizData.dbf"_s, data + u"/Enterprise.dbf"_s};
    fill(files.at(0), rows);
    {
        EDBClass dealers(files.at(1));
        dealers.SetIniData(u"甲汽车销售公司"_s, u"地址"_s, u"020"_s, u"110108123456789"_s, u"111010800"_s,
                           u"工行"_s, u"1"_s, u"5261"_s, u"110"_s);
    }
    out << rows << " declarations, BizData.dbf " << QFileInfo(files.at(0)).size() / (1024 * 1024) << " MiB\n";

    // Saves in another connection, one after another, for as long as the backup runs.
    std::atomic<bool> running{true};
    // Only the writer thread stores this value, so its load-then-store needs no compare-exchange.
    std::atomic<qint64> longestWaitNs{0};
    std::atomic<int> saves{0};
    QThread* writer = QThread::create([&] {
        DBClass business(files.at(0));
        while (running) {
            FieldTable row;
            // Numbers from rows upward differ from those fill used. With rows=100000, the first
            // save uses 100000.
            row.append(u"TaxValues"_s, payload(rows + saves));
            row.append(u"FillDate"_s, u"2007-05-01"_s);
            row.append(u"EID"_s, u"1"_s);
            row.appendSpare();
            qint64 id = 0;
            QElapsedTimer t;
            t.start();
            business.InsertRecRID(u"TaxValues"_s, row, u"ID"_s, id);
            longestWaitNs = std::max(longestWaitNs.load(), t.nsecsElapsed());
            ++saves;
        }
    });
    writer->start();
    // A 200 ms head start, so the writer is already saving when the backup begins.
    QThread::msleep(200);

    QElapsedTimer t;
    t.start();
    const StoreBackup::Result backup =
        StoreBackup(files).run(dir.filePath(u"Backup"_s), 30, QDateTime::currentDateTime());
    const double backupSeconds = seconds(t);
    // The writer sees the flag only after its current insert. wait() then blocks until that insert
    // and the thread have finished.
    running = false;
    writer->wait();
    delete writer;
    if (!backup.done) {
        out << "backup failed: " << backup.message << '\n';
        return 1;
    }
    out << "backup, copied and checked: " << backupSeconds << " s\n";
    // Nanoseconds divided by 1e6 give milliseconds.
    out << "saves in another connection meanwhile: " << saves << ", the slowest " << longestWaitNs / 1e6
        << " ms\n";

    t.start();
    const BackupCheck::Result checked =
        BackupCheck::check(backup.folder, {u"BizData.dbf"_s, u"Enterprise.dbf"_s});
    out << "check of the backup before a restore: " << seconds(t) << " s"
        << (checked.verdict == BackupCheck::Verdict::Sound ? "" : " (not sound!)") << '\n';

    t.start();
    const StoreRestore::Result restored =
        StoreRestore(files).run(backup.folder, QDateTime::currentDateTime());
    out << "restore, checks included: " << seconds(t) << " s"
        << (restored.outcome == StoreRestore::Outcome::Done ? QString() : u" ("_s + restored.message + u')')
        << '\n';

    // Without a usable PostgreSQL server, the run still ends with exit code 0.
    if (const QString missing = PgTestServer::missingReason(); !missing.isEmpty()) {
        out << "PostgreSQL skipped: " << missing << '\n';
        return 0;
    }
    return measureServer(rows, dir.filePath(u"ServerBackup"_s)) ? 0 : 1;
}
