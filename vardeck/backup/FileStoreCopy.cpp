/*
 * Copies each store file into a backup folder with SQLite's page-by-page backup inside one read
 * transaction. It then reopens the copy, checks its structure and full-text indexes, and compares
 * its row counts with those counted at the copy's moment. write stops at the first file that
 * fails, so the written list holds only the files finished before it. verify, restore and
 * settleInterrupted hand their work to BackupCheck and StoreRestore.
 */
#include "backup/FileStoreCopy.h"

#include "backup/BackupCheck.h"
#include "backup/BackupTexts.h"
#include "backup/SqliteConnection.h"
#include "backup/StoreRestore.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

FileStoreCopy::FileStoreCopy(const QStringList& files) : m_files(files) {}

QStringList FileStoreCopy::fileNames() const
{
    QStringList names;
    for (const QString& file : m_files)
        names.append(QFileInfo(file).fileName());
    return names;
}

// Returns an error text, empty on success, and fills written only on success.
QString FileStoreCopy::copyOne(const QString& source, const QString& folder, Written* written) const
{
    const QString name = QFileInfo(source).fileName();
    if (!QFileInfo(source).isFile())
        return u"找不到 %1"_s.arg(QDir::toNativeSeparators(source));
    const QString target = QDir(folder).filePath(name);

    SqliteConnection from(source, SqliteConnection::Mode::ReadWrite);
    if (!from.openError().isEmpty())
        return name + u": "_s + from.openError();
    // The rows are counted and the pages copied in one read transaction, so
    // the counts are those of the copy's moment, whatever others write.
    QString error = from.exec(u"BEGIN"_s);
    if (!error.isEmpty())
        return name + u": "_s + error;
    // Counting inside the open transaction fixes the numbers the copy must match.
    const std::optional<SqliteConnection::TableCounts> rows = from.tableCounts(&error);
    if (rows) {
        SqliteConnection to(target, SqliteConnection::Mode::ReadWrite);
        error = from.copyInto(to);
        // The read transaction ends whether or not the copy succeeded; the copy's journal mode is
        // changed only after a complete copy.
        from.exec(u"COMMIT"_s);
        // One self-contained file, whatever journal the store keeps.
        if (error.isEmpty())
            error = to.useRollbackJournal();
    } else {
        // Counting failed: error already holds why, and the transaction is dropped without
        // copying.
        from.exec(u"ROLLBACK"_s);
    }
    if (!error.isEmpty())
        return name + u": "_s + error;

    // The copying connection closed with the block above, so these checks read the file as written
    // on disk.
    SqliteConnection copy(target, SqliteConnection::Mode::ReadWrite);
    const QString problems = copy.integrityProblems(true);
    if (!problems.isEmpty())
        return BackupTexts::copyRefused(name, problems);
    const std::optional<SqliteConnection::TableCounts> copied = copy.tableCounts(&error);
    if (!copied)
        return name + u": "_s + error;
    // Any table whose count differs refuses the copy: 120 rows in the source and 119 in the copy
    // fail here.
    const QString differences = BackupCheck::compareRows(*rows, *copied);
    if (!differences.isEmpty())
        return u"%1 的副本与原文件不符：%2"_s.arg(name, differences);
    written->fileName = name;
    written->rows = *rows;
    return {};
}

QString FileStoreCopy::write(const QString& folder, QList<Written>* written)
{
    for (const QString& file : m_files) {
        Written one;
        if (const QString error = copyOne(file, folder, &one); !error.isEmpty())
            return error;
        written->append(one);
    }
    return {};
}

QString FileStoreCopy::verify(const QString& path, const Rows& rows) const
{
    return BackupCheck::verifyStoreFile(path, rows);
}

StoreCopy::Restored FileStoreCopy::restore(const QString& backupFolder, const QDateTime& moment)
{
    const StoreRestore::Result r = StoreRestore(m_files).run(backupFolder, moment);
    Restored restored;
    restored.done = r.outcome == StoreRestore::Outcome::Done;
    restored.message = r.message;
    return restored;
}

QString FileStoreCopy::settleInterrupted()
{
    // With no store files there is nothing to settle; all files share one folder, so the first
    // one's folder is the data folder.
    if (m_files.isEmpty())
        return {};
    return StoreRestore::finishInterrupted(QFileInfo(m_files.first()).absolutePath()).message;
}
