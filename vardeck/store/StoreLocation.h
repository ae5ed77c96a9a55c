#pragma once

#include "store/DatabaseUrl.h"

#include <QString>

#include <optional>

// Where a store is: an SQLite file, or a PostgreSQL server named by a URL. A
// chosen URL that does not parse is kept as its error, which the store then
// gives as the reason it has no connection, so nothing falls back to the
// files without a word.
class StoreLocation
{
public:
    // An SQLite file (implicit: every file path names a store).
    StoreLocation(const QString& file);
    StoreLocation(const DatabaseUrl& server);

    // The server named by url when it is not empty, else the file.
    static StoreLocation choose(const QString& file, const QString& url);

    bool isServer() const { return m_server.has_value(); }
    // The SQLite file; empty on a server.
    QString file() const { return m_file; }
    // The server; only when isServer().
    const DatabaseUrl& server() const { return *m_server; }
    // Why the chosen URL names no server; empty when it does, or for a file.
    QString error() const { return m_error; }
    // The file, or user@host:port/dbname, for messages.
    QString describe() const;
    // Whether both name the same file or the same server.
    bool sameStore(const StoreLocation& other) const;
    // Whether it names neither a file nor a server.
    bool isEmpty() const { return !m_server && m_file.isEmpty(); }

private:
    StoreLocation() = default;

    QString m_file;
    std::optional<DatabaseUrl> m_server;
    QString m_error;
};
