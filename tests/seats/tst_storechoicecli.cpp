/*
 * Runs vardeck-cli as a child process against a data folder in a fresh temporary directory,
 * choosing a server by --database, by VARDECK_DATABASE or by the stored setting, and checks the
 * exit status, stderr and stdout. init points XDG_CONFIG_HOME both in the child's environment and
 * in this process at the temporary directory, so the setting written here through PlatformServices
 * lands there and not in the user's real configuration. On status 0 the test only checks that the
 * files store was made; otherwise it checks that stderr holds the expected fragment, that no
 * password is echoed, and that neither BizData.dbf nor the backup folder was created.
 */
#include "platform/PlatformServices.h"
#include "settings/Registry.h"
#include "settings/StoreChoice.h"
#include "store/ServerConnection.h"
#include "tests/CliRunner.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// vardeck-cli's choice between the data folder's files and a server: a
// server chosen by --database, VARDECK_DATABASE or the "database" setting is
// never quietly replaced by the files (one that is not there is named, and
// nothing else is said), and a bad URL is named, not stored over.
class TestStoreChoiceCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void chosenStore_data();
    void chosenStore();

private:
    // Must equal the describe() form of the socket URL used in the data rows, with the
    // percent-encoded folder written plainly; both change together.
    static QString unreachable()
    {
        return ServerConnection::unreachableText(u"clerk@/nonexistent/vardeck-socket:5432/vardeck"_s);
    }
    QString data() const { return m_dir->filePath(u"Data"_s); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcessEnvironment m_env;
};

void TestStoreChoiceCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Starts from the real environment but removes VARDECK_DATABASE, so a value in the shell
    // running the tests cannot choose the store.
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(u"XDG_CONFIG_HOME"_s, m_dir->filePath(u"config"_s));
    m_env.remove(u"VARDECK_DATABASE"_s);
    // Set in this process too, for the settings store created in chosenStore.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(u"config"_s)));
}

void TestStoreChoiceCli::chosenStore_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");

    // A socket folder where no server listens: the server is not there, at once.
    const QString server = u"postgresql://clerk@%2Fnonexistent%2Fvardeck-socket:5432/vardeck"_s;
    const QString notYet = unreachable();
    QTest::newRow("nothing chosen: the files")
        << QStringList() << QString() << QString() << u"enterprises"_s << 0 << QString();
    // Blanks in the variable count as no choice: status 0 and the files are used.
    QTest::newRow("blank environment: the files")
        << QStringList() << u"  "_s << QString() << u"enterprises"_s << 0 << QString();
    QTest::newRow("option") << QStringList{u"--database"_s, server} << QString() << QString()
                            << u"enterprises"_s << 1 << notYet;
    QTest::newRow("option with =") << QStringList{u"--database="_s + server} << QString() << QString()
                                   << u"enterprises"_s << 1 << notYet;
    QTest::newRow("environment") << QStringList() << server << QString() << u"enterprises"_s << 1 << notYet;
    QTest::newRow("setting") << QStringList() << QString() << server << u"enterprises"_s << 1 << notYet;
    QTest::newRow("the option wins over a bad environment")
        << QStringList{u"--database"_s, server} << u"mysql://x"_s << QString() << u"enterprises"_s << 1
        << notYet;
    // Bad URLs fail with status 1, and the message is matched on a fragment only.
    QTest::newRow("bad URL in the option") << QStringList{u"--database"_s, u"/srv/db"_s} << QString()
                                           << QString() << u"enterprises"_s << 1 << u"postgresql://"_s;
    QTest::newRow("bad URL in the setting")
        << QStringList() << QString() << u"postgresql://h:99999/db"_s << u"enterprises"_s << 1 << u"端口"_s;
    QTest::newRow("password in the URL") << QStringList{u"--database"_s, u"postgresql://clerk:s3cret@h/db"_s}
                                         << QString() << QString() << u"enterprises"_s << 1 << u".pgpass"_s;
    // An empty or missing value is a usage error with status 2; in the second case no command is
    // given, so --database stays the last argument.
    QTest::newRow("empty option") << QStringList{u"--database"_s, u""_s} << QString() << QString()
                                  << u"enterprises"_s << 2 << u"usage: vardeck-cli"_s;
    QTest::newRow("option without value") << QStringList{u"--database"_s} << QString() << QString()
                                          << QString() << 2 << u"usage: vardeck-cli"_s;
    // Backup copies the option's server, which is not there yet.
    QTest::newRow("backup of the option's server")
        << QStringList{u"--database"_s, server} << QString() << QString() << u"backup"_s << 1
        << u"以前的备份都没有动："_s + notYet;
    QTest::newRow("backup with a URL that names no server")
        << QStringList{u"--database"_s, u"/srv/db"_s} << QString() << QString() << u"backup"_s << 1
        << u"postgresql://"_s;
    // @DATA is replaced by the data folder before running, and because --data is then present no
    // second one is prepended.
    QTest::newRow("option before --data") << QStringList{u"--database"_s, server, u"--data"_s, u"@DATA"_s}
                                          << QString() << QString() << u"enterprises"_s << 1 << notYet;
}

void TestStoreChoiceCli::chosenStore()
{
    QFETCH(QStringList, options);
    QFETCH(QString, environment);
    QFETCH(QString, setting);
    QFETCH(QString, command);
    QFETCH(int, status);
    QFETCH(QString, said);

    // A null environment value leaves the variable unset, while an empty or blank value is set as
    // given.
    if (!environment.isNull())
        m_env.insert(u"VARDECK_DATABASE"_s, environment);
    if (!setting.isEmpty()) {
        const std::unique_ptr<SettingsStore> settings = PlatformServices::createSettingsStore();
        QVERIFY(settings->setString(SettingsStore::Hive::LocalMachine, Registry::settingsKey(),
                                    StoreChoice::settingName(), setting));
    }
    options.replaceInStrings(u"@DATA"_s, data());
    QStringList args = options;
    // Puts --data first unless the row names it itself.
    if (!options.contains(u"--data"_s))
        args = QStringList{u"--data"_s, data()} + args;
    if (!command.isEmpty())
        args << command;
    // The backup target lies inside the temporary directory so that the refusal check can see
    // whether it was made.
    if (command == u"backup"_s)
        args << m_dir->filePath(u"Backup"_s);

    const CliResult r = runCli(QString(), args, m_env);
    QCOMPARE(r.status, status);
    if (status == 0) {
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QVERIFY(QFileInfo::exists(data() + u"/Enterprise.dbf"_s));
        return;
    }
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // The store's message is all that is said.
    if (said == unreachable())
        QCOMPARE(r.err, said + u'\n');
    // Covers the row with a password in the URL: it must not be echoed.
    QVERIFY(!r.err.contains(u"s3cret"_s));
    QCOMPARE(r.out, QString());
    // Refused before anything was made in the data folder.
    QVERIFY(!QFileInfo::exists(data() + u"/BizData.dbf"_s));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(u"Backup"_s)));
}

QTEST_GUILESS_MAIN(TestStoreChoiceCli)
#include "tst_storechoicecli.moc"
