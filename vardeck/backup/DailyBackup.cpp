#include "backup/DailyBackup.h"

#include "backup/BackupRotation.h"
#include "backup/FileStoreCopy.h"
#include "backup/StoreBackup.h"
#include "platform/UserPrompt.h"

#include <QThread>

DailyBackup::DailyBackup(std::shared_ptr<StoreCopy> copy, const QString& folder, int keep, UserPrompt& prompt,
                         QObject* parent)
    : QObject(parent), m_copy(std::move(copy)), m_folder(folder), m_keep(keep), m_prompt(prompt)
{
}

DailyBackup::DailyBackup(const QStringList& files, const QString& folder, int keep, UserPrompt& prompt,
                         QObject* parent)
    : DailyBackup(std::make_shared<FileStoreCopy>(files), folder, keep, prompt, parent)
{
}

DailyBackup::~DailyBackup()
{
    if (m_thread)
        m_thread->wait();
}

bool DailyBackup::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

bool DailyBackup::startIfDue(const QDateTime& now)
{
    if (isRunning() || BackupRotation(m_folder).hasBackupOf(now.date()))
        return false;
    if (m_thread)
        m_thread->wait();
    const std::shared_ptr<StoreCopy> copy = m_copy;
    const QString folder = m_folder;
    const int keep = m_keep;
    // The thread ends before this object does (the destructor waits), and a
    // result still queued when it is gone is dropped with it.
    m_thread.reset(QThread::create([=] {
        // Database connections belong to the thread that opened them, so the
        // copy opens its own here, one backup at a time.
        const StoreBackup::Result r = StoreBackup(copy).run(folder, keep, now);
        QMetaObject::invokeMethod(
            this, [this, r] { onFinished(r); }, Qt::QueuedConnection);
    }));
    m_thread->start(QThread::LowPriority);
    return true;
}

void DailyBackup::onFinished(const StoreBackup::Result& result)
{
    // The thread's last act was to post this result: let it end, so that a
    // start right after the signal does not find it still running.
    if (m_thread)
        m_thread->wait();
    if (!result.done) {
        m_prompt.error(result.message);
    } else {
        QStringList warnings = result.notices;
        if (!result.rotationProblem.isEmpty())
            warnings.prepend(result.rotationProblem);
        if (!warnings.isEmpty())
            m_prompt.warning(warnings.join(u'\n'));
    }
    emit finished(result.done, result.done ? result.folder : result.message);
}
