#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A PostgreSQL 15 server of the test's own: a fresh cluster in a temporary
// folder, reached only through a unix socket in that folder, trusted logins,
// stopped and removed with the object. The server refuses to run as root, so
// under root it runs as the postgres system user (or nobody).
class PgTestServer
{
public:
    PgTestServer();
    ~PgTestServer();
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;

    // Where initdb and pg_ctl are looked for: VARDECK_PG_BIN, else Debian's folder.
    static QString binaryFolder();
    // Empty when the server programs are present; otherwise why the tests skip.
    static QString missingReason();

    // A test's server does not wait for the disk on each commit. A durable
    // one does, as a dealer's server would: for figures beside the files',
    // which are synced on each commit. Set before start().
    void setDurable(bool durable) { m_durable = durable; }

    // initdb, start and wait until the server answers. False with error() set.
    // After halt(), starts the same cluster again on the same socket and port.
    bool start();
    void stop();
    // Stops the server (fast: open connections are cut), keeping its cluster
    // for start(). False with error() set.
    bool halt();
    // Begins a smart shutdown and returns at once: the server lets no one
    // in from then on, and stops once its last connection closes. False
    // with error() set.
    bool beginShutdown();
    // The server's main process (the postmaster); 0 when not running.
    qint64 postmasterPid() const;
    bool isRunning() const { return m_running; }
    QString error() const { return m_error; }

    // Creates an empty database owned by the test's login. False with error() set.
    bool createDatabase(const QString& name);

    QString socketFolder() const;
    int port() const { return m_port; }
    static QString user() { return QStringLiteral("vardeck"); }
    // postgresql://vardeck@<socket folder, percent-encoded>:<port>/<database>
    QString url(const QString& database) const;
    // The server's own log, for a failing test's message.
    QString log() const;

    // A connection pooler in front of the server, as a dealer's server may
    // run one (PgBouncer in session mode, resetting each session with
    // DISCARD ALL): a seat's new connection then takes a server process that
    // is already running. Its own unix socket; trusted logins.
    static QString poolerProgram();
    // Empty when PgBouncer is installed; otherwise why the pooler's users skip.
    static QString poolerMissingReason();
    // Starts the pooler (the server must be running). False with error() set.
    bool startPooler();
    // postgresql://vardeck@<pooler's socket folder>:<port>/<database>
    QString poolerUrl(const QString& database) const;
    QString poolerLog() const;

private:
    bool runTool(const QString& tool, const QStringList& args, int timeoutMs);
    bool runProgram(const QString& program, const QStringList& args, int timeoutMs);
    bool startCluster();
    void stopPooler();
    QString poolerFolder() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_runAs; // the system user the tools run as; empty when not root
    QString m_error;
    int m_port = 5432;
    bool m_running = false;
    bool m_durable = false;
    qint64 m_poolerPid = 0;
};

// Starts a test class's private server into server (a
// std::unique_ptr<PgTestServer>), or skips the class on a machine without the
// server programs. A macro, since QSKIP and QVERIFY2 return from the test
// function that uses them.
#define VARDECK_START_TEST_SERVER(server)                                                                    \
    do {                                                                                                     \
        if (!PgTestServer::missingReason().isEmpty())                                                        \
            QSKIP(qPrintable(PgTestServer::missingReason()));                                                \
        server = std::make_unique<PgTestServer>();                                                           \
        QVERIFY2(server->start(), qPrintable(server->error()));                                              \
    } while (false)
