#include "platform/IniSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <thread>

#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;
using Hive = SettingsStore::Hive;

namespace {

const QString kNorvik = u"SOFTWARE\\Norvik"_s;

// A fixed data source list, so the redirection is seen apart from unixODBC.
class FixedDataSources : public OdbcDataSources
{
public:
    explicit FixedDataSources(QList<DataSource> list) : m_list(std::move(list)) {}
    QList<DataSource> userDataSources() const override { return m_list; }

private:
    QList<DataSource> m_list;
};

} // namespace

class TestIniSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
    void persistsInOneFilePerHive();
    void missingReadsEmpty();
    void hivesAreSeparate();
    void keyAndNameIgnoreCase();
    void fileValues_data();
    void fileValues();
    void deleteValue();
    void createAndDeleteKey();
    void odbcKeyAnswersFromDataSources();
    void unwritableFolderFailsQuietly();
    void aWriteCutShortKeepsTheOldFile();
    void concurrentWritersLoseNothing();
    void machineWide_data();
    void machineWide();
    void machineWideIsOnlyRead();
    void systemFolders_data();
    void systemFolders();

private:
    QString hiveFile(Hive hive) const;
    void writeHiveFile(Hive hive, const QByteArray& content) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestIniSettingsStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestIniSettingsStore::hiveFile(Hive hive) const
{
    return m_dir->filePath(hive == Hive::LocalMachine ? u"HKEY_LOCAL_MACHINE.ini"_s
                                                      : u"HKEY_CURRENT_USER.ini"_s);
}

void TestIniSettingsStore::writeHiveFile(Hive hive, const QByteArray& content) const
{
    QFile file(hiveFile(hive));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestIniSettingsStore::roundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << kNorvik << u"dataSource"_s << u"jdcxs_invoice21"_s;
    QTest::newRow("chinese") << kNorvik << u"企业"_s << u"深圳市某某汽车销售有限公司"_s;
    QTest::newRow("empty text") << kNorvik << u"info"_s << QString();
    QTest::newRow("ini syntax in text") << kNorvik << u"x"_s << u"a=b;c#d [e] 100%"_s;
    QTest::newRow("ini syntax in name") << kNorvik << u"[a]=b;#%"_s << u"v"_s;
    QTest::newRow("spaces at the ends") << kNorvik << u" name "_s << u"  two  "_s;
    QTest::newRow("full-width space at the end") << kNorvik << u"n"_s << u"\u3000文\u3000"_s;
    QTest::newRow("line breaks and tabs") << kNorvik << u"n"_s << u"a\nb\r\nc\td"_s;
    QTest::newRow("escape-like text") << kNorvik << u"n"_s << u"%41%%"_s;
    QTest::newRow("deep key") << u"SOFTWARE\\Norvik\\Sub\\Deeper"_s << u"n"_s << u"v"_s;
    QTest::newRow("key with brackets") << u"SOFTWARE\\[odd]=key"_s << u"n"_s << u"v"_s;
    QTest::newRow("default value") << kNorvik << QString() << u"default"_s;
}

void TestIniSettingsStore::roundTrip()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, text);

    IniSettingsStore store(m_dir->path(), nullptr);
    QVERIFY(store.setString(Hive::LocalMachine, key, name, u"first"_s));
    QVERIFY(store.setString(Hive::LocalMachine, key, name, text));
    QVERIFY(store.setString(Hive::LocalMachine, key, u"neighbour"_s, u"n"_s));

    // A second instance reads only what reached the file.
    IniSettingsStore other(m_dir->path(), nullptr);
    QCOMPARE(other.getString(Hive::LocalMachine, key, name), text);
    QCOMPARE(other.getString(Hive::LocalMachine, key, u"neighbour"_s), u"n"_s);
}

void TestIniSettingsStore::persistsInOneFilePerHive()
{
    IniSettingsStore store(m_dir->path(), nullptr);
    QCOMPARE(store.fileName(Hive::LocalMachine), hiveFile(Hive::LocalMachine));
    QVERIFY(store.setString(Hive::LocalMachine, kNorvik, u"dataSource"_s, u"jdcxs_invoice21"_s));
    QVERIFY(QFile::exists(hiveFile(Hive::LocalMachine)));
    QVERIFY(!QFile::exists(hiveFile(Hive::CurrentUser)));

    QFile file(hiveFile(Hive::LocalMachine));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY2(content.contains("[SOFTWARE\\Norvik]\ndataSource=sz:jdcxs_invoice21\n"), content.constData());
}

void TestIniSettingsStore::missingReadsEmpty()
{
    IniSettingsStore store(m_dir->path(), nullptr);
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"info"_s), QString()); // no file yet

    QVERIFY(store.setString(Hive::LocalMachine, kNorvik, u"info"_s, u"1"_s));
    QCOMPARE(store.getString(Hive::LocalMachine, u"SOFTWARE\\Other"_s, u"info"_s), QString());
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"dataSource"_s), QString());
    // A parent key holds no values of its child.
    QCOMPARE(store.getString(Hive::LocalMachine, u"SOFTWARE"_s, u"info"_s), QString());

    IniSettingsStore nowhere(QString(), nullptr);
    QCOMPARE(nowhere.getString(Hive::LocalMachine, kNorvik, u"info"_s), QString());
    QVERIFY(!nowhere.setString(Hive::LocalMachine, kNorvik, u"info"_s, u"1"_s));
}

void TestIniSettingsStore::hivesAreSeparate()
{
    IniSettingsStore store(m_dir->path(), nullptr);
    QVERIFY(store.setString(Hive::LocalMachine, kNorvik, u"v"_s, u"machine"_s));
    QVERIFY(store.setString(Hive::CurrentUser, kNorvik, u"v"_s, u"user"_s));
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"v"_s), u"machine"_s);
    QCOMPARE(store.getString(Hive::CurrentUser, kNorvik, u"v"_s), u"user"_s);

    QVERIFY(store.deleteValue(Hive::CurrentUser, kNorvik, u"v"_s));
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"v"_s), u"machine"_s);

    const auto unknown = static_cast<Hive>(0x80000003u); // HKEY_USERS
    QVERIFY(!store.setString(unknown, kNorvik, u"v"_s, u"x"_s));
    QCOMPARE(store.getString(unknown, kNorvik, u"v"_s), QString());
    QVERIFY(store.fileName(unknown).isEmpty());
}

void TestIniSettingsStore::keyAndNameIgnoreCase()
{
    IniSettingsStore store(m_dir->path(), nullptr);
    QVERIFY(store.setString(Hive::LocalMachine, kNorvik, u"dataSource"_s, u"a"_s));
    QCOMPARE(store.getString(Hive::LocalMachine, u"software\\NORVIK"_s, u"DATASOURCE"_s), u"a"_s);

    // A write in another spelling changes the same value, keeping the first spelling.
    QVERIFY(store.setString(Hive::LocalMachine, u"Software\\norvik"_s, u"datasource"_s, u"b"_s));
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"dataSource"_s), u"b"_s);
    QFile file(hiveFile(Hive::LocalMachine));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QCOMPARE(content.count("[SOFTWARE\\Norvik]"), 1);
    QCOMPARE(content.count("=sz:"), 1);
    QVERIFY(content.contains("dataSource=sz:b"));
}

void TestIniSettingsStore::fileValues_data()
{
    // The file as another program or a person left it; types other than sz
    // read empty, and a trailing NUL makes no difference.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("string") << QByteArray("v=sz:abc") << u"abc"_s;
    QTest::newRow("string with terminating nul") << QByteArray("v=sz:abc%00") << u"abc"_s;
    QTest::newRow("text after a nul is cut") << QByteArray("v=sz:abc%00def") << u"abc"_s;
    QTest::newRow("empty string") << QByteArray("v=sz:") << QString();
    QTest::newRow("utf-8 text") << QByteArray("v=sz:\xE4\xB8\xAD\xE6\x96\x87") << u"中文"_s;
    QTest::newRow("expandable string") << QByteArray("v=expand_sz:%SystemRoot%") << QString();
    QTest::newRow("number") << QByteArray("v=dword:00000001") << QString();
    QTest::newRow("binary") << QByteArray("v=hex:31,00") << QString();
    QTest::newRow("untyped") << QByteArray("v=1") << QString();
    QTest::newRow("type in other case") << QByteArray("v=SZ:abc") << QString();
    QTest::newRow("name in other case") << QByteArray("V=sz:abc") << u"abc"_s;
    QTest::newRow("windows line end") << QByteArray("v=sz:abc\r") << u"abc"_s;
    QTest::newRow("line outside a section") << QByteArray("[]\n[Other]\nv=sz:x") << QString();
}

void TestIniSettingsStore::fileValues()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);

    writeHiveFile(Hive::LocalMachine, "; comment\n[SOFTWARE\\Norvik]\n" + line + "\n");
    IniSettingsStore store(m_dir->path(), nullptr);
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"v"_s), expected);

    // Writing another value keeps this one as it was.
    QVERIFY(store.setString(Hive::LocalMachine, kNorvik, u"w"_s, u"new"_s));
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"v"_s), expected);
}

void TestIniSettingsStore::deleteValue()
{
    IniSettingsStore store(m_dir->path(), nullptr);
    QVERIFY(store.setString(Hive::LocalMachine, kNorvik, u"dataSource"_s, u"a"_s));
    QVERIFY(store.setString(Hive::LocalMachine, kNorvik, u"info"_s, u"1"_s));

    QVERIFY(store.deleteValue(Hive::LocalMachine, u"software\\norvik"_s, u"DataSource"_s));
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"dataSource"_s), QString());
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"info"_s), u"1"_s);

    QVERIFY(!store.deleteValue(Hive::LocalMachine, kNorvik, u"dataSource"_s));
    QVERIFY(!store.deleteValue(Hive::LocalMachine, u"SOFTWARE\\Missing"_s, u"info"_s));
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"info"_s), u"1"_s);
}

void TestIniSettingsStore::createAndDeleteKey()
{
    IniSettingsStore store(m_dir->path(), nullptr);
    const QString child = kNorvik + u"\\Child"_s;

    QVERIFY(store.createKey(Hive::CurrentUser, child));
    QVERIFY(store.createKey(Hive::CurrentUser, child)); // already there: no change, no failure
    QFile file(hiveFile(Hive::CurrentUser));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count("[SOFTWARE\\Norvik\\Child]"), 1);
    file.close();

    QVERIFY(store.setString(Hive::CurrentUser, kNorvik, u"v"_s, u"parent"_s));
    QVERIFY(store.setString(Hive::CurrentUser, child, u"v"_s, u"child"_s));

    // A key with a subkey stays, as in the registry.
    QVERIFY(!store.deleteKey(Hive::CurrentUser, kNorvik));
    QCOMPARE(store.getString(Hive::CurrentUser, kNorvik, u"v"_s), u"parent"_s);

    QVERIFY(store.deleteKey(Hive::CurrentUser, u"software\\norvik\\CHILD"_s));
    QCOMPARE(store.getString(Hive::CurrentUser, child, u"v"_s), QString());
    QVERIFY(store.deleteKey(Hive::CurrentUser, kNorvik));
    QCOMPARE(store.getString(Hive::CurrentUser, kNorvik, u"v"_s), QString());
    QVERIFY(!store.deleteKey(Hive::CurrentUser, kNorvik));

    // A key that only shares the start of its name is not a subkey.
    QVERIFY(store.createKey(Hive::CurrentUser, u"SOFTWARE\\NorvikOther"_s));
    QVERIFY(store.createKey(Hive::CurrentUser, kNorvik));
    QVERIFY(store.deleteKey(Hive::CurrentUser, kNorvik));
}

void TestIniSettingsStore::odbcKeyAnswersFromDataSources()
{
    const QString odbcKey = SettingsStore::odbcDataSourcesKey();
    QCOMPARE(odbcKey, u"Software\\ODBC\\ODBC.INI\\ODBC Data Sources"_s);
    // The file's own copy of the key must not be what answers.
    writeHiveFile(Hive::CurrentUser, "[Software\\ODBC\\ODBC.INI\\ODBC Data Sources]\nfromFile=sz:x\n");
    writeHiveFile(Hive::LocalMachine, "[Software\\ODBC\\ODBC.INI\\ODBC Data Sources]\nmachine=sz:m\n");

    IniSettingsStore store(m_dir->path(),
                           std::make_unique<FixedDataSources>(QList<OdbcDataSources::DataSource>{
                               {u"jdcxs_invoice21"_s, u"SQLite3"_s}, {u"nodriver"_s, QString()}}));
    QCOMPARE(store.getString(Hive::CurrentUser, odbcKey, u"jdcxs_invoice21"_s), u"SQLite3"_s);
    QCOMPARE(store.getString(Hive::CurrentUser, odbcKey.toUpper(), u"JDCXS_INVOICE21"_s), u"SQLite3"_s);
    QCOMPARE(store.getString(Hive::CurrentUser, odbcKey, u"nodriver"_s), QString());
    QCOMPARE(store.getString(Hive::CurrentUser, odbcKey, u"fromFile"_s), QString());
    QCOMPARE(store.getString(Hive::CurrentUser, odbcKey, u"jdcxs_invoice2"_s), QString());
    // Only the user hive is redirected.
    QCOMPARE(store.getString(Hive::LocalMachine, odbcKey, u"machine"_s), u"m"_s);
    QCOMPARE(store.getString(Hive::LocalMachine, odbcKey, u"jdcxs_invoice21"_s), QString());

    // The list belongs to the ODBC administrator, not to us.
    QVERIFY(!store.setString(Hive::CurrentUser, odbcKey, u"jdcxs_invoice30"_s, u"x"_s));
    QCOMPARE(store.getString(Hive::CurrentUser, odbcKey, u"jdcxs_invoice30"_s), QString());
    QVERIFY(!store.deleteValue(Hive::CurrentUser, odbcKey, u"jdcxs_invoice21"_s));
    QVERIFY(!store.deleteKey(Hive::CurrentUser, odbcKey));
    QCOMPARE(store.getString(Hive::CurrentUser, odbcKey, u"jdcxs_invoice21"_s), u"SQLite3"_s);

    IniSettingsStore withoutList(m_dir->path(), nullptr);
    QCOMPARE(withoutList.getString(Hive::CurrentUser, odbcKey, u"jdcxs_invoice21"_s), QString());
}

void TestIniSettingsStore::unwritableFolderFailsQuietly()
{
    // A plain file where the folder should be: nothing can be created under it,
    // even for root.
    const QString blocker = m_dir->filePath(u"blocked"_s);
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    IniSettingsStore store(blocker + u"/vardeck"_s, nullptr);
    QVERIFY(!store.setString(Hive::LocalMachine, kNorvik, u"info"_s, u"1"_s));
    QVERIFY(!store.lastError().isEmpty());
    QVERIFY(!store.createKey(Hive::LocalMachine, kNorvik));
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"info"_s), QString());

    // A folder in the place of the hive file: reads empty, writes fail.
    IniSettingsStore odd(m_dir->path(), nullptr);
    QVERIFY(QDir(m_dir->path()).mkdir(u"HKEY_LOCAL_MACHINE.ini"_s));
    QVERIFY(!odd.setString(Hive::LocalMachine, kNorvik, u"info"_s, u"1"_s));
    QCOMPARE(odd.getString(Hive::LocalMachine, kNorvik, u"info"_s), QString());
}

void TestIniSettingsStore::aWriteCutShortKeepsTheOldFile()
{
    IniSettingsStore store(m_dir->path(), nullptr);
    QVERIFY(store.setString(Hive::LocalMachine, kNorvik, u"dataSource"_s, u"jdcxs_invoice21"_s));
    QCOMPARE(store.lastError(), QString());
    QFile file(hiveFile(Hive::LocalMachine));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // The disk fills after 1,000 bytes of the new file.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old = {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool written = store.setString(Hive::LocalMachine, kNorvik, u"info"_s, QString(2000, u'1'));
    setrlimit(RLIMIT_FSIZE, &old);

    QVERIFY(!written);
    QVERIFY2(store.lastError().contains(hiveFile(Hive::LocalMachine)), qPrintable(store.lastError()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"dataSource"_s), u"jdcxs_invoice21"_s);
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"info"_s), QString());
}

void TestIniSettingsStore::concurrentWritersLoseNothing()
{
    // Two programs writing at once, each with its own store on the same files.
    constexpr int kCount = 40;
    auto writer = [this](const QString& prefix) {
        IniSettingsStore store(m_dir->path(), nullptr);
        for (int i = 0; i < kCount; ++i)
            store.setString(Hive::LocalMachine, kNorvik, prefix + QString::number(i), QString::number(i));
    };
    std::thread first(writer, u"a"_s);
    std::thread second(writer, u"b"_s);
    first.join();
    second.join();

    IniSettingsStore store(m_dir->path(), nullptr);
    for (int i = 0; i < kCount; ++i) {
        QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"a"_s + QString::number(i)),
                 QString::number(i));
        QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"b"_s + QString::number(i)),
                 QString::number(i));
    }
}

void TestIniSettingsStore::machineWide_data()
{
    // What the administrator's two system folders and the clerk's own file
    // hold for one value (null: nothing), and what the clerk reads and may write.
    QTest::addColumn<bool>("userHive");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("writable");

    const bool machine = false;
    const QString none;
    QTest::newRow("the machine's alone")
        << machine << u"database"_s << u"m"_s << none << none << u"m"_s << false;
    QTest::newRow("the clerk's alone")
        << machine << u"database"_s << none << none << u"c"_s << u"c"_s << true;
    QTest::newRow("the machine's wins")
        << machine << u"dataFolder"_s << u"m"_s << none << u"c"_s << u"m"_s << false;
    QTest::newRow("the machine's empty value wins")
        << machine << u"backupKeep"_s << u""_s << none << u"c"_s << QString() << false;
    QTest::newRow("the first system folder wins")
        << machine << u"backupFolder"_s << u"m1"_s << u"m2"_s << u"c"_s << u"m1"_s << false;
    QTest::newRow("the second folder when the first is silent")
        << machine << u"backupFolder"_s << none << u"m2"_s << u"c"_s << u"m2"_s << false;
    QTest::newRow("per-user: the clerk's wins")
        << machine << u"info"_s << u"0"_s << none << u"1"_s << u"1"_s << true;
    QTest::newRow("per-user, other case")
        << machine << u"LASTRATE"_s << u"m"_s << none << u"c"_s << u"c"_s << true;
    QTest::newRow("per-user: the machine's until the clerk has one")
        << machine << u"lastRate"_s << u"m"_s << none << none << u"m"_s << true;
    QTest::newRow("the user hive is the clerk's alone")
        << true << u"database"_s << u"m"_s << none << u"c"_s << u"c"_s << true;
}

void TestIniSettingsStore::machineWide()
{
    QFETCH(bool, userHive);
    QFETCH(QString, name);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, own);
    QFETCH(QString, expected);
    QFETCH(bool, writable);

    const QString clerk = m_dir->filePath(u"home/.config/vardeck"_s);
    const QStringList folders{m_dir->filePath(u"etc/xdg/vardeck"_s), m_dir->filePath(u"usr/etc/vardeck"_s)};
    const Hive h = userHive ? Hive::CurrentUser : Hive::LocalMachine;
    const QString hiveName = h == Hive::LocalMachine ? u"HKEY_LOCAL_MACHINE"_s : u"HKEY_CURRENT_USER"_s;
    auto write = [&](const QString& folder, const QString& text) {
        if (text.isNull())
            return;
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + u'/' + hiveName + u".ini"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(u"[SOFTWARE\\Norvik]\n%1=sz:%2\n"_s.arg(name, text).toUtf8());
    };
    write(folders.at(0), first);
    write(folders.at(1), second);
    write(clerk, own);

    IniSettingsStore store(clerk, nullptr, {folders, {u"info"_s, u"lastRate"_s}});
    QCOMPARE(store.getString(h, kNorvik, name), expected);

    QCOMPARE(store.setString(h, kNorvik, name, u"typed"_s), writable);
    if (writable) {
        QCOMPARE(store.getString(h, kNorvik, name), u"typed"_s);
        QCOMPARE(store.lastError(), QString());
    } else {
        // Refused, naming the file that decides; the clerk's file is unchanged.
        QVERIFY2(store.lastError().contains(folders.at(first.isNull() ? 1 : 0)),
                 qPrintable(store.lastError()));
        QCOMPARE(store.getString(h, kNorvik, name), expected);
        QCOMPARE(IniSettingsStore(clerk, nullptr).getString(h, kNorvik, name), own);
    }
}

void TestIniSettingsStore::machineWideIsOnlyRead()
{
    // The system folder is the administrator's: a clerk's writes, deletes and
    // new keys go to the clerk's own file, even where the folder could be written.
    const QString system = m_dir->filePath(u"etc/vardeck"_s);
    QVERIFY(QDir().mkpath(system));
    QFile file(system + u"/HKEY_LOCAL_MACHINE.ini"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray content = "[SOFTWARE\\Norvik]\ninfo=sz:0\ndatabase=sz:postgresql://h/v\n";
    file.write(content);
    file.close();

    const QString clerk = m_dir->filePath(u"clerk"_s);
    IniSettingsStore store(clerk, nullptr, {{system}, {u"info"_s}});
    QVERIFY(store.setString(Hive::LocalMachine, kNorvik, u"info"_s, u"1"_s));
    QVERIFY(store.setString(Hive::LocalMachine, kNorvik, u"dataSource"_s, u"jdcxs_invoice21"_s));
    QVERIFY(store.deleteValue(Hive::LocalMachine, kNorvik, u"info"_s));
    QVERIFY(!store.deleteValue(Hive::LocalMachine, kNorvik, u"database"_s));
    QVERIFY(store.createKey(Hive::LocalMachine, u"SOFTWARE\\Other"_s));

    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    QCOMPARE(QDir(system).entryList(QDir::Files), QStringList{u"HKEY_LOCAL_MACHINE.ini"_s});
    // The clerk's own "info" is gone, so the machine's shows again.
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"info"_s), u"0"_s);
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"database"_s), u"postgresql://h/v"_s);
    QCOMPARE(store.getString(Hive::LocalMachine, kNorvik, u"dataSource"_s), u"jdcxs_invoice21"_s);
}

void TestIniSettingsStore::systemFolders_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("unset: /etc/xdg") << QByteArray() << QStringList{u"/etc/xdg/vardeck"_s};
    QTest::newRow("empty: /etc/xdg") << QByteArray("") << QStringList{u"/etc/xdg/vardeck"_s};
    QTest::newRow("in order") << QByteArray("/opt/x/etc:/etc/xdg/")
                              << QStringList{u"/opt/x/etc/vardeck"_s, u"/etc/xdg/vardeck"_s};
    QTest::newRow("relative and empty entries skipped")
        << QByteArray("etc::/srv/conf") << QStringList{u"/srv/conf/vardeck"_s};
}

void TestIniSettingsStore::systemFolders()
{
    QFETCH(QByteArray, variable);
    QFETCH(QStringList, expected);

    const QByteArray old = qgetenv("XDG_CONFIG_DIRS");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_DIRS");
    if (variable.isNull())
        qunsetenv("XDG_CONFIG_DIRS");
    else
        qputenv("XDG_CONFIG_DIRS", variable);
    const QStringList folders = IniSettingsStore::systemFolders();
    if (wasSet)
        qputenv("XDG_CONFIG_DIRS", old);
    else
        qunsetenv("XDG_CONFIG_DIRS");
    QCOMPARE(folders, expected);
}

QTEST_GUILESS_MAIN(TestIniSettingsStore)
#include "tst_inisettingsstore.moc"
