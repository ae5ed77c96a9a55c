#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The backups in one folder: one subfolder each, named by the moment it was
// taken ("2026-12-13_05-47-37", "-2" after it when two share a second), with
// its list of files. Anything else in the folder is not a backup and is never
// touched: a link is never followed nor counted, even named like a backup.
// A backup is written under a hidden name beside them and gets its real name
// only once checked.
class BackupRotation
{
public:
    explicit BackupRotation(const QString& folder);

    QString folder() const { return m_folder; }

    struct Backup
    {
        QString path;
        QDateTime taken;
        qint64 sequence = 0;
    };
    // The finished backups, oldest first: in the order they were made, by
    // their lists' sequence, then the time they were taken, then the name.
    QList<Backup> list() const;
    // Their full paths, in that order.
    QStringList backups() const;
    // The sequence the next backup's list gets.
    qint64 nextSequence() const;
    bool hasBackupOf(const QDate& day) const;

    // Removes every finished backup but the newest keep (at least one is
    // always kept), never justMade. Empty on success, otherwise the folders
    // left behind.
    QString keepNewest(int keep, const QString& justMade = QString()) const;

    // Names in the folder that look like a backup or a hidden one but are
    // links: left alone, and worth telling the clerk about.
    QStringList links() const;

    // The full path a backup taken at moment gets: its name, made unique.
    QString finishedPath(const QDateTime& moment) const;
    // Where the backup is written until it is checked.
    QString partialPath(const QDateTime& moment) const;
    // Removes the unfinished backups of programs that are no longer running
    // (a power cut, a killed process).
    void removeAbandoned() const;
    // Removes one folder of this one's, links inside it but never what they
    // point to. Empty on success, otherwise what was left.
    QString removeInside(const QString& path) const;

    static QString folderName(const QDateTime& moment);
    // The lock a backup holds on its hidden folder while it writes it.
    static QString lockFileOf(const QString& partialPath) { return partialPath + QStringLiteral(".lock"); }

private:
    QString m_folder;
};
