#pragma once

#include <QString>

class DatabaseUrl;

// A connection to a server store, opened through the QPSQL driver, with the
// store's tables brought up to date. What went wrong is told in the terms a
// clerk can act on: the server is not there, or it refused the login.
class ServerConnection
{
public:
    // Opens the connection under connectionName (QSqlDatabase::database
    // gives it afterwards). Empty on success; otherwise the message, and no
    // connection of that name is left behind.
    static QString open(const DatabaseUrl& url, const QString& connectionName);

    static QString unreachableText(const QString& server);
    // The connection of an open store went: the server stopped or restarted,
    // or the network failed, in the middle of a step.
    static QString lostText(const QString& server);
    static QString refusedText(const QString& server, const QString& detail);
    static QString schemaText(const QString& server, const QString& detail);

    // Whether something accepts connections where the URL points (socket
    // file or host and port) within the timeout. The answer tells a server
    // that is not there from one that turned the login down, whatever
    // language the driver's own text is in.
    static bool answers(const DatabaseUrl& url, int timeoutMs);
};
