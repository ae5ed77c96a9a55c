// Where the daily backup goes and how many a folder keeps, from the settings
// under the program's key, with their defaults.
#include "backup/BackupSettings.h"
#include "platform/IniSettingsStore.h"
#include "settings/Registry.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Checks, row by row, the backup folder and keep count that BackupSettings reads from an
// INI-backed store, including what it falls back to.
class TestBackupSettings : public QObject
{
    Q_OBJECT

private slots:
    void readsFolderAndKeep_data();
    void readsFolderAndKeep();
};

void TestBackupSettings::readsFolderAndKeep_data()
{
    QTest::addColumn<QString>("folder"); // as stored; a null text stores nothing
    QTest::addColumn<QString>("keep");
    QTest::addColumn<QString>("expectedFolder"); // relative to the temporary folder
    QTest::addColumn<int>("expectedKeep");

    // With neither value stored, the folder is Backup beside the data folder and keep is 30: the
    // data folder here is dealer/Data, so the expected folder is dealer/Backup.
    QTest::newRow("defaults") << QString() << QString() << u"dealer/Backup"_s << 30;
    QTest::newRow("another disk") << u"/media/usb/vardeck"_s << u"7"_s << u"/media/usb/vardeck"_s << 7;
    QTest::newRow("blanks around") << u"  /srv/copies  "_s << u" 12 "_s << u"/srv/copies"_s << 12;
    // A relative folder is resolved against the data folder's parent, so copies/daily under
    // dealer/Data's parent becomes dealer/copies/daily.
    QTest::newRow("relative to the data folder's parent")
        << u"copies/daily"_s << u"30"_s << u"dealer/copies/daily"_s << 30;
    // Zero and negative keep values are raised to 1, so the backup just taken survives. Text that
    // is not a number falls back to 30.
    QTest::newRow("keep 0 still keeps the new one") << QString() << u"0"_s << u"dealer/Backup"_s << 1;
    QTest::newRow("keep negative") << QString() << u"-4"_s << u"dealer/Backup"_s << 1;
    QTest::newRow("keep not a number") << QString() << u"ten"_s << u"dealer/Backup"_s << 30;
    // Empty strings are stored, unlike the null ones above, yet they are expected to act as if
    // nothing were set.
    QTest::newRow("keep empty") << u""_s << u""_s << u"dealer/Backup"_s << 30;
}

void TestBackupSettings::readsFolderAndKeep()
{
    QFETCH(QString, folder);
    QFETCH(QString, keep);
    QFETCH(QString, expectedFolder);
    QFETCH(int, expectedKeep);

    QTemporaryDir dir;
    // Each row gets a fresh temporary folder, so no row sees values another row stored.
    IniSettingsStore settings(dir.filePath(u"config"_s), nullptr);
    const auto hive = SettingsStore::Hive::LocalMachine;
    // Only non-null values are written, so the default rows read keys that were never set.
    if (!folder.isNull())
        QVERIFY(settings.setString(hive, Registry::settingsKey(), BackupSettings::folderValue(), folder));
    if (!keep.isNull())
        QVERIFY(settings.setString(hive, Registry::settingsKey(), BackupSettings::keepValue(), keep));

    const BackupSettings backup(settings, dir.filePath(u"dealer/Data"_s));
    // Absolute expectations are used as given. Relative ones are joined to the temporary folder
    // and cleaned, so dot segments and separators compare equal.
    const QString expected =
        expectedFolder.startsWith(u'/') ? expectedFolder : QDir::cleanPath(dir.filePath(expectedFolder));
    QCOMPARE(backup.folder(), expected);
    QCOMPARE(backup.keep(), expectedKeep);
}

QTEST_GUILESS_MAIN(TestBackupSettings)
#include "tst_backupsettings.moc"
