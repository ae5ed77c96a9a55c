/*
 * Backs the TestBackend functions. In the server run, one PostgreSQL test server is started lazily
 * and shared by the whole process, and each freshStore() creates a new numbered database on it,
 * keeps its URL and exports that URL through VARDECK_DATABASE. In the files run, freshStore()
 * clears both the variable and the URL. location() and url() read whatever URL the last
 * freshStore() left.
 */
#include "tests/seats/TestBackend.h"

#include "tests/seats/PgTestServer.h"

#include <QAtomicInt>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

PgTestServer* server(QString* error)
{
    // Started on first use, stopped when the test process ends.
    static std::unique_ptr<PgTestServer> instance;
    static QString startError;
    // A failed start, or a reason the server programs are missing, is kept in startError. Later
    // calls then return that same reason at once instead of trying again.
    if (!instance && startError.isEmpty()) {
        startError = PgTestServer::missingReason();
        if (startError.isEmpty()) {
            auto s = std::make_unique<PgTestServer>();
            if (s->start())
                instance = std::move(s);
            else
                startError = s->error();
        }
    }
    *error = startError;
    return instance.get();
}

QString& currentUrl()
{
    static QString url;
    return url;
}

} // namespace

namespace TestBackend {

bool onServer()
{
    return qEnvironmentVariable("VARDECK_TEST_BACKEND") == u"postgresql"_s;
}

QString name()
{
    return onServer() ? u"postgresql"_s : u"sqlite"_s;
}

QString freshStore()
{
    if (!onServer()) {
        qunsetenv("VARDECK_DATABASE");
        currentUrl().clear();
        return {};
    }
    QString error;
    PgTestServer* s = server(&error);
    if (!s)
        return u"the test server did not start: "_s + error;
    static QAtomicInt counter;
    // The counter gives store_0, store_1 and so on, so every fresh store in the process gets a
    // name not yet used on the shared server.
    const QString database = u"store_%1"_s.arg(counter.fetchAndAddRelaxed(1));
    if (!s->createDatabase(database))
        return s->error();
    currentUrl() = s->url(database);
    qputenv("VARDECK_DATABASE", currentUrl().toUtf8());
    return {};
}

StoreLocation location(const QString& file)
{
    return StoreLocation::choose(file, onServer() ? currentUrl() : QString());
}

QString url()
{
    return currentUrl();
}

} // namespace TestBackend
