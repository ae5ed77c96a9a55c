/*
 * Writes, reads and removes the JSON journal in a restore's work folder, recording the stage, the
 * backup and aside folders and each prepared file's manifest entry. save replaces the journal
 * whole through QSaveFile and then syncs the folder so the new name reaches the disk. remove also
 * syncs, so a deleted journal stays deleted. load refuses a journal whose format number or stage
 * it does not know, or any of whose entries fails to parse.
 */
#include "backup/RestoreJournal.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// load refuses a journal carrying any other format number.
constexpr int FormatVersion = 1;

// Makes a new, renamed or removed name in the folder last through a power cut.
void syncFolder(const QString& folder)
{
    // O_DIRECTORY makes the open succeed only for a folder; a folder that cannot be opened is
    // simply not synced.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString RestoreJournal::workFolderOf(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(u".restoring"_s);
}

QString RestoreJournal::lockFileOf(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(u".restoring.lock"_s);
}

QString RestoreJournal::save(const QString& workFolder) const
{
    QJsonArray entries;
    for (const BackupManifest::Entry& e : files)
        entries.append(BackupManifest::toJson(e));
    // The stage is stored as text, "replacing" or "preparing", and load accepts only these two.
    const QJsonObject root{{u"format"_s, FormatVersion},
                           {u"stage"_s, stage == Stage::Replacing ? u"replacing"_s : u"preparing"_s},
                           {u"backup"_s, backupFolder},
                           {u"aside"_s, asideFolder},
                           {u"files"_s, entries}};
    // QSaveFile syncs the new file before it takes the name.
    QSaveFile out(QDir(workFolder).filePath(fileName()));
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString() + u": "_s + out.fileName();
    const QByteArray bytes = QJsonDocument(root).toJson();
    if (out.write(bytes) != bytes.size() || !out.commit())
        return out.errorString() + u": "_s + out.fileName();
    // commit's rename changes the folder's entries, which are on the disk only once the folder
    // itself is synced.
    syncFolder(workFolder);
    return {};
}

void RestoreJournal::remove(const QString& workFolder)
{
    // The removal's result is not checked, so a journal already gone is no failure; the folder
    // sync makes the deletion last.
    QFile::remove(QDir(workFolder).filePath(fileName()));
    syncFolder(workFolder);
}

std::optional<RestoreJournal> RestoreJournal::load(const QString& workFolder, QString* error)
{
    QFile in(QDir(workFolder).filePath(fileName()));
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString() + u": "_s + in.fileName();
        return std::nullopt;
    }
    // At most 1 MiB (1 << 20 bytes) is read; text that does not parse gives an empty object, whose
    // format reads as 0 and is refused below.
    const QJsonObject root = QJsonDocument::fromJson(in.read(1 << 20)).object();
    const QString stage = root.value(u"stage"_s).toString();
    if (root.value(u"format"_s).toInt() != FormatVersion ||
        (stage != u"preparing"_s && stage != u"replacing"_s)) {
        *error = u"not a restore journal: "_s + in.fileName();
        return std::nullopt;
    }
    RestoreJournal journal;
    journal.stage = stage == u"replacing"_s ? Stage::Replacing : Stage::Preparing;
    journal.backupFolder = root.value(u"backup"_s).toString();
    journal.asideFolder = root.value(u"aside"_s).toString();
    const QJsonArray entries = root.value(u"files"_s).toArray();
    for (const QJsonValue& v : entries) {
        // One unreadable entry refuses the whole journal instead of restoring from a shorter list.
        const std::optional<BackupManifest::Entry> e = BackupManifest::fromJson(v.toObject());
        if (!e) {
            *error = u"not a restore journal: "_s + in.fileName();
            return std::nullopt;
        }
        journal.files.append(*e);
    }
    return journal;
}
