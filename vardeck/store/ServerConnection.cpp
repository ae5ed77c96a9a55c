#include "ServerConnection.h"

#include "DatabaseUrl.h"
#include "PostgresSchema.h"
#include "SqlErrorText.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString driverText(const QSqlError& e)
{
    return sqlErrorText(e).simplified();
}

constexpr int DefaultConnectTimeoutSeconds = 5;
// As long as a file waits for another program's write lock.
constexpr int LockTimeoutMs = StoreLockWaitSeconds * 1000;

// The URL's own connect_timeout in seconds; 0 when it has none.
int urlConnectTimeout(const DatabaseUrl& url)
{
    for (const auto& [name, value] : url.parameters()) {
        if (name == u"connect_timeout"_s && value.toInt() > 0)
            return value.toInt();
    }
    return 0;
}

int connectTimeoutMs(const DatabaseUrl& url)
{
    const int seconds = urlConnectTimeout(url);
    return (seconds > 0 ? seconds : DefaultConnectTimeoutSeconds) * 1000;
}

bool connectWithin(int fd, const sockaddr* address, socklen_t length, int timeoutMs)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd, address, length) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, timeoutMs) != 1)
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

} // namespace

QString ServerConnection::unreachableText(const QString& server)
{
    return u"连接不上数据库服务器 %1：服务器没有运行，或网络不通。请检查服务器后再试。"_s.arg(server);
}

QString ServerConnection::lostText(const QString& server)
{
    return u"与数据库服务器 %1 的连接断开了：服务器停止或重新启动了，或网络不通。刚才的操作可能没有完成，请检查服务器后再试。"_s
        .arg(server);
}

QString ServerConnection::refusedText(const QString& server, const QString& detail)
{
    return u"数据库服务器 %1 拒绝登录：请检查用户名、数据库名和密码（密码写在 ~/.pgpass 里）。（%2）"_s.arg(
        server, detail);
}

QString ServerConnection::schemaText(const QString& server, const QString& detail)
{
    return u"数据库服务器 %1 上的数据表不能建立：%2"_s.arg(server, detail);
}

bool ServerConnection::answers(const DatabaseUrl& url, int timeoutMs)
{
    QString host = url.host();
    if (host.isEmpty())
        host = qEnvironmentVariable("PGHOST", u"/var/run/postgresql"_s);
    int port = url.port();
    if (port <= 0)
        port = qEnvironmentVariableIntValue("PGPORT") > 0 ? qEnvironmentVariableIntValue("PGPORT") : 5432;

    if (host.startsWith(u'/')) {
        const QByteArray path = QFile::encodeName(host + u"/.s.PGSQL."_s + QString::number(port));
        sockaddr_un address{};
        if (size_t(path.size()) >= sizeof address.sun_path)
            return false;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        const bool ok =
            connectWithin(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address, timeoutMs);
        close(fd);
        return ok;
    }

    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    bool ok = false;
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd < 0)
            continue;
        ok = connectWithin(fd, a->ai_addr, a->ai_addrlen, timeoutMs);
        close(fd);
    }
    freeaddrinfo(found);
    return ok;
}

QString ServerConnection::open(const DatabaseUrl& url, const QString& connectionName)
{
    QString message;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
        if (!db.isValid()) {
            message = u"没有 PostgreSQL 数据库驱动（libqt6sql6-psql），不能连接数据库服务器 %1。"_s.arg(
                url.describe());
        } else {
            url.applyTo(db);
            // libpq waits without end for a host that does not answer; a
            // store connecting again after the server went away would hold
            // the window that long.
            if (urlConnectTimeout(url) == 0) {
                const QString limit = u"connect_timeout=%1"_s.arg(DefaultConnectTimeoutSeconds);
                db.setConnectOptions(db.connectOptions().isEmpty() ? limit
                                                                   : db.connectOptions() + u';' + limit);
            }
            if (!db.open()) {
                message = answers(url, connectTimeoutMs(url))
                              ? refusedText(url.describe(), driverText(db.lastError()))
                              : unreachableText(url.describe());
            } else {
                QString error = PostgresSchema::prepare(db);
                // Another seat's write lock is waited for as long as a file's
                // (10 s), then the step fails with a message instead of
                // holding the window without end.
                if (error.isEmpty()) {
                    QSqlQuery q(db);
                    if (!q.exec(u"SET lock_timeout = %1"_s.arg(LockTimeoutMs)))
                        error = sqlErrorText(q.lastError());
                }
                if (!error.isEmpty()) {
                    message = schemaText(url.describe(), error);
                    db.close();
                }
            }
        }
    }
    if (!message.isEmpty())
        QSqlDatabase::removeDatabase(connectionName);
    return message;
}
