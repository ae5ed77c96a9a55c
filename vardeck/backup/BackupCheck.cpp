/*
 * Decides whether a backup folder can be restored from, stopping at the first failure and
 * returning its verdict and reason. The folder must exist and hold a manifest; if it has none, the
 * folder is either the one backups are kept in or an unfinished backup. The manifest must pass
 * RegularFile::refusal and load. Each requested file is then looked up in the manifest, checked
 * for existence, refusal, size and SHA-256, and finally passed to the verify callback. Only when
 * every file passes are paths and manifest filled in.
 */
#include "backup/BackupCheck.h"

#include "backup/BackupRotation.h"
#include "backup/BackupTexts.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// Failing results leave paths and manifest empty, so a caller that ignores the verdict still finds
// nothing to restore.
BackupCheck::Result verdict(BackupCheck::Verdict v, const QString& reason)
{
    BackupCheck::Result r;
    r.verdict = v;
    r.reason = reason;
    return r;
}

} // namespace

// Expected tables are checked first, for being missing or having a different count, and found
// tables absent from expected come after. For example, expected {a:3, b:2} against found {a:3,
// c:1} gives "b missing" then "c extra".
QString BackupCheck::compareRows(const SqliteConnection::TableCounts& expected,
                                 const SqliteConnection::TableCounts& found)
{
    QStringList differences;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!found.contains(it.key()))
            differences.append(u"表 %1 不见了"_s.arg(it.key()));
        else if (found.value(it.key()) != it.value())
            differences.append(
                u"表 %1 应有 %2 行，现有 %3 行"_s.arg(it.key()).arg(it.value()).arg(found.value(it.key())));
    }
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (!expected.contains(it.key()))
            differences.append(u"多出表 %1"_s.arg(it.key()));
    }
    return differences.join(u"；"_s);
}

QString BackupCheck::verifyStoreFile(const QString& path, const SqliteConnection::TableCounts& rows)
{
    // The integrity check runs before the row counts, so a corrupt copy is reported as damaged and
    // not as a count mismatch.
    SqliteConnection copy(path, SqliteConnection::Mode::ReadOnly);
    const QString problems = copy.integrityProblems(false);
    if (!problems.isEmpty())
        return u"没有通过检查：%1"_s.arg(problems);
    QString error;
    const std::optional<SqliteConnection::TableCounts> found = copy.tableCounts(&error);
    if (!found)
        return u"读不出来：%1"_s.arg(error);
    const QString differences = compareRows(rows, *found);
    if (!differences.isEmpty())
        return u"与备份清单不符：%1"_s.arg(differences);
    return {};
}

// Uses verifyStoreFile as the verify step, so each listed file must open as a store.
BackupCheck::Result BackupCheck::check(const QString& folder, const QStringList& fileNames)
{
    return check(folder, fileNames, &BackupCheck::verifyStoreFile);
}

BackupCheck::Result BackupCheck::check(const QString& folder, const QStringList& fileNames,
                                       const Verify& verify)
{
    const QDir dir(folder);
    if (!QFileInfo(folder).isDir())
        return verdict(Verdict::NotABackup, u"找不到备份文件夹 %1"_s.arg(QDir::toNativeSeparators(folder)));
    if (!QFileInfo::exists(dir.filePath(BackupManifest::fileName()))) {
        // The folder the backups are kept in, named instead of one of them.
        const QStringList inside = BackupRotation(folder).backups();
        // BackupRotation lists backups oldest first by sequence, so last() is the newest one to
        // suggest.
        if (!inside.isEmpty())
            return verdict(Verdict::NotABackup,
                           u"%1 是存放备份的文件夹，请指定其中的一份备份，例如最新的 %2"_s.arg(
                               QDir::toNativeSeparators(folder), QDir::toNativeSeparators(inside.last())));
        return verdict(Verdict::Incomplete,
                       u"%1 里没有备份清单 %2，这份备份没有做完"_s.arg(QDir::toNativeSeparators(folder),
                                                                       BackupManifest::fileName()));
    }
    // The manifest passes the same RegularFile::refusal check as each data file, before its
    // contents are parsed.
    if (const QString refusal = RegularFile::refusal(dir.filePath(BackupManifest::fileName()));
        !refusal.isEmpty())
        return verdict(Verdict::Damaged, refusal);
    QString error;
    const std::optional<BackupManifest> manifest = BackupManifest::load(folder, &error);
    if (!manifest)
        return verdict(Verdict::Damaged, u"备份清单读不出来：%1"_s.arg(error));

    // A default Result's verdict is Sound; it is returned only after the loop has added a path for
    // every requested name.
    Result sound;
    for (const QString& name : fileNames) {
        // The lookup ignores case, but the file is opened under the manifest's spelling of the
        // name.
        const BackupManifest::Entry* entry = manifest->entry(name);
        if (!entry)
            return verdict(Verdict::Incomplete, u"备份清单里没有 %1"_s.arg(name));
        // fromJson rejected names with separators or a leading dot, so this path stays directly
        // inside the folder.
        const QString path = dir.filePath(entry->fileName);
        if (!QFileInfo::exists(path))
            return verdict(Verdict::Incomplete, u"缺少 %1"_s.arg(name));
        if (const QString refusal = RegularFile::refusal(path); !refusal.isEmpty())
            return verdict(Verdict::Damaged, refusal);
        qint64 size = 0;
        QByteArray sha256;
        if (!BackupManifest::measure(path, &size, &sha256))
            return verdict(Verdict::Damaged, BackupTexts::unreadable(name));
        // A shorter file is reported as truncated. A longer one, or one of equal size with another
        // checksum, is reported as changed. For example, with a listed size of 4096, 1024 bytes is
        // truncated and 8192 bytes is changed.
        if (size < entry->size)
            return verdict(Verdict::Damaged,
                           u"%1 被截短了：应有 %2 字节，只有 %3 字节"_s.arg(name).arg(entry->size).arg(size));
        if (size != entry->size || sha256 != entry->sha256)
            return verdict(Verdict::Damaged, u"%1 的内容与备份时不同"_s.arg(name));

        // The checksum vouches for the bytes; the engine's own check and the
        // row counts vouch that those bytes were a sound store when written.
        if (const QString problem = verify(path, entry->rows); !problem.isEmpty())
            return verdict(Verdict::Damaged, name + u" "_s + problem);
        // Keyed by the requested name, while the value is the manifest's file.
        sound.paths.insert(name, path);
    }
    sound.manifest = *manifest;
    return sound;
}
