#pragma once

#include "backup/StoreBackup.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <memory>

class QThread;
class StoreCopy;
class UserPrompt;

// Vardeck's own backup: the first start of a day takes one into the backup
// folder, on a worker thread so the window is not held up. A failure is
// shown once, with its cause, through the window's prompt.
class DailyBackup : public QObject
{
    Q_OBJECT

public:
    // copy: the store's own way of copying itself; folder and keep: as
    // BackupSettings gives them.
    DailyBackup(std::shared_ptr<StoreCopy> copy, const QString& folder, int keep, UserPrompt& prompt,
                QObject* parent = nullptr);
    // files: the store files.
    DailyBackup(const QStringList& files, const QString& folder, int keep, UserPrompt& prompt,
                QObject* parent = nullptr);
    // Waits for a backup under way: leaving it half-written gains nothing.
    ~DailyBackup() override;

    // Starts the backup unless the folder already holds one of now's day;
    // true when one was started.
    bool startIfDue(const QDateTime& now);
    bool isRunning() const;

signals:
    // On the thread that called startIfDue, after a failure was shown:
    // the new backup's folder, or the message shown.
    void finished(bool done, const QString& folderOrMessage);

private:
    void onFinished(const StoreBackup::Result& result);

    std::shared_ptr<StoreCopy> m_copy;
    QString m_folder;
    int m_keep;
    UserPrompt& m_prompt;
    std::unique_ptr<QThread> m_thread;
};
