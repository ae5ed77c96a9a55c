#pragma once

#include <QString>

class DatabaseUrl;

// Moves a data folder's two files onto an empty PostgreSQL database: every
// dealer and declaration with all its columns and its key, the key counters
// set past the largest key either file ever gave, and the copy compared with
// the files (row counts, and a SHA-256 of every value in key order read back
// from both sides) before it is committed. Any refusal or failure leaves the
// server's tables as they were. The files are only read; they are held
// against writers while the move runs, so no declaration is added behind it.
class StoreMigration
{
public:
    struct Result
    {
        bool done = false;
        QString message; // why not, a line for each reason; empty when done
        qint64 dealers = 0;
        qint64 declarations = 0;
    };

    StoreMigration(const QString& businessFile, const QString& dealerFile);

    Result run(const DatabaseUrl& target) const;

private:
    QString m_businessFile;
    QString m_dealerFile;
};
