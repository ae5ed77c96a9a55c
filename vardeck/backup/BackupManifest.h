#pragma once

#include "backup/SqliteConnection.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The list a backup writes last into its folder: which files it holds, their
// size and checksum, and the rows each table had when the copy was taken. A
// folder without it is a backup that never finished.
class BackupManifest
{
public:
    struct Entry
    {
        QString fileName;
        qint64 size = 0;
        QByteArray sha256; // hex
        SqliteConnection::TableCounts rows;
    };

    QDateTime taken;
    // One more than the highest of the folder's backups when it was written,
    // so that the order in which backups were made survives a clock set
    // back. 0 in the lists of earlier versions.
    qint64 sequence = 0;
    QList<Entry> entries;

    const Entry* entry(const QString& fileName) const;

    // Written whole or not at all.
    QString save(const QString& folder) const;
    // No value when the file is missing or unreadable; error says which.
    static std::optional<BackupManifest> load(const QString& folder, QString* error);

    static QString fileName() { return QStringLiteral("backup.json"); }
    // One entry as the list writes it; no value for a name that would reach
    // outside the folder it is read from.
    static QJsonObject toJson(const Entry& entry);
    static std::optional<Entry> fromJson(const QJsonObject& object);
    // The size and checksum of a file as an entry holds them; false when it
    // cannot be read.
    static bool measure(const QString& path, qint64* size, QByteArray* sha256);
};
