#include "store/StatementWatch.h"

#include <QSqlDriver>
#include <QVariant>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <sys/socket.h>

namespace {

struct Armed
{
    int socket;
    std::chrono::steady_clock::time_point deadline;
    std::atomic<bool>* unanswered;
};

// One thread for the whole program: the statements it watches are few, and
// each is watched only while it runs.
class Watcher
{
public:
    static Watcher& instance()
    {
        // Left to the end of the program: the thread waits on it to the last.
        static Watcher* const watcher = new Watcher;
        return *watcher;
    }

    quint64 arm(const Armed& armed)
    {
        std::lock_guard lock(m_mutex);
        const quint64 ticket = ++m_lastTicket;
        m_armed.emplace(ticket, armed);
        m_changed.notify_one();
        return ticket;
    }

    void disarm(quint64 ticket)
    {
        // Under the lock: once this returns, the socket is never touched again.
        std::lock_guard lock(m_mutex);
        m_armed.erase(ticket);
    }

private:
    Watcher()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            auto next = std::chrono::steady_clock::time_point::max();
            const auto now = std::chrono::steady_clock::now();
            for (auto& entry : m_armed) {
                Armed& a = entry.second;
                if (a.socket < 0)
                    continue;
                if (a.deadline <= now) {
                    // Said before the cut: the statement's read or write
                    // then fails at once, and its thread must find it so.
                    // The descriptor stays the driver's, to close as it does.
                    a.unanswered->store(true);
                    ::shutdown(a.socket, SHUT_RDWR);
                    a.socket = -1;
                } else if (a.deadline < next) {
                    next = a.deadline;
                }
            }
            if (next == std::chrono::steady_clock::time_point::max())
                m_changed.wait(lock);
            else
                m_changed.wait_until(lock, next);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<quint64, Armed> m_armed;
    quint64 m_lastTicket = 0;
};

using SocketOf = int (*)(const void*);

// libpq's PQsocket, from the copy the driver plugin loaded.
SocketOf libpqSocket()
{
    static const SocketOf found = []() -> SocketOf {
        void* library = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return nullptr;
        void* symbol = dlsym(library, "PQsocket");
        dlclose(library); // still loaded by the driver
        return reinterpret_cast<SocketOf>(symbol);
    }();
    return found;
}

} // namespace

int StatementWatch::socketOf(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return -1;
    const QVariant handle = db.driver()->handle();
    // The driver's handle: a PGconn*, named by its struct's tag.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return -1;
    const void* connection = *static_cast<void* const*>(handle.constData());
    const SocketOf socketOfConnection = libpqSocket();
    if (!connection || !socketOfConnection)
        return -1;
    return socketOfConnection(connection);
}

StatementWatch::StatementWatch(const QSqlDatabase& db, std::chrono::milliseconds limit,
                               std::atomic<bool>* unanswered)
{
    const int socket = socketOf(db);
    if (socket >= 0)
        m_ticket = Watcher::instance().arm({socket, std::chrono::steady_clock::now() + limit, unanswered});
}

StatementWatch::~StatementWatch()
{
    if (m_ticket != 0)
        Watcher::instance().disarm(m_ticket);
}
