#include "backup/StoreBackup.h"

#include "backup/BackupCheck.h"
#include "backup/BackupRotation.h"
#include "backup/BackupTexts.h"
#include "backup/FileStoreCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr QFile::Permissions ReadOnlyFile =
    QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
}

StoreBackup::StoreBackup(std::shared_ptr<StoreCopy> copy) : m_copy(std::move(copy)) {}

StoreBackup::StoreBackup(const QStringList& files) : m_copy(std::make_shared<FileStoreCopy>(files)) {}

QString StoreBackup::failedText(const QString& cause)
{
    return u"备份没有完成，以前的备份都没有动：%1"_s.arg(cause);
}

QString StoreBackup::rotationText(const QString& folders)
{
    return u"备份已完成，但这些旧备份没能删除：%1"_s.arg(folders);
}

QString StoreBackup::clockText(const QDateTime& taken, const QDateTime& newest)
{
    const QString format = u"yyyy-MM-dd HH:mm:ss"_s;
    return u"这份备份的时间 %1 早于已有的最新备份（%2），电脑的时钟可能不对，请检查系统的日期和时间。这份备份已保留。"_s
        .arg(taken.toString(format), newest.toString(format));
}

QString StoreBackup::linksText(const QString& links)
{
    return u"备份文件夹里的 %1 是链接，不是在这里做的备份，没有删除，也不算在保留的份数里"_s.arg(links);
}

StoreBackup::Result StoreBackup::run(const QString& destination, int keep, const QDateTime& moment)
{
    Result result;
    const BackupRotation rotation(destination);
    const bool madeFolder = !QFileInfo::exists(rotation.folder());
    if (!QDir().mkpath(rotation.folder())) {
        result.message =
            failedText(u"不能建立备份文件夹 %1"_s.arg(QDir::toNativeSeparators(rotation.folder())));
        return result;
    }
    rotation.removeAbandoned();

    // Written under a hidden name and locked, so that neither the rotation
    // nor a restore takes it for a backup while it is incomplete.
    const QString partial = rotation.partialPath(moment);
    QLockFile lock(BackupRotation::lockFileOf(partial));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        result.message = failedText(BackupTexts::cannotWriteIn(rotation.folder()));
        return result;
    }
    auto abandon = [&](const QString& cause) {
        rotation.removeInside(partial);
        // A backup folder made for this backup alone goes with it: a store
        // that could not be copied leaves nothing behind.
        lock.unlock();
        if (madeFolder)
            QDir().rmdir(rotation.folder());
        result.message = failedText(cause);
        return result;
    };
    // A new folder or none: whatever already has the name (a link planted
    // there) is neither written into nor removed.
    if (!QDir().mkdir(partial))
        return abandon(u"不能在 %1 里建立文件夹"_s.arg(QDir::toNativeSeparators(rotation.folder())));

    BackupManifest manifest;
    manifest.taken = moment;
    manifest.sequence = rotation.nextSequence();
    QDateTime newest;
    for (const BackupRotation::Backup& earlier : rotation.list())
        newest = std::max(newest, earlier.taken);
    QList<StoreCopy::Written> written;
    if (const QString error = m_copy->write(partial, &written); !error.isEmpty())
        return abandon(error);
    for (const StoreCopy::Written& file : written) {
        BackupManifest::Entry entry;
        entry.fileName = file.fileName;
        entry.rows = file.rows;
        const QString path = QDir(partial).filePath(file.fileName);
        if (!BackupManifest::measure(path, &entry.size, &entry.sha256))
            return abandon(u"%1 的副本读不出来"_s.arg(file.fileName));
        // Opening a copy with the programs would switch its journal and so
        // change it; read-only, it stays as written.
        QFile::setPermissions(path, ReadOnlyFile);
        manifest.entries.append(entry);
    }
    const QString error = manifest.save(partial);
    if (!error.isEmpty())
        return abandon(error);
    QFile::setPermissions(QDir(partial).filePath(BackupManifest::fileName()), ReadOnlyFile);

    // Another program may take the same name in the same second; the rename
    // never replaces a folder, so the next name is tried.
    QString finished;
    for (int attempt = 0; attempt < 100 && finished.isEmpty(); ++attempt) {
        const QString candidate = rotation.finishedPath(moment);
        if (QDir().rename(partial, candidate))
            finished = candidate;
    }
    if (finished.isEmpty())
        return abandon(u"不能给备份文件夹命名：%1"_s.arg(QDir::toNativeSeparators(partial)));
    lock.unlock();

    result.done = true;
    result.folder = QDir::toNativeSeparators(finished);
    const QString left = rotation.keepNewest(keep, finished);
    if (!left.isEmpty())
        result.rotationProblem = rotationText(left);
    if (newest.isValid() && moment < newest)
        result.notices.append(clockText(moment, newest));
    if (const QStringList links = rotation.links(); !links.isEmpty())
        result.notices.append(linksText(links.join(u", "_s)));
    return result;
}
