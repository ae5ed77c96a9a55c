#include "platform/PlatformServices.h"
#include "settings/ChosenStore.h"
#include "settings/DataFolder.h"
#include "settings/StoreChoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

class TestDataFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void resolve_data();
    void resolve();
    void readOnlyDataBesideProgram();
    void relativeChoiceIsMadeAbsolute();
    void environmentVariable();
    void optionBeatsEnvironment();
    void chosen_data();
    void chosen();
    void storeLocations_data();
    void storeLocations();
    void resolvedOnce();

private:
    static void makeFile(const QString& path);
    static void writeSetting(const QString& folder, const QString& value,
                             const QString& name = DataFolder::settingName());

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDataFolder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qunsetenv("VARDECK_DATA_DIR");
    qunsetenv("VARDECK_DATABASE");
    // Away from the real data folder, and no setting of the machine's or of
    // the clerk running the test.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir->filePath(u"etc"_s)));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(u"home/.config"_s)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(u"home/.local/share"_s)));
}

void TestDataFolder::cleanup()
{
    qunsetenv("VARDECK_DATA_DIR");
    qunsetenv("XDG_CONFIG_DIRS");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("VARDECK_DATABASE");
}

void TestDataFolder::writeSetting(const QString& folder, const QString& value, const QString& name)
{
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + u"/HKEY_LOCAL_MACHINE.ini"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(u"[SOFTWARE\\Norvik]\n%1=sz:%2\n"_s.arg(name, value).toUtf8());
}

void TestDataFolder::makeFile(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TestDataFolder::resolve_data()
{
    // layout: what exists under the program folder before the call.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("expected");

    QTest::newRow("chosen folder, created") << u"chosen/deep"_s << u"data-dir"_s << u"chosen/deep"_s;
    QTest::newRow("a portable copy's data beside the program")
        << QString() << u"data-dir"_s << u"program/Data"_s;
    QTest::newRow("no data beside the program: none made there")
        << QString() << u"empty"_s << u"xdg/vardeck/Data"_s;
    QTest::newRow("data is a file: desktop folder") << QString() << u"data-file"_s << u"xdg/vardeck/Data"_s;
    QTest::newRow("program folder cannot hold folders")
        << QString() << u"program-file"_s << u"xdg/vardeck/Data"_s;
    // An installed program has share/vardeck beside its bin; a Data folder
    // there (left by an older version run as root) is nobody's.
    QTest::newRow("installed program's Data is passed over")
        << QString() << u"installed"_s << u"xdg/vardeck/Data"_s;
    QTest::newRow("installed program reached through a link")
        << QString() << u"installed-link"_s << u"xdg/vardeck/Data"_s;
    QTest::newRow("installed program, chosen folder") << u"chosen"_s << u"installed"_s << u"chosen"_s;
}

void TestDataFolder::resolve()
{
    QFETCH(QString, chosen);
    QFETCH(QString, layout);
    QFETCH(QString, expected);

    const QString root = m_dir->path();
    QString program = root + u"/program"_s;
    if (layout == u"program-file"_s) {
        makeFile(program);
    } else if (layout.startsWith(u"installed"_s)) {
        QVERIFY(QDir().mkpath(root + u"/prefix/bin/Data"_s));
        QVERIFY(QDir().mkpath(root + u"/prefix/share/vardeck/help"_s));
        program = root + u"/prefix/bin"_s;
        if (layout == u"installed-link"_s) {
            QVERIFY(QFile::link(program, root + u"/program"_s));
            program = root + u"/program"_s;
        }
    } else {
        QVERIFY(QDir().mkpath(program));
        if (layout == u"data-dir"_s)
            QVERIFY(QDir().mkpath(program + u"/Data"_s));
        else if (layout == u"data-file"_s)
            makeFile(program + u"/Data"_s);
    }

    const QString folder =
        DataFolder::resolve(chosen.isEmpty() ? QString() : root + u'/' + chosen, program, root + u"/xdg"_s);
    QCOMPARE(folder, root + u'/' + expected);
    QVERIFY(QFileInfo(folder).isDir());
    if (layout == u"empty"_s)
        QVERIFY(!QFileInfo::exists(program + u"/Data"_s));
    if (layout.startsWith(u"installed"_s))
        QVERIFY(QDir(root + u"/prefix/bin/Data"_s).isEmpty());
}

void TestDataFolder::readOnlyDataBesideProgram()
{
    if (::geteuid() == 0)
        QSKIP("root may write into any folder");
    const QString program = m_dir->filePath(u"program"_s);
    QVERIFY(QDir().mkpath(program + u"/Data"_s));
    QVERIFY(QFile::setPermissions(program + u"/Data"_s, QFile::ReadOwner | QFile::ExeOwner));
    const QString folder = DataFolder::resolve(QString(), program, m_dir->filePath(u"xdg"_s));
    QFile::setPermissions(program + u"/Data"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(folder, m_dir->filePath(u"xdg/vardeck/Data"_s));
}

void TestDataFolder::relativeChoiceIsMadeAbsolute()
{
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QString folder = DataFolder::resolve(u"./mine/../data"_s, QString(), QString());
    QDir::setCurrent(before);
    QCOMPARE(folder, m_dir->filePath(u"data"_s));
    QVERIFY(QFileInfo(folder).isDir());
}

void TestDataFolder::environmentVariable()
{
    const QString folder = m_dir->filePath(u"from-env"_s);
    qputenv("VARDECK_DATA_DIR", QFile::encodeName(folder));
    const ChosenStore chosen = ChosenStore::resolve(*PlatformServices::createSettingsStore());
    QCOMPARE(chosen.dataFolder(), folder);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(chosen.bizDataFile(), folder + u"/BizData.dbf"_s);
    QCOMPARE(chosen.dealerFile(), folder + u"/Enterprise.dbf"_s);
}

void TestDataFolder::optionBeatsEnvironment()
{
    qputenv("VARDECK_DATA_DIR", QFile::encodeName(m_dir->filePath(u"from-env"_s)));
    const std::unique_ptr<SettingsStore> settings = PlatformServices::createSettingsStore();
    const ChosenStore fromOption = ChosenStore::resolve(*settings, {m_dir->filePath(u"from-cli"_s), {}});
    QCOMPARE(fromOption.dataFolder(), m_dir->filePath(u"from-cli"_s));
    QCOMPARE(fromOption.dealerFile(), m_dir->filePath(u"from-cli/Enterprise.dbf"_s));

    QCOMPARE(ChosenStore::resolve(*settings).dataFolder(), m_dir->filePath(u"from-env"_s));
}

void TestDataFolder::chosen_data()
{
    // Settings as the administrator (machine) and the clerk (own) wrote them;
    // @ stands for the test's folder, ~ for the clerk's home.
    QTest::addColumn<QString>("cli");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing named") << QString() << QString() << QString() << QString() << QString();
    QTest::newRow("the machine's setting")
        << QString() << QString() << u"@/srv/Data"_s << QString() << u"@/srv/Data"_s;
    QTest::newRow("the clerk's setting") << QString() << QString() << QString() << u"@/mine"_s << u"@/mine"_s;
    QTest::newRow("the machine's wins over the clerk's")
        << QString() << QString() << u"@/srv/Data"_s << u"@/mine"_s << u"@/srv/Data"_s;
    QTest::newRow("relative: from the home folder")
        << QString() << QString() << QString() << u"vardeck-data"_s << u"~/vardeck-data"_s;
    QTest::newRow("blank setting names nothing")
        << QString() << QString() << u"  "_s << QString() << QString();
    QTest::newRow("environment before the setting")
        << QString() << u"@/env"_s << u"@/srv/Data"_s << QString() << u"@/env"_s;
    QTest::newRow("--data before all")
        << u"@/cli"_s << u"@/env"_s << u"@/srv/Data"_s << u"@/mine"_s << u"@/cli"_s;
}

void TestDataFolder::chosen()
{
    QFETCH(QString, cli);
    QFETCH(QString, environment);
    QFETCH(QString, machine);
    QFETCH(QString, own);
    QFETCH(QString, expected);

    const QString home = m_dir->filePath(u"home"_s);
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    auto place = [&](QString text) { return text.replace(u'@', m_dir->path()).replace(u'~', home); };
    if (!machine.isNull())
        writeSetting(m_dir->filePath(u"etc/vardeck"_s), place(machine));
    if (!own.isNull())
        writeSetting(home + u"/.config/vardeck"_s, place(own));
    if (!environment.isNull())
        qputenv("VARDECK_DATA_DIR", QFile::encodeName(place(environment)));

    const ChosenStore chosen =
        ChosenStore::resolve(*PlatformServices::createSettingsStore(), {place(cli), {}});
    const QString folder = chosen.dataFolder();
    qputenv("HOME", oldHome);
    QCOMPARE(chosen.dataFolderNamed(), !expected.isEmpty());
    if (!expected.isEmpty())
        QCOMPARE(folder, place(expected));
    else
        QCOMPARE(folder, m_dir->filePath(u"home/.local/share/vardeck/Data"_s));
}

void TestDataFolder::storeLocations_data()
{
    // database: the setting "database" as the administrator wrote it.
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("url");

    const QString server = u"postgresql://clerk@store.example/vardeck"_s;
    const QString other = u"postgresql://clerk@other.example/vardeck"_s;
    QTest::newRow("nothing: the files") << QString() << QString() << QString() << QString();
    QTest::newRow("blank setting: the files") << QString() << QString() << u"   "_s << QString();
    QTest::newRow("the setting") << QString() << QString() << server << server;
    QTest::newRow("environment before the setting") << QString() << other << server << other;
    QTest::newRow("--database before all") << server << other << other << server;
}

void TestDataFolder::storeLocations()
{
    QFETCH(QString, option);
    QFETCH(QString, environment);
    QFETCH(QString, database);
    QFETCH(QString, url);

    if (!database.isNull())
        writeSetting(m_dir->filePath(u"etc/vardeck"_s), database, StoreChoice::settingName());
    if (!environment.isNull())
        qputenv("VARDECK_DATABASE", environment.toUtf8());
    const QString folder = m_dir->filePath(u"data"_s);
    const ChosenStore chosen =
        ChosenStore::resolve(*PlatformServices::createSettingsStore(), {folder, option});

    QCOMPARE(chosen.url(), url);
    for (const StoreLocation& location : {chosen.business(), chosen.dealers()}) {
        QCOMPARE(location.isServer(), !url.isEmpty());
        QVERIFY(location.error().isEmpty());
    }
    if (url.isEmpty()) {
        QCOMPARE(chosen.business().file(), folder + u"/BizData.dbf"_s);
        QCOMPARE(chosen.dealers().file(), folder + u"/Enterprise.dbf"_s);
    } else {
        QVERIFY(chosen.business().file().isEmpty());
        QVERIFY(chosen.dealers().file().isEmpty());
    }
}

void TestDataFolder::resolvedOnce()
{
    // A setting changed while a program runs (by Selvane, by an
    // administrator) moves none of its stores under it.
    const QString first = m_dir->filePath(u"first"_s);
    writeSetting(m_dir->filePath(u"etc/vardeck"_s), first);
    const std::unique_ptr<SettingsStore> settings = PlatformServices::createSettingsStore();
    const ChosenStore chosen = ChosenStore::resolve(*settings);
    QCOMPARE(chosen.dataFolder(), first);

    writeSetting(m_dir->filePath(u"etc/vardeck"_s), m_dir->filePath(u"second"_s));
    qputenv("VARDECK_DATABASE", "postgresql://clerk@store.example/vardeck");
    QCOMPARE(chosen.dataFolder(), first);
    QCOMPARE(chosen.business().file(), first + u"/BizData.dbf"_s);
    QVERIFY(!chosen.business().isServer());
    QCOMPARE(ChosenStore::resolve(*PlatformServices::createSettingsStore()).dataFolder(),
             m_dir->filePath(u"second"_s));
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
