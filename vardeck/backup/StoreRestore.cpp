#include "StoreRestore.h"

#include "BackupCheck.h"
#include "BackupRotation.h"
#include "SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    bool replaced = false;
};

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
QString keepAside(Target& t, const QString& folder)
{
    if (!t.existed)
        return {};
    const QString copy = QDir(folder).filePath(t.name);
    if (t.unreadable) {
        if (!QFile::rename(t.file, copy))
            return u"不能把 %1 移到 %2"_s.arg(QDir::toNativeSeparators(t.file),
                                              QDir::toNativeSeparators(folder));
        for (const QString& suffix : Companions)
            QFile::rename(t.file + suffix, copy + suffix);
    } else {
        QFile source(t.file);
        if (!source.copy(copy))
            return u"不能把 %1 另存到 %2：%3"_s.arg(QDir::toNativeSeparators(t.file),
                                                    QDir::toNativeSeparators(folder), source.errorString());
        if (QFileInfo::exists(t.file + u"-wal"_s) && !QFile::copy(t.file + u"-wal"_s, copy + u"-wal"_s))
            return u"不能把 %1 另存到 %2"_s.arg(QDir::toNativeSeparators(t.file + u"-wal"_s),
                                                QDir::toNativeSeparators(folder));
    }
    t.aside = copy;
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

// Puts the kept copy back over a file already replaced; false when it could not.
bool putBack(Target& t)
{
    if (!t.replaced)
        return true;
    if (t.aside.isEmpty() || t.unreadable)
        return false;
    SqliteConnection kept(t.aside, SqliteConnection::Mode::ReadWrite);
    return kept.copyInto(*t.live).isEmpty();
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
    return u"恢复没有完成：%1。原来的数据文件在 %2，请把它们放回数据文件夹"_s.arg(
        cause, QDir::toNativeSeparators(asideFolder));
}

StoreRestore::Result StoreRestore::run(const QString& backupFolder, const QDateTime& moment)
{
    std::vector<Target> targets;
    QStringList names;
    for (const QString& file : m_files) {
        Target t;
        t.file = QFileInfo(file).absoluteFilePath();
        t.name = QFileInfo(file).fileName();
        t.existed = QFileInfo(t.file).size() > 0;
        names.append(t.name);
        targets.push_back(std::move(t));
    }
    if (targets.empty())
        return outcome(Outcome::Failed, failedText(u"no store file"_s));

    const BackupCheck::Result checked = BackupCheck::check(backupFolder, names);
    if (checked.verdict == BackupCheck::Verdict::NotABackup)
        return outcome(Outcome::Incomplete, notABackupText(checked.reason));
    if (checked.verdict == BackupCheck::Verdict::Incomplete)
        return outcome(Outcome::Incomplete, incompleteText(checked.reason));
    if (checked.verdict == BackupCheck::Verdict::Damaged)
        return outcome(Outcome::Damaged, damagedText(checked.reason));

    // Every file is taken before any is changed, and held to the end, so no
    // program opens one half-way and the two files are replaced together.
    for (Target& t : targets) {
        const QString error = takeFile(t);
        if (error.isEmpty())
            continue;
        switch (t.live->lastFailure()) {
        case SqliteConnection::Failure::Busy:
            return outcome(Outcome::InUse, inUseText());
        case SqliteConnection::Failure::NotADatabase:
            // No program can be using a file the engine does not read.
            t.unreadable = true;
            t.live.reset();
            break;
        default:
            return outcome(Outcome::Failed, failedText(error));
        }
    }

    const QString aside = makeAsideFolder(QFileInfo(targets.front().file).absolutePath(), moment);
    if (aside.isEmpty())
        return outcome(Outcome::Failed,
                       failedText(u"不能建立文件夹 %1"_s.arg(QDir::toNativeSeparators(
                           QFileInfo(targets.front().file).absolutePath() + u"/Replaced"_s))));
    for (Target& t : targets) {
        const QString error = keepAside(t, aside);
        if (!error.isEmpty())
            return outcome(Outcome::Failed, failedText(error), aside);
    }
    for (Target& t : targets) {
        if (!t.unreadable)
            continue;
        const QString error = takeFile(t);
        if (!error.isEmpty())
            return outcome(Outcome::Failed, notRolledBackText(error, aside), aside);
    }

    auto undo = [&](const QString& cause) {
        bool all = true;
        for (Target& t : targets)
            all = putBack(t) && all;
        return outcome(Outcome::Failed, all ? rolledBackText(cause, aside) : notRolledBackText(cause, aside),
                       aside);
    };
    for (Target& t : targets) {
        SqliteConnection copy(QDir(backupFolder).filePath(t.name), SqliteConnection::Mode::ReadOnly);
        QString error = copy.copyInto(*t.live);
        if (!error.isEmpty())
            return undo(t.name + u": "_s + error);
        t.replaced = true;
        error = t.live->integrityProblems(true);
        if (!error.isEmpty())
            return undo(t.name + u": "_s + error);
        const std::optional<SqliteConnection::TableCounts> rows = t.live->tableCounts(&error);
        if (!rows)
            return undo(t.name + u": "_s + error);
        const QString differences = BackupCheck::compareRows(checked.manifest.entry(t.name)->rows, *rows);
        if (!differences.isEmpty())
            return undo(t.name + u": "_s + differences);
    }
    return outcome(Outcome::Done, QString(), aside);
}
