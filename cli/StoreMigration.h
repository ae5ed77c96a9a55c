#pragma once

#include <QString>
#include <QStringList>

class DatabaseUrl;

// Moves a data folder's two files onto an empty PostgreSQL database: every
// dealer and declaration with all its columns and its key, the key counters
// set past the largest key either file ever gave, and the copy compared with
// the files (row counts, and a SHA-256 of every value in key order read back
// from both sides) before it is committed. Any refusal or failure leaves the
// server's tables as they were. The files are only read; they are held
// against writers while the copy runs, so no declaration is added behind it.
class StoreMigration
{
public:
    struct Result
    {
        bool done = false;
        QString message; // why not, one line; empty when done
        qint64 dealers = 0;
        qint64 declarations = 0;
    };

    StoreMigration(const QString& businessFile, const QString& dealerFile);
    ~StoreMigration();
    StoreMigration(const StoreMigration&) = delete;
    StoreMigration& operator=(const StoreMigration&) = delete;

    Result run(const DatabaseUrl& target);

    static QString missingFileText(const QString& file);
    static QString notEmptyText(const QString& server, qint64 dealers, qint64 declarations);
    // Rows holding a NUL character, which the server's text cannot keep.
    static QString nulText(const QString& table, const QList<qint64>& ids);

private:
    QString m_businessFile;
    QString m_dealerFile;
    QStringList m_sources; // the files' connections
    QString m_target;      // the server's, once open
};
