#pragma once

#include <QSqlDatabase>

#include <atomic>
#include <chrono>

// Ends the wait for a server that does not answer. While a watch lives, a
// thread of its own looks at the clock; once the limit has passed it shuts
// the connection's socket down, so that the statement waiting on it fails at
// once (as for a connection cut) instead of waiting as long as the server
// stays frozen. The server's own time-outs cannot do this: a stopped server
// process keeps no time. A connection whose socket cannot be found is not
// watched.
class StatementWatch
{
public:
    // Arms for the statement about to run on db; unanswered is set when the
    // watch had to cut the connection.
    StatementWatch(const QSqlDatabase& db, std::chrono::milliseconds limit, std::atomic<bool>* unanswered);
    ~StatementWatch();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    // The socket of a server connection; -1 when it cannot be told.
    static int socketOf(const QSqlDatabase& db);

private:
    quint64 m_ticket = 0; // 0: not watched
};
