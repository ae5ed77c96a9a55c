// The seats through a connection pooler in front of the server (PgBouncer in
// session mode, as the README sets it up): each vardeck-cli then takes a
// server process that is already running instead of starting one. The
// program must keep working exactly through it: the write lock and the
// duplicate refusal across seats, the lists told of another seat's commit,
// and the backup and restore (pg_dump and pg_restore through the pooler).
#include "common/DeclarationFields.h"
#include "declaration/InputCheck.h"
#include "declaration/MainForm.h"
#include "store/DBClass.h"
#include "store/DatabaseUrl.h"
#include "store/EDBClass.h"
#include "tests/CliRunner.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/seats/PgTestServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Generous: the change arrives within a second, but the machine may be busy.
constexpr int ArrivalMs = 10000;
constexpr int Seats = 8;

// A VIN whose check character (the ninth) holds, as the add's input check wants.
QString vin(int serial)
{
    QString v = u"LSVAB2180E%1"_s.arg(serial, 7, 10, QLatin1Char('0'));
    v[8] = InputCheck::vinCheckCharacter(v);
    return v;
}

QString declarationText(const QString& buyer, int serial)
{
    return u"kprq=20070430\nfpdm=111001071001\nfphm=%1\nghdw=%2\nsfzhm=110108197001011232\n"
           "fdjhm=E123456\ncjhm=%3\njshj=150000\ncpxh=SVW7182\n"_s.arg(serial, 8, 10, QLatin1Char('0'))
               .arg(buyer, vin(serial));
}

// The environment without a store chosen in it: each run names its own.
QProcessEnvironment withoutChosenStore()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"VARDECK_DATABASE"_s);
    return env;
}

DatabaseUrl parsed(const QString& url)
{
    QString error;
    const auto parsedUrl = DatabaseUrl::parse(url, &error);
    return parsedUrl ? *parsedUrl : DatabaseUrl();
}

} // namespace

class TestServerPooler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void seatsAddingAtOnceStoreEachDeclarationOnce();
    void aSeatsListHearsAnotherSeatsCommit();
    void backupAndRestoreGoThroughIt();

private:
    CliResult cli(const QString& url, const QStringList& args) const;
    QString writeDeclaration(const QString& name, const QString& buyer, int serial) const;
    QStringList listed(const QString& url) const;

    std::unique_ptr<PgTestServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_pooled; // the test's database through the pooler
    QString m_direct; // the same database, straight to the server
    int m_databases = 0;
};

void TestServerPooler::initTestCase()
{
    QVERIFY2(QFile::exists(cliProgram()), qPrintable(cliProgram()));
    if (!PgTestServer::poolerMissingReason().isEmpty())
        QSKIP(qPrintable(PgTestServer::poolerMissingReason()));
    VARDECK_START_TEST_SERVER(m_server);
    QVERIFY2(m_server->startPooler(), qPrintable(m_server->error()));
}

void TestServerPooler::cleanupTestCase()
{
    m_server.reset();
}

void TestServerPooler::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString name = u"pooled%1"_s.arg(++m_databases);
    QVERIFY2(m_server->createDatabase(name), qPrintable(m_server->error()));
    m_pooled = m_server->poolerUrl(name);
    m_direct = m_server->url(name);
    const CliResult dealer =
        cli(m_pooled, {u"add-enterprise"_s, u"南方汽车销售公司"_s, u"地址"_s, u"020"_s, u"440100123456789"_s,
                       u"144010000"_s, u"工行"_s, u"1"_s, u"5210"_s, u"159"_s});
    QVERIFY2(dealer.status == 0, qPrintable(dealer.err + m_server->poolerLog()));
    QCOMPARE(dealer.out, u"1\n"_s);
}

CliResult TestServerPooler::cli(const QString& url, const QStringList& args) const
{
    return runCli(m_dir->path(), QStringList{u"--database"_s, url} + args, withoutChosenStore());
}

QString TestServerPooler::writeDeclaration(const QString& name, const QString& buyer, int serial) const
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(declarationText(buyer, serial).toUtf8()) < 0)
        return {};
    return path;
}

QStringList TestServerPooler::listed(const QString& url) const
{
    return cli(url, {u"list"_s}).outLines();
}

// Eight seats at once, each adding a declaration of its own and then one that
// every seat adds: the shared one is stored once and refused to the other
// seven, as without the pooler.
void TestServerPooler::seatsAddingAtOnceStoreEachDeclarationOnce()
{
    const QString shared = writeDeclaration(u"shared.txt"_s, u"共同"_s, 900);
    std::vector<std::unique_ptr<QProcess>> seats;
    for (int seat = 0; seat < Seats; ++seat) {
        const QString own = writeDeclaration(u"own%1.txt"_s.arg(seat), u"买方%1"_s.arg(seat), seat);
        QVERIFY(!own.isEmpty() && !shared.isEmpty());
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(withoutChosenStore());
        // Two adds a seat, one after the other, in one shell line.
        p->start(u"/bin/sh"_s, {u"-c"_s,
                                u"\"$0\" --data \"$1\" --database \"$2\" add --enterprise 1 \"$3\" && "
                                "\"$0\" --data \"$1\" --database \"$2\" add --enterprise 1 \"$4\"; "
                                "echo \"status $?\""_s,
                                cliProgram(), m_dir->path(), m_pooled, own, shared});
        seats.push_back(std::move(p));
    }
    int sharedStored = 0, sharedRefused = 0;
    for (auto& p : seats) {
        if (!p->waitForFinished(120000)) {
            p->kill();
            p->waitForFinished();
        }
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        const QString err = QString::fromUtf8(p->readAllStandardError());
        if (out.endsWith(u"status 0\n"_s)) {
            ++sharedStored;
        } else {
            QVERIFY2(out.endsWith(u"status 1\n"_s), qPrintable(out + err));
            QVERIFY2(err.contains(u"此申报信息已经存在，不能重复增加！"_s), qPrintable(err));
            ++sharedRefused;
        }
    }
    QCOMPARE(sharedStored, 1);
    QCOMPARE(sharedRefused, Seats - 1);

    // Seen straight on the server: every seat's own declaration and the
    // shared one, each once.
    const QStringList rows = listed(m_direct);
    QCOMPARE(rows.size(), Seats + 1);
    QStringList vins;
    for (const QString& row : rows)
        vins.append(row.section(u'\t', 4));
    vins.removeDuplicates();
    QCOMPARE(vins.size(), Seats + 1);
}

// A window on the pooler hears a vardeck-cli's save through the pooler.
void TestServerPooler::aSeatsListHearsAnotherSeatsCommit()
{
    const DatabaseUrl url = parsed(m_pooled);
    DBClass business(url);
    EDBClass dealers(url);
    MockUserPrompt prompt;
    MockClock clock{QDate(2007, 5, 1)};
    MainForm form{1, business, dealers, prompt, clock};
    form.Open();
    QueryBox& box = form.records().queryBox();
    QCOMPARE(box.items().count(), 0);

    const QString file = writeDeclaration(u"other.txt"_s, u"张三"_s, 77);
    const CliResult added = cli(m_pooled, {u"add"_s, u"--enterprise"_s, u"1"_s, file});
    QVERIFY2(added.status == 0, qPrintable(added.err));
    QTRY_COMPARE_WITH_TIMEOUT(box.items().count(), 1, ArrivalMs);
    QCOMPARE(box.items().text(0), u"张三"_s);
}

// The daily backup and a restore run by a seat whose store is named through
// the pooler: pg_dump and pg_restore speak through it as the seats do.
void TestServerPooler::backupAndRestoreGoThroughIt()
{
    for (int serial = 10; serial < 13; ++serial) {
        const QString file = writeDeclaration(u"d%1.txt"_s.arg(serial), u"李四"_s, serial);
        const CliResult added = cli(m_pooled, {u"add"_s, u"--enterprise"_s, u"1"_s, file});
        QVERIFY2(added.status == 0, qPrintable(added.err));
    }
    const QString backups = m_dir->filePath(u"backups"_s);
    QVERIFY(QDir().mkpath(backups));
    const CliResult backup = cli(m_pooled, {u"backup"_s, backups});
    QVERIFY2(backup.status == 0, qPrintable(backup.err + m_server->poolerLog()));
    const QString copy = backup.out.trimmed();
    QVERIFY(QFileInfo(copy).isDir());

    const QString target = u"restored%1"_s.arg(m_databases);
    QVERIFY2(m_server->createDatabase(target), qPrintable(m_server->error()));
    const CliResult restore = cli(m_server->poolerUrl(target), {u"restore"_s, copy});
    QVERIFY2(restore.status == 0, qPrintable(restore.err + m_server->poolerLog()));
    QCOMPARE(listed(m_server->url(target)), listed(m_direct));
    QCOMPARE(listed(m_direct).size(), 3);
}

QTEST_GUILESS_MAIN(TestServerPooler)
#include "tst_serverpooler.moc"
