#include "backup/StoreRestore.h"

#include "backup/BackupCheck.h"
#include "backup/BackupRotation.h"
#include "backup/BackupTexts.h"
#include "backup/RestoreJournal.h"
#include "backup/SqliteConnection.h"
#include "platform/FolderRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// A brief wait rides out another program's single write; a program that
// keeps the file open holds it far longer.
constexpr int TakeTimeoutMs = 1500;

// What SQLite may keep beside a database file.
const QStringList Companions = {u"-wal"_s, u"-journal"_s, u"-shm"_s};

struct Target
{
    QString file;
    QString name;
    std::unique_ptr<SqliteConnection> live;
    bool existed = false;    // there was something to keep aside
    bool unreadable = false; // not a database: moved aside whole instead of copied
    QString aside;           // the copy kept aside; empty when there was no file
    bool movedWhole = false; // the kept file is not a database to put back
    bool replaced = false;
};

using Targets = std::vector<Target>;

Targets targetsOf(const QStringList& files)
{
    Targets targets;
    for (const QString& file : files) {
        Target t;
        t.file = QFileInfo(file).absoluteFilePath();
        t.name = QFileInfo(file).fileName();
        t.existed = QFileInfo(t.file).size() > 0;
        targets.push_back(std::move(t));
    }
    return targets;
}

StoreRestore::Result outcome(StoreRestore::Outcome o, const QString& message, const QString& aside = {})
{
    StoreRestore::Result r;
    r.outcome = o;
    r.message = message;
    r.keptAside = aside;
    return r;
}

// A new folder for the replaced files, named by the moment.
QString makeAsideFolder(const QString& dataFolder, const QDateTime& moment)
{
    const QDir root(QDir(dataFolder).filePath(u"Replaced"_s));
    const QString base = BackupRotation::folderName(moment);
    QString name = base;
    for (int serial = 2; root.exists(name); ++serial)
        name = base + u'-' + QString::number(serial);
    const QString path = root.filePath(name);
    return QDir().mkpath(path) ? path : QString();
}

// Keeps the file aside as it is on disk, with its log of recent writes; the
// caller holds it exclusively, so neither changes meanwhile.
QString copyAside(Target& t, const QString& folder)
{
    if (!t.existed || t.unreadable)
        return {};
    const QString copy = QDir(folder).filePath(t.name);
    QFile source(t.file);
    if (!source.copy(copy))
        return u"不能把 %1 另存到 %2：%3"_s.arg(QDir::toNativeSeparators(t.file),
                                                QDir::toNativeSeparators(folder), source.errorString());
    if (QFileInfo::exists(t.file + u"-wal"_s) && !QFile::copy(t.file + u"-wal"_s, copy + u"-wal"_s))
        return u"不能把 %1 另存到 %2"_s.arg(QDir::toNativeSeparators(t.file + u"-wal"_s),
                                            QDir::toNativeSeparators(folder));
    t.aside = copy;
    return {};
}

// A file the engine cannot read holds nothing to copy: it goes aside whole,
// beside anything already kept there.
QString moveAside(Target& t, const QString& folder)
{
    QString kept = QDir(folder).filePath(t.name);
    for (int serial = 2; QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(); ++serial)
        kept = QDir(folder).filePath(t.name + u'-' + QString::number(serial));
    if (QFileInfo::exists(t.file) && !QFile::rename(t.file, kept))
        return u"不能把 %1 移到 %2"_s.arg(QDir::toNativeSeparators(t.file), QDir::toNativeSeparators(folder));
    for (const QString& suffix : Companions)
        QFile::rename(t.file + suffix, kept + suffix);
    t.aside = kept;
    t.movedWhole = true;
    return {};
}

QString takeFile(Target& t)
{
    QDir().mkpath(QFileInfo(t.file).absolutePath());
    t.live = std::make_unique<SqliteConnection>(t.file, SqliteConnection::Mode::Exclusive, TakeTimeoutMs);
    if (!t.live->openError().isEmpty())
        return t.name + u": "_s + t.live->openError();
    const QString error = t.live->take();
    return error.isEmpty() ? QString() : t.name + u": "_s + error;
}

enum class Taken
{
    All,
    Busy,
    Failed
};

// Every file is taken before any is changed, and held to the end, so no
// program opens one half-way and the files are replaced together.
Taken takeAll(Targets& targets, QString* error)
{
    for (Target& t : targets) {
        const QString e = takeFile(t);
        if (e.isEmpty())
            continue;
        switch (t.live->lastFailure()) {
        case SqliteConnection::Failure::Busy:
            return Taken::Busy;
        case SqliteConnection::Failure::NotADatabase:
            // No program can be using a file the engine does not read.
            t.unreadable = true;
            t.live.reset();
            break;
        default:
            *error = e;
            return Taken::Failed;
        }
    }
    return Taken::All;
}

const BackupManifest::Entry* entryOf(const RestoreJournal& journal, const QString& name)
{
    for (const BackupManifest::Entry& e : journal.files) {
        if (e.fileName == name)
            return &e;
    }
    return nullptr;
}

// Whether a prepared file still holds what was checked: its bytes, and with
// full also the engine's own check and the rows.
QString checkPrepared(const QString& path, const BackupManifest::Entry& entry, bool full)
{
    qint64 size = 0;
    QByteArray sha256;
    if (!BackupManifest::measure(path, &size, &sha256))
        return BackupTexts::unreadable(path);
    if (size != entry.size || sha256 != entry.sha256)
        return u"%1 的内容与检查过的备份不同"_s.arg(QDir::toNativeSeparators(path));
    if (!full)
        return {};
    SqliteConnection copy(path, SqliteConnection::Mode::ReadWrite);
    const QString problems = copy.integrityProblems(true);
    if (!problems.isEmpty())
        return u"%1 没有通过检查：%2"_s.arg(entry.fileName, problems);
    QString error;
    const std::optional<SqliteConnection::TableCounts> rows = copy.tableCounts(&error);
    if (!rows)
        return entry.fileName + u": "_s + error;
    const QString differences = BackupCheck::compareRows(entry.rows, *rows);
    return differences.isEmpty() ? QString() : entry.fileName + u": "_s + differences;
}

// Writes each prepared file over its store file, each one whole or not at
// all by the engine's own journal, and checks what it then holds.
QString replaceAll(Targets& targets, const QString& work, const RestoreJournal& journal,
                   const std::function<void(const QString&)>& reached)
{
    for (Target& t : targets) {
        const BackupManifest::Entry* entry = entryOf(journal, t.name);
        if (!entry)
            return t.name;
        if (t.unreadable) {
            QString error = moveAside(t, journal.asideFolder);
            if (error.isEmpty())
                error = takeFile(t);
            if (!error.isEmpty())
                return error;
            t.unreadable = false;
        }
        SqliteConnection prepared(QDir(work).filePath(t.name), SqliteConnection::Mode::ReadOnly);
        QString error = prepared.copyInto(*t.live);
        if (!error.isEmpty())
            return t.name + u": "_s + error;
        t.replaced = true;
        error = t.live->integrityProblems(true);
        if (!error.isEmpty())
            return t.name + u": "_s + error;
        const std::optional<SqliteConnection::TableCounts> rows = t.live->tableCounts(&error);
        if (!rows)
            return t.name + u": "_s + error;
        const QString differences = BackupCheck::compareRows(entry->rows, *rows);
        if (!differences.isEmpty())
            return t.name + u": "_s + differences;
        reached(u"replaced "_s + t.name);
    }
    return {};
}

// Puts the kept copy back over a file already replaced; false when it could not.
bool putBack(Target& t)
{
    if (!t.replaced)
        return true;
    if (t.aside.isEmpty() || t.movedWhole || !t.live)
        return false;
    SqliteConnection kept(t.aside, SqliteConnection::Mode::ReadWrite);
    return kept.copyInto(*t.live).isEmpty();
}

void removeWork(const QString& dataFolder)
{
    FolderRemoval::remove(dataFolder, QFileInfo(RestoreJournal::workFolderOf(dataFolder)).fileName());
}

// The work folder's journal is gone: from here on there is nothing to settle.
void finish(const QString& dataFolder)
{
    RestoreJournal::remove(RestoreJournal::workFolderOf(dataFolder));
}

// finishInterrupted() with the restore lock held.
StoreRestore::Settled settle(const QString& dataFolder)
{
    const QString work = RestoreJournal::workFolderOf(dataFolder);
    if (!QFileInfo::exists(work) && !QFileInfo(work).isSymLink())
        return {};
    QString error;
    const std::optional<RestoreJournal> journal = RestoreJournal::load(work, &error);
    if (!journal) {
        // Cut off before its journal was written, or after it was removed:
        // either way the store files are as they should be.
        removeWork(dataFolder);
        return {};
    }
    StoreRestore::Settled s;
    s.found = true;
    if (journal->stage == RestoreJournal::Stage::Preparing) {
        removeWork(dataFolder);
        s.message = StoreRestore::interruptedUnchangedText(journal->backupFolder);
        return s;
    }

    QStringList files;
    for (const BackupManifest::Entry& e : journal->files)
        files.append(QDir(dataFolder).filePath(e.fileName));
    Targets targets = targetsOf(files);
    QString cause;
    for (Target& t : targets) {
        // Which were replaced before the cut is not known: all are treated so.
        t.replaced = true;
        const QString kept = QDir(journal->asideFolder).filePath(t.name);
        if (QFileInfo(kept).isFile())
            t.aside = kept;
        if (cause.isEmpty())
            cause = checkPrepared(QDir(work).filePath(t.name), *entryOf(*journal, t.name), false);
    }
    switch (takeAll(targets, &error)) {
    case Taken::All:
        break;
    case Taken::Busy:
        s.settled = false;
        s.message = StoreRestore::interruptedUnsettledText(journal->backupFolder, StoreRestore::inUseText(),
                                                           journal->asideFolder);
        return s;
    case Taken::Failed:
        s.settled = false;
        s.message =
            StoreRestore::interruptedUnsettledText(journal->backupFolder, error, journal->asideFolder);
        return s;
    }
    if (cause.isEmpty()) {
        cause = replaceAll(targets, work, *journal, [](const QString&) {});
        if (cause.isEmpty()) {
            finish(dataFolder);
            removeWork(dataFolder);
            s.message = StoreRestore::interruptedCompletedText(journal->backupFolder, journal->asideFolder);
            return s;
        }
    }
    bool all = true;
    for (Target& t : targets)
        all = putBack(t) && all;
    if (!all) {
        s.settled = false;
        s.message =
            StoreRestore::interruptedUnsettledText(journal->backupFolder, cause, journal->asideFolder);
        return s;
    }
    finish(dataFolder);
    removeWork(dataFolder);
    s.message = StoreRestore::interruptedRolledBackText(journal->backupFolder, cause, journal->asideFolder);
    return s;
}

} // namespace

StoreRestore::StoreRestore(const QStringList& files) : m_files(files) {}

QString StoreRestore::inUseText()
{
    return u"数据文件正被其他程序打开（Vardeck、Selvane 或另一个 vardeck-cli），没有恢复。请先关闭这些程序再恢复。"_s;
}

QString StoreRestore::notABackupText(const QString& reason)
{
    return u"没有恢复：%1"_s.arg(reason);
}

QString StoreRestore::incompleteText(const QString& reason)
{
    return u"备份不完整，没有恢复：%1"_s.arg(reason);
}

QString StoreRestore::damagedText(const QString& reason)
{
    return u"备份已损坏，没有恢复：%1"_s.arg(reason);
}

QString StoreRestore::failedText(const QString& cause)
{
    return u"恢复没有完成，数据文件没有动：%1"_s.arg(cause);
}

QString StoreRestore::rolledBackText(const QString& cause, const QString& asideFolder)
{
    return u"恢复没有完成，数据文件已改回原来的内容：%1。原来的数据文件另存在 %2"_s.arg(
        cause, QDir::toNativeSeparators(asideFolder));
}

QString StoreRestore::notRolledBackText(const QString& cause, const QString& asideFolder)
{
    return u"恢复没有完成：%1。数据文件可能新旧不一，下一个打开数据文件夹的程序会把恢复做完；恢复前的数据文件在 %2"_s
        .arg(cause, QDir::toNativeSeparators(asideFolder));
}

QString StoreRestore::interruptedUnchangedText(const QString& backupFolder)
{
    return u"上次从 %1 恢复时被打断，数据文件没有动。"_s.arg(QDir::toNativeSeparators(backupFolder));
}

QString StoreRestore::interruptedCompletedText(const QString& backupFolder, const QString& asideFolder)
{
    return u"上次从 %1 恢复时被打断，现已恢复完成：数据文件都是备份里的内容。原来的数据文件另存在 %2"_s.arg(
        QDir::toNativeSeparators(backupFolder), QDir::toNativeSeparators(asideFolder));
}

QString StoreRestore::interruptedRolledBackText(const QString& backupFolder, const QString& cause,
                                                const QString& asideFolder)
{
    return u"上次从 %1 恢复时被打断，又没能做完（%2），数据文件已改回恢复前的内容，也另存在 %3"_s.arg(
        QDir::toNativeSeparators(backupFolder), cause, QDir::toNativeSeparators(asideFolder));
}

QString StoreRestore::interruptedUnsettledText(const QString& backupFolder, const QString& cause,
                                               const QString& asideFolder)
{
    return u"上次从 %1 恢复时被打断，数据文件可能新旧不一：%2。请关闭 Vardeck、Selvane 和 vardeck-cli 后再打开一次；恢复前的数据文件在 %3"_s
        .arg(QDir::toNativeSeparators(backupFolder), cause, QDir::toNativeSeparators(asideFolder));
}

void StoreRestore::reached(const QString& stage) const
{
    if (m_stageHook)
        m_stageHook(stage);
}

StoreRestore::Settled StoreRestore::finishInterrupted(const QString& dataFolder)
{
    const QString work = RestoreJournal::workFolderOf(dataFolder);
    if (!QFileInfo::exists(work) && !QFileInfo(work).isSymLink())
        return {};
    QLockFile lock(RestoreJournal::lockFileOf(dataFolder));
    // Only the death of the program that restores frees its lock.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return {}; // a restore at work: it holds the store files meanwhile
    return settle(dataFolder);
}

StoreRestore::Result StoreRestore::run(const QString& backupFolder, const QDateTime& moment)
{
    Targets targets = targetsOf(m_files);
    if (targets.empty())
        return outcome(Outcome::Failed, failedText(u"no store file"_s));
    QStringList names;
    for (const Target& t : targets)
        names.append(t.name);
    const QString dataFolder = QFileInfo(targets.front().file).absolutePath();
    QDir().mkpath(dataFolder);
    QLockFile lock(RestoreJournal::lockFileOf(dataFolder));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        // Held by another restore, or a folder this program may not write.
        if (lock.error() == QLockFile::LockFailedError)
            return outcome(Outcome::InUse, inUseText());
        return outcome(Outcome::Failed, failedText(BackupTexts::cannotWriteIn(dataFolder)));
    }
    const Settled earlier = settle(dataFolder);
    if (!earlier.settled)
        return outcome(Outcome::Failed, earlier.message);

    const BackupCheck::Result checked = BackupCheck::check(backupFolder, names);
    if (checked.verdict == BackupCheck::Verdict::NotABackup)
        return outcome(Outcome::Incomplete, notABackupText(checked.reason));
    if (checked.verdict == BackupCheck::Verdict::Incomplete)
        return outcome(Outcome::Incomplete, incompleteText(checked.reason));
    if (checked.verdict == BackupCheck::Verdict::Damaged)
        return outcome(Outcome::Damaged, damagedText(checked.reason));

    // The new files are prepared and checked beside the store files before
    // either store file is touched.
    RestoreJournal journal;
    journal.backupFolder = QDir::toNativeSeparators(QFileInfo(backupFolder).absoluteFilePath());
    for (const Target& t : targets) {
        BackupManifest::Entry entry = *checked.manifest.entry(t.name);
        entry.fileName = t.name;
        journal.files.append(entry);
    }
    const QString work = RestoreJournal::workFolderOf(dataFolder);
    if (!QDir().mkdir(work))
        return outcome(Outcome::Failed, failedText(BackupTexts::cannotMakeFolder(work)));
    QString error = journal.save(work);
    if (!error.isEmpty()) {
        removeWork(dataFolder);
        return outcome(Outcome::Failed, failedText(error));
    }
    for (const BackupManifest::Entry& entry : journal.files) {
        const QString prepared = QDir(work).filePath(entry.fileName);
        // Exactly the file that was checked, whatever else the backup holds.
        QFile source(checked.paths.value(entry.fileName));
        if (!source.copy(prepared)) {
            error = u"不能把 %1 复制到 %2：%3"_s.arg(QDir::toNativeSeparators(source.fileName()),
                                                     QDir::toNativeSeparators(work), source.errorString());
            removeWork(dataFolder);
            return outcome(Outcome::Failed, failedText(error));
        }
        QFile::setPermissions(prepared, QFile::ReadOwner | QFile::WriteOwner);
        error = checkPrepared(prepared, entry, true);
        if (!error.isEmpty()) {
            removeWork(dataFolder);
            return outcome(Outcome::Damaged, damagedText(error));
        }
    }
    reached(u"prepared"_s);

    switch (takeAll(targets, &error)) {
    case Taken::All:
        break;
    case Taken::Busy:
        targets.clear();
        removeWork(dataFolder);
        return outcome(Outcome::InUse, inUseText());
    case Taken::Failed:
        targets.clear();
        removeWork(dataFolder);
        return outcome(Outcome::Failed, failedText(error));
    }
    reached(u"taken"_s);

    const QString aside = makeAsideFolder(dataFolder, moment);
    if (aside.isEmpty()) {
        removeWork(dataFolder);
        return outcome(Outcome::Failed,
                       failedText(BackupTexts::cannotMakeFolder(QDir(dataFolder).filePath(u"Replaced"_s))));
    }
    for (Target& t : targets) {
        error = copyAside(t, aside);
        if (!error.isEmpty()) {
            removeWork(dataFolder);
            return outcome(Outcome::Failed, failedText(error), aside);
        }
    }
    reached(u"kept aside"_s);

    // From here a cut-off restore is completed by the next program to open
    // the data folder: everything it needs is on the disk.
    journal.stage = RestoreJournal::Stage::Replacing;
    journal.asideFolder = aside;
    error = journal.save(work);
    if (!error.isEmpty()) {
        removeWork(dataFolder);
        return outcome(Outcome::Failed, failedText(error), aside);
    }
    reached(u"replacing"_s);

    error = replaceAll(targets, work, journal, [this](const QString& stage) { reached(stage); });
    if (!error.isEmpty()) {
        bool all = true;
        for (Target& t : targets)
            all = putBack(t) && all;
        if (!all) // the journal stays: the next start completes the restore
            return outcome(Outcome::Failed, notRolledBackText(error, aside), aside);
        finish(dataFolder);
        removeWork(dataFolder);
        return outcome(Outcome::Failed, rolledBackText(error, aside), aside);
    }
    finish(dataFolder);
    reached(u"finished"_s);
    removeWork(dataFolder);
    return outcome(Outcome::Done, QString(), aside);
}
