#pragma once

#include <QString>

class SettingsStore;

// The two settings of the backups, under the program's key: "backupFolder",
// where Vardeck puts its daily backup (default: "Backup" beside the data
// folder; a folder on another disk is what survives a dead disk), and
// "backupKeep", how many backups a folder keeps (default 30).
class BackupSettings
{
public:
    BackupSettings(const SettingsStore& store, const QString& dataFolder);

    // Absolute; a relative setting is taken from the data folder's parent.
    QString folder() const { return m_folder; }
    // At least 1: the backup just made is never removed.
    int keep() const { return m_keep; }

    static constexpr int DefaultKeep = 30;
    static QString defaultFolder(const QString& dataFolder);
    static QString folderValue() { return QStringLiteral("backupFolder"); }
    static QString keepValue() { return QStringLiteral("backupKeep"); }

private:
    QString m_folder;
    int m_keep = DefaultKeep;
};
