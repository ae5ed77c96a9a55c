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

    // A server that gives no answer at all (frozen, or the network holding
    // the packets) fails the step after this long: the statement's wait
    // ends and the connection is dropped, to be made again by the next step.
    static constexpr int NoAnswerSeconds = 25;
    // The server itself ends a statement running longer (a lock is waited
    // for 10 s at most)...
    static constexpr int StatementTimeoutSeconds = 20;
    // ...and a seat's transaction left open without a statement, which
    // would hold the other seats' writes.
    static constexpr int IdleInTransactionSeconds = 30;

    static QString unreachableText(const QString& server);
    // The server took the connection but said nothing within seconds.
    static QString noAnswerText(const QString& server, int seconds);
    // The server is shutting down or starting, and lets no one in.
    static QString shuttingDownText(const QString& server);
    // The connection of an open store went: the server stopped or restarted,
    // or the network failed, in the middle of a step.
    static QString lostText(const QString& server);
    static QString refusedText(const QString& server, const QString& detail);
    static QString schemaText(const QString& server, const QString& detail);
    // The database is not in UTF8 (LATIN1, SQL_ASCII): refused at connect.
    static QString encodingText(const QString& server, const QString& encoding);

    // Whether something accepts connections where the URL points (socket
    // file or host and port) within the timeout. The answer tells a server
    // that is not there from one that turned the login down, whatever
    // language the driver's own text is in.
    static bool answers(const DatabaseUrl& url, int timeoutMs);

    enum class Answer
    {
        Nobody,       // nothing accepts connections there
        Silent,       // a connection is taken, but nothing is said in time
        ShuttingDown, // the server says it lets no one in now
        Speaks        // the server answers a login
    };
    // Opens a connection and asks for a login, reading only the server's
    // first reply: what it says (by its error code, in any language) or
    // that it says nothing within the timeout.
    static Answer ask(const DatabaseUrl& url, int timeoutMs);
};
