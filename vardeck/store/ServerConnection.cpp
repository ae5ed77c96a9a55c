#include "store/ServerConnection.h"

#include "store/DatabaseUrl.h"
#include "store/PostgresSchema.h"
#include "store/SqlErrorText.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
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

// A connected socket to where the URL points (socket file or host and
// port), non-blocking; -1 when nothing accepts within the timeout.
int connectTo(const DatabaseUrl& url, int timeoutMs)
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
            return -1;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return -1;
        if (connectWithin(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address, timeoutMs))
            return fd;
        close(fd);
        return -1;
    }

    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    int connected = -1;
    for (addrinfo* a = found; a && connected < 0; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd < 0)
            continue;
        if (connectWithin(fd, a->ai_addr, a->ai_addrlen, timeoutMs))
            connected = fd;
        else
            close(fd);
    }
    freeaddrinfo(found);
    return connected;
}

void appendInt32(QByteArray& out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

// The login's first message: protocol 3.0, the user and the database.
QByteArray startupMessage(const DatabaseUrl& url)
{
    QString user = url.user();
    if (user.isEmpty())
        user = qEnvironmentVariable("PGUSER");
    if (user.isEmpty()) {
        if (const passwd* pw = getpwuid(geteuid()))
            user = QString::fromLocal8Bit(pw->pw_name);
    }
    const QString database = url.databaseName().isEmpty() ? user : url.databaseName();
    QByteArray body;
    appendInt32(body, 196608);
    body += QByteArray("user") + '\0' + user.toUtf8() + '\0';
    body += QByteArray("database") + '\0' + database.toUtf8() + '\0';
    body += '\0';
    QByteArray message;
    appendInt32(message, quint32(body.size() + 4));
    return message + body;
}

// The SQLSTATE of an error message ('E', length, fields); empty when the
// reply is something else or cut short.
QString errorCode(const QByteArray& reply)
{
    if (reply.size() < 5 || reply.at(0) != 'E')
        return {};
    qsizetype i = 5;
    while (i < reply.size() && reply.at(i) != '\0') {
        const char field = reply.at(i);
        const qsizetype end = reply.indexOf('\0', i + 1);
        if (end < 0)
            return {};
        if (field == 'C')
            return QString::fromLatin1(reply.mid(i + 1, end - i - 1));
        i = end + 1;
    }
    return {};
}

// The database's encoding as the server names it; the driver's error text
// when it cannot be asked.
QString serverEncoding(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(u"SHOW server_encoding"_s) || !q.next())
        return sqlErrorText(q.lastError()).simplified();
    return q.value(0).toString().trimmed().toUpper();
}

} // namespace

QString ServerConnection::encodingText(const QString& server, const QString& encoding)
{
    return u"数据库服务器 %1 上的数据库编码是 %2，不能照原样保存中文：数据库必须是 UTF8 编码。请用 createdb --encoding=UTF8 --locale=C --template=template0 建立新的数据库后再试。"_s
        .arg(server, encoding);
}

QString ServerConnection::noAnswerText(const QString& server, int seconds)
{
    return u"数据库服务器 %1 在 %2 秒内没有回答：服务器停住了，或网络不通。这一步没有完成，请检查服务器后再试。"_s
        .arg(server, QString::number(seconds));
}

QString ServerConnection::shuttingDownText(const QString& server)
{
    return u"数据库服务器 %1 正在关闭（或正在启动），现在不让登录。请等服务器重新运行后再试。"_s.arg(server);
}

ServerConnection::Answer ServerConnection::ask(const DatabaseUrl& url, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    const int fd = connectTo(url, timeoutMs);
    if (fd < 0)
        return Answer::Nobody;
    const auto left = [&] { return std::max(0, int(timeoutMs - timer.elapsed())); };
    const QByteArray hello = startupMessage(url);
    qsizetype sent = 0;
    while (sent < hello.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, left()) != 1) {
            close(fd);
            return Answer::Silent;
        }
        const ssize_t n = ::send(fd, hello.constData() + sent, size_t(hello.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) {
            close(fd);
            return Answer::Nobody;
        }
        sent += n;
    }
    // An error message is short; its first few hundred bytes hold the code.
    QByteArray reply;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, left()) != 1)
            break;
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        reply.append(buffer, n);
        if (reply.at(0) != 'E' || !errorCode(reply).isEmpty() || reply.size() >= 4096)
            break;
    }
    close(fd);
    if (reply.isEmpty())
        return timer.elapsed() >= timeoutMs ? Answer::Silent : Answer::Nobody;
    // 57P01 to 57P03: shutting down, or not yet able to take a login.
    return errorCode(reply).startsWith(u"57P"_s) ? Answer::ShuttingDown : Answer::Speaks;
}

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
    const int fd = connectTo(url, timeoutMs);
    if (fd < 0)
        return false;
    close(fd);
    return true;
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
            QStringList limits;
            if (urlConnectTimeout(url) == 0)
                limits.append(u"connect_timeout=%1"_s.arg(DefaultConnectTimeoutSeconds));
            // Over TCP a dead network is found by the keepalives, and data
            // the server's machine does not take for as long as a statement
            // may wait ends the connection.
            limits.append(u"keepalives=1;keepalives_idle=10;keepalives_interval=5;keepalives_count=3"_s);
            limits.append(u"tcp_user_timeout=%1"_s.arg(NoAnswerSeconds * 1000));
            const QString own = limits.join(u';');
            db.setConnectOptions(db.connectOptions().isEmpty() ? own : db.connectOptions() + u';' + own);
            if (!db.open()) {
                // Said by the real cause, which the driver's text (in the
                // server's language, or libpq's) does not reliably tell.
                const QString detail = driverText(db.lastError());
                switch (ask(url, connectTimeoutMs(url))) {
                case Answer::Nobody:
                    message = unreachableText(url.describe());
                    break;
                case Answer::Silent:
                    message = noAnswerText(url.describe(), connectTimeoutMs(url) / 1000);
                    break;
                case Answer::ShuttingDown:
                    message = shuttingDownText(url.describe()) + u"（"_s + detail + u"）"_s;
                    break;
                case Answer::Speaks:
                    message = refusedText(url.describe(), detail);
                    break;
                }
            } else if (const QString encoding = serverEncoding(db); encoding != u"UTF8"_s) {
                // LATIN1 cannot keep Chinese at all; SQL_ASCII keeps bytes
                // unchecked, so searches and lengths go by bytes.
                message = encodingText(url.describe(), encoding);
                db.close();
            } else {
                QString error = PostgresSchema::prepare(db);
                // Another seat's write lock is waited for as long as a file's
                // (10 s), then the step fails with a message instead of
                // holding the window without end.
                // A statement the server cannot finish in time, or a
                // transaction a seat left open, ends on the server's side.
                // One statement sets them all: each round trip adds to every
                // program's start.
                QSqlQuery q(db);
                if (error.isEmpty() &&
                    !q.exec(
                        u"SELECT set_config('lock_timeout', '%1', false), "
                        "set_config('statement_timeout', '%2', false), "
                        "set_config('idle_in_transaction_session_timeout', '%3', false)"_s.arg(LockTimeoutMs)
                            .arg(StatementTimeoutSeconds * 1000)
                            .arg(IdleInTransactionSeconds * 1000)))
                    error = sqlErrorText(q.lastError());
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
