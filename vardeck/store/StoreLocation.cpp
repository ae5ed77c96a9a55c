/*
 * Builds a location from a file or a parsed server URL. A blank URL selects the file, while a URL
 * that fails to parse leaves neither and keeps only the parser's error.
 */
#include "store/StoreLocation.h"

StoreLocation::StoreLocation(const QString& file) : m_file(file) {}

StoreLocation::StoreLocation(const DatabaseUrl& server) : m_server(server) {}

StoreLocation StoreLocation::choose(const QString& file, const QString& url)
{
    if (url.trimmed().isEmpty())
        return StoreLocation(file);
    StoreLocation location;
    QString error;
    location.m_server = DatabaseUrl::parse(url.trimmed(), &error);
    if (!location.m_server)
        location.m_error = error;
    return location;
}

QString StoreLocation::describe() const
{
    return m_server ? m_server->describe() : m_file;
}

bool StoreLocation::sameStore(const StoreLocation& other) const
{
    // The kind is compared as well, so a file path that reads like a server's description never
    // counts as the same store.
    return isServer() == other.isServer() && describe() == other.describe();
}
