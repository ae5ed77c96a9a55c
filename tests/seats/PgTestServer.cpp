/*
 * Runs a throwaway PostgreSQL cluster for tests in a temporary folder, reachable only through a
 * Unix socket, and optionally PgBouncer in front of it. start() runs initdb once and then
 * startCluster(); halt() stops the server but keeps the cluster, so a later start() only restarts
 * it; stop(), also run by the destructor, stops the pooler and the server and deletes the folder.
 * Every program goes through runProgram(), under runuser when the test runs as root, and a failure
 * leaves its text in m_error. createDatabase() and startPooler() need a running server.
 */
#include "tests/seats/PgTestServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// PostgreSQL's server programs refuse to run as root, so root needs another account: the first of
// postgres or nobody that the system knows. The result is empty when neither exists, which start()
// reports.
QString systemUserForRoot()
{
    for (const char* name : {"postgres", "nobody"}) {
        if (getpwnam(name))
            return QString::fromLatin1(name);
    }
    return {};
}

// False when the user is unknown or chown fails; the owner's group becomes the user's own group.
bool giveTo(const QString& path, const QString& user)
{
    const passwd* pw = getpwnam(user.toLocal8Bit().constData());
    return pw && chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) == 0;
}

} // namespace

PgTestServer::PgTestServer() = default;

PgTestServer::~PgTestServer()
{
    stop();
}

// VARDECK_PG_BIN overrides the folder; an empty value counts as unset.
QString PgTestServer::binaryFolder()
{
    const QString env = qEnvironmentVariable("VARDECK_PG_BIN");
    return env.isEmpty() ? u"/usr/lib/postgresql/15/bin"_s : env;
}

// Empty only when initdb, pg_ctl and postgres are all executable; the first one missing ends the
// check.
QString PgTestServer::missingReason()
{
    for (const QString& tool : {u"initdb"_s, u"pg_ctl"_s, u"postgres"_s}) {
        const QFileInfo f(binaryFolder() + u'/' + tool);
        if (!f.isExecutable())
            return u"PostgreSQL 15 server programs not found in %1 (install postgresql-15)"_s.arg(
                binaryFolder());
    }
    return {};
}

// Empty before start() and after stop(), when no cluster folder exists.
QString PgTestServer::socketFolder() const
{
    return m_dir ? m_dir->path() + u"/socket"_s : QString();
}

namespace {

// The folder is percent-encoded so a path sits in the host part, e.g. /tmp/vardeck-pg-abc/socket
// becomes %2Ftmp%2Fvardeck-pg-abc%2Fsocket.
QString socketUrl(const QString& user, const QString& folder, int port, const QString& database)
{
    return u"postgresql://%1@%2:%3/%4"_s.arg(user, QString::fromLatin1(QUrl::toPercentEncoding(folder)),
                                             QString::number(port), database);
}

} // namespace

QString PgTestServer::url(const QString& database) const
{
    return socketUrl(user(), socketFolder(), m_port, database);
}

// The pooler listens on the server's port number; the two sockets differ only by folder.
QString PgTestServer::poolerUrl(const QString& database) const
{
    return socketUrl(user(), poolerFolder(), m_port, database);
}

// pg_ctl writes this file; start failures append it to m_error.
QString PgTestServer::log() const
{
    QFile f(m_dir ? m_dir->path() + u"/server.log"_s : QString());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool PgTestServer::runTool(const QString& tool, const QStringList& args, int timeoutMs)
{
    return runProgram(binaryFolder() + u'/' + tool, args, timeoutMs);
}

// Needs m_dir, which start() creates before any program runs. Merged channels put stdout and
// stderr together in the error text.
bool PgTestServer::runProgram(const QString& program, const QStringList& args, int timeoutMs)
{
    const QString tool = QFileInfo(program).fileName();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The cluster's files are the server user's; it starts in its own folder.
    p.setWorkingDirectory(m_dir->path());
    if (m_runAs.isEmpty())
        p.start(program, args);
    else
        p.start(u"runuser"_s, QStringList{u"-u"_s, m_runAs, u"--"_s, program} + args);
    // On timeout the process is killed and then waited for, so its remaining output can still be
    // read into m_error.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        m_error = tool + u" did not finish: "_s + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    // A crash and a nonzero exit code both count as failure.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = tool + u" failed: "_s + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

// Does nothing while running. Once the folder exists, a halted cluster is only restarted, keeping
// its databases.
bool PgTestServer::start()
{
    if (m_running)
        return true;
    if (m_dir)
        return startCluster(); // halted: the cluster is there
    m_error = missingReason();
    if (!m_error.isEmpty())
        return false;
    // QTemporaryDir replaces the XXXXXX with random characters, so parallel runs get separate
    // clusters.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/vardeck-pg-XXXXXX"_s);
    if (!m_dir->isValid()) {
        m_error = u"no temporary folder: "_s + m_dir->errorString();
        return false;
    }
    const QString root = m_dir->path();
    if (!QDir(root).mkdir(u"socket"_s)) {
        m_error = u"cannot create "_s + socketFolder();
        return false;
    }
    if (geteuid() == 0) {
        m_runAs = systemUserForRoot();
        if (m_runAs.isEmpty()) {
            m_error = u"running as root and no postgres or nobody user to run the server as"_s;
            return false;
        }
        // The server user must reach the folder and write in it; the
        // temporary folder's parent (/tmp) is open to all.
        if (!giveTo(root, m_runAs) || !giveTo(socketFolder(), m_runAs)) {
            m_error = u"cannot give %1 to %2"_s.arg(root, m_runAs);
            return false;
        }
    }
    // The user() name becomes the superuser; trust lets local connections in without a password;
    // --no-sync skips flushing the new files to disk.
    const QString data = root + u"/data"_s;
    // The C locale: texts compare by code point and only ASCII letters fold
    // case, as in the embedded store.
    if (!runTool(u"initdb"_s,
                 {u"-D"_s, data, u"-U"_s, user(), u"-A"_s, u"trust"_s, u"-E"_s, u"UTF8"_s, u"--locale=C"_s,
                  u"--no-sync"_s},
                 120000))
        return false;
    return startCluster();
}

// pg_ctl -w waits up to 60 s for the server to take connections; the 90 s process limit leaves
// pg_ctl room to report a timeout itself.
bool PgTestServer::startCluster()
{
    const QString root = m_dir->path();
    const QString data = root + u"/data"_s;
    // Unix socket only: no port is taken on the machine, so tests running
    // at once cannot collide.
    QString options = u"-k %1 -p %2 -c listen_addresses=''"_s.arg(socketFolder()).arg(m_port);
    // Without fsync writes are faster but are lost if the machine crashes; m_durable keeps them.
    if (!m_durable)
        options += u" -c fsync=off"_s;
    if (!runTool(u"pg_ctl"_s,
                 {u"-D"_s, data, u"-l"_s, root + u"/server.log"_s, u"-o"_s, options, u"-w"_s, u"-t"_s,
                  u"60"_s, u"start"_s},
                 90000)) {
        m_error += log();
        return false;
    }
    m_running = true;
    return true;
}

// Fast mode ends open sessions and rolls back their transactions. If pg_ctl fails, m_running stays
// true.
bool PgTestServer::halt()
{
    if (!m_running)
        return true;
    if (!runTool(u"pg_ctl"_s, {u"-D"_s, m_dir->path() + u"/data"_s, u"-m"_s, u"fast"_s, u"-w"_s, u"stop"_s},
                 60000))
        return false;
    m_running = false;
    return true;
}

// Smart mode waits for clients to disconnect; -W returns without waiting, so the server may still
// be running and m_running stays true.
bool PgTestServer::beginShutdown()
{
    if (!m_running)
        return true;
    return runTool(u"pg_ctl"_s,
                   {u"-D"_s, m_dir->path() + u"/data"_s, u"-m"_s, u"smart"_s, u"-W"_s, u"stop"_s}, 60000);
}

// The first line of postmaster.pid holds the server's process id; 0 when not running or the file
// cannot be read.
qint64 PgTestServer::postmasterPid() const
{
    if (!m_running)
        return 0;
    QFile f(m_dir->path() + u"/data/postmaster.pid"_s);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readLine().trimmed().toLongLong();
}

// The pooler goes first because it holds connections to the server. A failing pg_ctl is ignored
// and m_running is cleared anyway.
void PgTestServer::stop()
{
    stopPooler();
    if (m_running) {
        runTool(u"pg_ctl"_s, {u"-D"_s, m_dir->path() + u"/data"_s, u"-m"_s, u"fast"_s, u"-w"_s, u"stop"_s},
                60000);
        m_running = false;
    }
    m_dir.reset(); // removes the cluster and the socket folder
}

// A temporary named connection to the postgres maintenance database; the inner block drops the
// handle before removeDatabase, which otherwise warns that the connection is still in use.
// Doubling quotes keeps the name one identifier: a"b becomes "a""b".
bool PgTestServer::createDatabase(const QString& name)
{
    if (!m_running) {
        m_error = u"the server is not running"_s;
        return false;
    }
    bool done = false;
    const QString connection = u"pgtestserver-admin"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
        db.setHostName(socketFolder());
        db.setPort(m_port);
        db.setUserName(user());
        db.setDatabaseName(u"postgres"_s);
        if (!db.open()) {
            m_error = u"cannot connect to the test server: "_s + db.lastError().text();
        } else {
            QSqlQuery q(db);
            done = q.exec(u"CREATE DATABASE \"%1\""_s.arg(QString(name).replace(u'"', u"\"\""_s)));
            if (!done)
                m_error = q.lastError().text();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return done;
}

// VARDECK_PGBOUNCER overrides the path; an empty value counts as unset.
QString PgTestServer::poolerProgram()
{
    const QString env = qEnvironmentVariable("VARDECK_PGBOUNCER");
    return env.isEmpty() ? u"/usr/sbin/pgbouncer"_s : env;
}

QString PgTestServer::poolerMissingReason()
{
    return QFileInfo(poolerProgram()).isExecutable()
               ? QString()
               : u"PgBouncer not found at %1 (install pgbouncer)"_s.arg(poolerProgram());
}

QString PgTestServer::poolerFolder() const
{
    return m_dir ? m_dir->path() + u"/pooler"_s : QString();
}

QString PgTestServer::poolerLog() const
{
    QFile f(poolerFolder() + u"/pgbouncer.log"_s);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Does nothing once a pooler pid is known. Requires the server to be running and the pgbouncer
// program to be executable.
bool PgTestServer::startPooler()
{
    if (m_poolerPid != 0)
        return true;
    m_error = poolerMissingReason();
    if (!m_error.isEmpty())
        return false;
    if (!m_running) {
        m_error = u"the server is not running"_s;
        return false;
    }
    const QString folder = poolerFolder();
    if (!QDir().mkpath(folder) || (!m_runAs.isEmpty() && !giveTo(folder, m_runAs))) {
        m_error = u"cannot create "_s + folder;
        return false;
    }
    const auto write = [this](const QString& path, const QString& text) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0 && f.flush())
            return true;
        m_error = u"cannot write %1: %2"_s.arg(path, f.errorString());
        return false;
    };
    // Every database of the server under its own name; the seats' sessions
    // are handed on whole (notifications need that) and reset on return.
    const QString users = folder + u"/users.txt"_s;
    const QString config = folder + u"/pgbouncer.ini"_s;
    const QString pidFile = folder + u"/pgbouncer.pid"_s;
    // A stale pid file would let the wait loop below read an old process id.
    QFile::remove(pidFile);
    if (!write(users, u"\"%1\" \"\"\n"_s.arg(user())) || !write(config, u"[databases]\n"
                                                                        "* = host=%1 port=%2\n"
                                                                        "[pgbouncer]\n"
                                                                        "listen_addr =\n"
                                                                        "unix_socket_dir = %3\n"
                                                                        "listen_port = %2\n"
                                                                        "auth_type = trust\n"
                                                                        "auth_file = %4\n"
                                                                        "pool_mode = session\n"
                                                                        "server_reset_query = DISCARD ALL\n"
                                                                        "max_client_conn = 200\n"
                                                                        "default_pool_size = 20\n"
                                                                        "logfile = %3/pgbouncer.log\n"
                                                                        "pidfile = %5\n"_s.arg(socketFolder())
                                                                            .arg(m_port)
                                                                            .arg(folder, users, pidFile)))
        return false;
    // -d makes pgbouncer go to the background, so this call returns before it takes connections.
    if (!runProgram(poolerProgram(), {u"-d"_s, config}, 30000)) {
        m_error += poolerLog();
        return false;
    }
    // It returns once it has gone to the background; it takes connections
    // once its socket is there.
    const QString socket = folder + u"/.s.PGSQL.%1"_s.arg(m_port);
    const QDeadlineTimer deadline(30000);
    // Polls every 20 ms for up to 30 s until both the socket and the pid exist. On timeout
    // stopPooler() ends a pooler whose pid was read.
    while (!QFileInfo::exists(socket) || m_poolerPid == 0) {
        QFile f(pidFile);
        if (f.open(QIODevice::ReadOnly))
            m_poolerPid = f.readLine().trimmed().toLongLong();
        if (deadline.hasExpired()) {
            m_error = u"the pooler did not start: "_s + poolerLog();
            stopPooler();
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

// The pid is cleared before signalling, so a failed kill is not retried. kill(pid, 0) failing with
// ESRCH means the process is gone; the wait gives up after 10 s.
void PgTestServer::stopPooler()
{
    if (m_poolerPid == 0)
        return;
    const pid_t pid = pid_t(m_poolerPid);
    m_poolerPid = 0;
    if (::kill(pid, SIGTERM) != 0)
        return;
    // Not this process's child: it went to the background. Gone once the
    // process is.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && !(::kill(pid, 0) != 0 && errno == ESRCH))
        QThread::msleep(10);
}
