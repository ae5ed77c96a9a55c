#include "BackupRotation.h"

#include "BackupManifest.h"
#include "FolderRemoval.h"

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

struct Named
{
    QString base;
    int serial; // 1 for the first backup of its second
    QString path;
};

} // namespace

BackupRotation::BackupRotation(const QString& folder) : m_folder(QDir::cleanPath(QDir(folder).absolutePath()))
{
}

QString BackupRotation::folderName(const QDateTime& moment)
{
    return moment.toString(u"yyyy-MM-dd_HH-mm-ss"_s);
}

QStringList BackupRotation::backups() const
{
    const QDir dir(m_folder);
    QList<Named> found;
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = namePattern().match(name);
        if (!m.hasMatch() || !isRealFolder(QFileInfo(dir.filePath(name))))
            continue;
        // A folder that merely looks like one is not removed by the rotation.
        const QFileInfo manifest(dir.filePath(name + u'/' + BackupManifest::fileName()));
        if (!manifest.isFile() || manifest.isSymLink())
            continue;
        found.append(
            {m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(), dir.filePath(name)});
    }
    std::sort(found.begin(), found.end(), [](const Named& a, const Named& b) {
        return a.base != b.base ? a.base < b.base : a.serial < b.serial;
    });
    QStringList out;
    for (const Named& n : found)
        out.append(n.path);
    return out;
}

bool BackupRotation::hasBackupOf(const QDate& day) const
{
    const QString prefix = day.toString(u"yyyy-MM-dd_"_s);
    const QStringList all = backups();
    return std::any_of(all.cbegin(), all.cend(),
                       [&](const QString& path) { return QFileInfo(path).fileName().startsWith(prefix); });
}

QString BackupRotation::keepNewest(int keep) const
{
    const QStringList all = backups();
    const qsizetype surplus = all.size() - std::max(keep, 1);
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
