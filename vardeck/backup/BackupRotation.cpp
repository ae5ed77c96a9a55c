#include "backup/BackupRotation.h"

#include "backup/BackupManifest.h"
#include "platform/FolderRemoval.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString PartialPrefix = u".partial-"_s;

QAtomicInt partialCounter;

const QRegularExpression& namePattern()
{
    static const QRegularExpression pattern(
        u"^(\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2})(?:-(\\d{1,6}))?$"_s);
    return pattern;
}

// As partialPath() names them: moment, process, counter.
const QRegularExpression& partialPattern()
{
    static const QRegularExpression pattern(
        u"^\\.partial-\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}-\\d{1,10}-\\d{1,10}$"_s);
    return pattern;
}

// A folder itself, not a link to one.
bool isRealFolder(const QFileInfo& info)
{
    return info.isDir() && !info.isSymLink();
}

struct Found
{
    BackupRotation::Backup backup;
    QString base;
    int serial; // 1 for the first backup of its second
};

} // namespace

BackupRotation::BackupRotation(const QString& folder) : m_folder(QDir::cleanPath(QDir(folder).absolutePath()))
{
}

QString BackupRotation::folderName(const QDateTime& moment)
{
    return moment.toString(u"yyyy-MM-dd_HH-mm-ss"_s);
}

QList<BackupRotation::Backup> BackupRotation::list() const
{
    const QDir dir(m_folder);
    QList<Found> found;
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = namePattern().match(name);
        if (!m.hasMatch() || !isRealFolder(QFileInfo(dir.filePath(name))))
            continue;
        // A folder that merely looks like one is not removed by the rotation.
        const QString path = dir.filePath(name);
        const QFileInfo listFile(path + u'/' + BackupManifest::fileName());
        if (!listFile.isFile() || listFile.isSymLink())
            continue;
        QString error;
        const std::optional<BackupManifest> manifest = BackupManifest::load(path, &error);
        if (!manifest)
            continue;
        found.append({{path, manifest->taken, manifest->sequence},
                      m.captured(1),
                      m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()});
    }
    // The order they were made in: a clock set back gives a later backup an
    // earlier time and name, never a lower sequence.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.backup.sequence != b.backup.sequence)
            return a.backup.sequence < b.backup.sequence;
        if (a.backup.taken != b.backup.taken)
            return a.backup.taken < b.backup.taken;
        return a.base != b.base ? a.base < b.base : a.serial < b.serial;
    });
    QList<Backup> out;
    for (const Found& f : found)
        out.append(f.backup);
    return out;
}

QStringList BackupRotation::backups() const
{
    QStringList out;
    const QList<Backup> all = list();
    for (const Backup& b : all)
        out.append(b.path);
    return out;
}

qint64 BackupRotation::nextSequence() const
{
    qint64 highest = 0;
    const QList<Backup> all = list();
    for (const Backup& b : all)
        highest = std::max(highest, b.sequence);
    return highest + 1;
}

bool BackupRotation::hasBackupOf(const QDate& day) const
{
    const QString prefix = day.toString(u"yyyy-MM-dd_"_s);
    const QStringList all = backups();
    return std::any_of(all.cbegin(), all.cend(),
                       [&](const QString& path) { return QFileInfo(path).fileName().startsWith(prefix); });
}

QString BackupRotation::keepNewest(int keep, const QString& justMade) const
{
    QStringList all = backups();
    all.removeAll(QDir::cleanPath(QDir::fromNativeSeparators(justMade)));
    // The one just made counts among those kept.
    const qsizetype surplus = all.size() - std::max(keep, 1) + (justMade.isEmpty() ? 0 : 1);
    QStringList left;
    for (qsizetype i = 0; i < surplus; ++i) {
        if (!removeInside(all.at(i)).isEmpty())
            left.append(QDir::toNativeSeparators(all.at(i)));
    }
    return left.join(u", "_s);
}

QStringList BackupRotation::links() const
{
    const QDir dir(m_folder);
    QStringList out;
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if ((namePattern().match(name).hasMatch() || name.startsWith(PartialPrefix)) &&
            QFileInfo(dir.filePath(name)).isSymLink())
            out.append(QDir::toNativeSeparators(dir.filePath(name)));
    }
    return out;
}

QString BackupRotation::removeInside(const QString& path) const
{
    const QFileInfo info(path);
    if (QDir::cleanPath(info.absolutePath()) != m_folder)
        return QDir::toNativeSeparators(path);
    return FolderRemoval::remove(m_folder, info.fileName());
}

QString BackupRotation::finishedPath(const QDateTime& moment) const
{
    // After the last serial of the second, not into a gap: the rotation may
    // have removed the first backups of this second, and a new backup named
    // like one of them would sort as the oldest.
    const QString base = folderName(moment);
    int last = 0;
    const QStringList names = QDir(m_folder).entryList({base + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = namePattern().match(name);
        if (m.hasMatch() && m.captured(1) == base)
            last = std::max(last, m.captured(2).isEmpty() ? 1 : m.captured(2).toInt());
    }
    return QDir(m_folder).filePath(last == 0 ? base : base + u'-' + QString::number(last + 1));
}

QString BackupRotation::partialPath(const QDateTime& moment) const
{
    // The process id keeps the hidden folders of two programs apart, the
    // counter those of one program.
    return QDir(m_folder).filePath(PartialPrefix + folderName(moment) + u'-' +
                                   QString::number(QCoreApplication::applicationPid()) + u'-' +
                                   QString::number(partialCounter.fetchAndAddRelaxed(1)));
}

void BackupRotation::removeAbandoned() const
{
    const QDir dir(m_folder);
    const QStringList names = dir.entryList(
        {PartialPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QString partial = dir.filePath(name);
        if (!partialPattern().match(name).hasMatch() || !isRealFolder(QFileInfo(partial)))
            continue;
        QLockFile lock(lockFileOf(partial));
        // Only the writer's death frees its lock, however long it writes.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        removeInside(partial);
        lock.unlock();
    }
}
