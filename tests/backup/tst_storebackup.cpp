// A backup is a checked copy of both store files, one moment's view of each,
// in a folder of its own; the rotation keeps the newest and never touches
// anything that is not a finished backup; a failed backup leaves the earlier
// ones as they were.
#include "backup/BackupManifest.h"
#include "backup/BackupRotation.h"
#include "backup/SqliteConnection.h"
#include "backup/StoreBackup.h"
#include "tests/backup/StoreFixture.h"

#include <QLockFile>
#include <QTest>

namespace {
// Includes seconds, so backup folder names end in 05-47-37.
const QDateTime Moment(QDate(2026, 12, 13), QTime(5, 47, 37));
}

class TestStoreBackup : public QObject
{
    Q_OBJECT

private slots:
    void copyHoldsBothFilesAsTheyWere();
    void rotationKeepsTheNewest_data();
    void rotationKeepsTheNewest();
    void backupsOfOneSecondKeepTheirOrder();
    void failedBackupLeavesEarlierOnes_data();
    void failedBackupLeavesEarlierOnes();
    void abandonedHiddenFoldersGoOnlyWhenTheirWriterHasGone();
    void clockSetBackKeepsTheNewBackup_data();
    void clockSetBackKeepsTheNewBackup();
    void cleanUpNeverFollowsLinks_data();
    void cleanUpNeverFollowsLinks();
};

void TestStoreBackup::copyHoldsBothFilesAsTheyWere()
{
    StoreFixture f;
    f.addDealers(1, 3);
    f.addDeclarations(1, 40);
    const QStringList before = StoreFixture::declarations(f.bizFile());
    // The store stays open, as Vardeck keeps it while the backup runs.
    DBClass open(f.bizFile());

    // Backs up into Backup with keep 30 while the DBClass above still holds the business file
    // open.
    const StoreBackup::Result r = StoreBackup(f.files()).run(f.path(u"Backup"_s), 30, Moment);
    QVERIFY2(r.done, qPrintable(r.message));
    // The folder name is Moment as date_time, and r.folder comes back with native separators.
    QCOMPARE(r.folder, QDir::toNativeSeparators(f.path(u"Backup/2026-12-13_05-47-37"_s)));
    // Whole files only: no log, journal or lock beside them.
    QCOMPARE(StoreFixture::entries(r.folder),
             QStringList({u"BizData.dbf"_s, u"Enterprise.dbf"_s, u"backup.json"_s}));
    // Only the finished folder is in the destination: no hidden working folder is left over.
    QCOMPARE(StoreFixture::entries(f.path(u"Backup"_s)), QStringList{u"2026-12-13_05-47-37"_s});

    // A write after the backup is not in it.
    f.addDeclarations(41, 1);
    // The 41st declaration went into the live store after the backup, yet the copy still holds the
    // 40 from before.
    QCOMPARE(StoreFixture::declarations(r.folder + u"/BizData.dbf"_s), before);
    QCOMPARE(before.size(), 40);
    QCOMPARE(StoreFixture::dealerNames(r.folder + u"/Enterprise.dbf"_s),
             QStringList({u"经销商1"_s, u"经销商2"_s, u"经销商3"_s}));

    QString error;
    const std::optional<BackupManifest> manifest = BackupManifest::load(r.folder, &error);
    QVERIFY2(manifest, qPrintable(error));
    QCOMPARE(manifest->taken, Moment);
    // The list records row counts per file and table: 40 declarations and 3 dealers.
    QCOMPARE(manifest->entry(u"BizData.dbf"_s)->rows.value(u"TaxValues"_s), 40);
    QCOMPARE(manifest->entry(u"Enterprise.dbf"_s)->rows.value(u"Enterprise"_s), 3);
    for (const BackupManifest::Entry& e : manifest->entries) {
        qint64 size = 0;
        QByteArray sha;
        // Each copied file's size and SHA-256 are measured again and must match what the list
        // recorded.
        QVERIFY(BackupManifest::measure(r.folder + u'/' + e.fileName, &size, &sha));
        QCOMPARE(size, e.size);
        QCOMPARE(sha, e.sha256);
        // Kept as written: nobody's program switches its journal by opening it.
        QVERIFY(!QFileInfo(r.folder + u'/' + e.fileName).permission(QFile::WriteOwner));
        // The text index's own check needs a file it may write.
        const QString scratch = f.path(u"check-"_s + e.fileName);
        QVERIFY(QFile::copy(r.folder + u'/' + e.fileName, scratch));
        QVERIFY(StoreFixture::makeWritable(scratch));
        SqliteConnection copy(scratch, SqliteConnection::Mode::ReadWrite);
        // An empty result means the check found nothing wrong with the copy.
        QCOMPARE(copy.integrityProblems(true), QString());
    }
}

void TestStoreBackup::rotationKeepsTheNewest_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<int>("runs");
    // keep, and the number of backups run, each one day after the last.
    QTest::newRow("keep 3 of 5") << 3 << 5;
    QTest::newRow("keep 1 of 3") << 1 << 3;
    QTest::newRow("fewer than kept") << 4 << 2;
    QTest::newRow("keep 0 keeps the new one") << 0 << 2;
}

void TestStoreBackup::rotationKeepsTheNewest()
{
    QFETCH(int, keep);
    QFETCH(int, runs);
    StoreFixture f;
    f.addDealers(1, 1);
    f.addDeclarations(1, 2);
    const QString dest = f.path(u"Backup"_s);
    // Not backups: another program's folder, a folder named like a backup
    // without its list, a loose file.
    QDir().mkpath(dest + u"/Photos"_s);
    QDir().mkpath(dest + u"/2001-01-01_00-00-00"_s);
    QFile loose(dest + u"/notes.txt"_s);
    QVERIFY(loose.open(QIODevice::WriteOnly));
    loose.close();

    QStringList made;
    for (int i = 0; i < runs; ++i) {
        const StoreBackup::Result r = StoreBackup(f.files()).run(dest, keep, Moment.addDays(i));
        QVERIFY2(r.done, qPrintable(r.message));
        QCOMPARE(r.rotationProblem, QString());
        made.append(QFileInfo(r.folder).fileName());
    }
    // The newest max(keep, 1) backups survive: keep 3 of 5 leaves the last three made, keep 0 of 2
    // leaves the second, and 4 of 2 leaves both.
    const QStringList expected = made.mid(qMax(0, runs - qMax(keep, 1)));
    QStringList left = StoreFixture::entries(dest);
    // The expected entries are in name order: the 2001 folder first, the kept 2026 backups, then
    // Photos and notes.txt.
    QCOMPARE(left,
             QStringList({u"2001-01-01_00-00-00"_s}) + expected + QStringList({u"Photos"_s, u"notes.txt"_s}));
}

void TestStoreBackup::backupsOfOneSecondKeepTheirOrder()
{
    StoreFixture f;
    f.addDealers(1, 1);
    f.addDeclarations(1, 1);
    const QString dest = f.path(u"Backup"_s);
    QStringList made;
    // Eleven backups in the same second: the first gets the plain name, and later ones get a
    // numeric suffix.
    for (int i = 0; i < 11; ++i) {
        const StoreBackup::Result r = StoreBackup(f.files()).run(dest, 30, Moment);
        QVERIFY2(r.done, qPrintable(r.message));
        made.append(r.folder);
    }
    QCOMPARE(QFileInfo(made.at(1)).fileName(), u"2026-12-13_05-47-37-2"_s);
    // "-10" sorts before "-2" as text but came later.
    QCOMPARE(BackupRotation(dest).backups(), made);

    // Once the rotation has removed the first ones of the second, a new
    // backup still comes after the rest, and is kept.
    for (int i = 0; i < 3; ++i) {
        // keep 2, still at the same second.
        const StoreBackup::Result r = StoreBackup(f.files()).run(dest, 2, Moment);
        QVERIFY2(r.done, qPrintable(r.message));
        made.append(r.folder);
        // After each run only the last two made remain, in the order made, and the newest is among
        // them.
        QCOMPARE(BackupRotation(dest).backups(), made.mid(made.size() - 2));
    }
}

void TestStoreBackup::failedBackupLeavesEarlierOnes_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("backup folder is a file") << u"folder"_s;
    QTest::newRow("store file missing") << u"missing"_s;
    QTest::newRow("store file not a database") << u"garbage"_s;
}

void TestStoreBackup::failedBackupLeavesEarlierOnes()
{
    QFETCH(QString, cause);
    StoreFixture f;
    f.addDealers(1, 2);
    f.addDeclarations(1, 5);
    QString dest = f.path(u"Backup"_s);
    // Two good backups on consecutive days with keep 2 fill the rotation exactly.
    for (int i = 0; i < 2; ++i)
        QVERIFY(StoreBackup(f.files()).run(dest, 2, Moment.addDays(i)).done);
    // Fingerprints the backup folder before the failing run, to show that nothing in it changes.
    const QMap<QString, QByteArray> earlier = StoreFixture::fingerprint(dest);

    QStringList files = f.files();
    if (cause == u"folder") {
        QFile blocker(f.path(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // A path beneath a plain file, so the backup folder cannot be created there.
        dest = blocker.fileName() + u"/Backup"_s;
    } else if (cause == u"missing") {
        // The first store file is swapped for a path that does not exist.
        files.replace(0, f.path(u"Data/Gone.dbf"_s));
    } else {
        QFile junk(f.path(u"Data/Junk.dbf"_s));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // A file that exists but is not a database, added as a third store file.
        junk.write(QByteArray(8192, 'x'));
        junk.close();
        files.append(junk.fileName());
    }
    // A rotation that ran anyway would remove the oldest.
    const StoreBackup::Result r = StoreBackup(files).run(dest, 2, Moment.addDays(5));
    QVERIFY(!r.done);
    QVERIFY2(r.message.startsWith(StoreBackup::failedText(QString())), qPrintable(r.message));
    // The message must carry a cause after the fixed opening.
    QVERIFY(r.message.size() > StoreBackup::failedText(QString()).size());
    // Checks the original Backup folder even in the folder case, where dest was moved.
    QCOMPARE(StoreFixture::fingerprint(f.path(u"Backup"_s)), earlier);
}

void TestStoreBackup::abandonedHiddenFoldersGoOnlyWhenTheirWriterHasGone()
{
    StoreFixture f;
    f.addDealers(1, 1);
    f.addDeclarations(1, 1);
    const QString dest = f.path(u"Backup"_s);
    const BackupRotation rotation(dest);
    // One left by a writer that died (no lock holder), one of a writer at work.
    const QString dead = rotation.partialPath(Moment);
    const QString alive = rotation.partialPath(Moment.addSecs(1));
    QVERIFY(QDir().mkpath(dead));
    QVERIFY(QDir().mkpath(alive));
    // Holding this lock marks alive's writer as still at work; tryLock(0) takes it without
    // waiting.
    QLockFile working(BackupRotation::lockFileOf(alive));
    QVERIFY(working.tryLock(0));

    // The run removes the hidden folder whose lock nobody holds and leaves the locked one.
    QVERIFY(StoreBackup(f.files()).run(dest, 30, Moment.addSecs(2)).done);
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo::exists(alive));
    // Neither hidden folder counts as a backup.
    QCOMPARE(BackupRotation(dest).backups().size(), 1);
}

void TestStoreBackup::clockSetBackKeepsTheNewBackup_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<bool>("listedInOrder"); // false: lists of an earlier version, without their order

    QTest::newRow("keep 3") << 3 << true;
    QTest::newRow("keep 1") << 1 << true;
    QTest::newRow("keep 3, earlier version's backups") << 3 << false;
}

void TestStoreBackup::clockSetBackKeepsTheNewBackup()
{
    QFETCH(int, keep);
    QFETCH(bool, listedInOrder);
    StoreFixture f;
    f.addDealers(1, 1);
    f.addDeclarations(1, 2);
    const QString dest = f.path(u"Backup"_s);
    // Three backups taken while the clock was days ahead.
    QStringList made;
    QMap<QString, QDateTime> taken;
    for (int i = 1; i <= 3; ++i) {
        // Backups at Moment plus 11, 12 and 13 days, with keep already applied.
        const StoreBackup::Result r = StoreBackup(f.files()).run(dest, keep, Moment.addDays(10 + i));
        QVERIFY2(r.done, qPrintable(r.message));
        // No notice while the clock only moves forward.
        QCOMPARE(r.notices, QStringList());
        made.append(QDir::fromNativeSeparators(r.folder));
        taken.insert(made.last(), Moment.addDays(10 + i));
    }
    if (!listedInOrder) {
        for (const QString& folder : made) {
            QFile list(folder + u'/' + BackupManifest::fileName());
            QVERIFY(StoreFixture::makeWritable(list.fileName()));
            QVERIFY(list.open(QIODevice::ReadWrite));
            QByteArray text = list.readAll();
            QVERIFY(text.contains("\"sequence\""));
            // Renaming the sequence key hides it from the reader, so the lists look like ones
            // without an order.
            text.replace("\"sequence\"", "\"unused\"");
            QVERIFY(list.resize(0) && list.seek(0) && list.write(text) == text.size());
        }
    }
    // Only the newest keep of the three remain; keep 1 leaves the day-13 backup.
    made = made.mid(made.size() - keep);

    // The clock now behind them: each new backup stays, the oldest made go,
    // and the clerk hears why the dates look wrong while a later one is kept.
    for (int i = 0; i < 2; ++i) {
        QDateTime newest;
        for (const QString& folder : std::as_const(made))
            newest = std::max(newest, taken.value(folder));
        // Moment, then Moment plus one second, both days behind the kept backups.
        const QDateTime behind = Moment.addSecs(i);
        const StoreBackup::Result r = StoreBackup(f.files()).run(dest, keep, behind);
        QVERIFY2(r.done, qPrintable(r.message));
        QVERIFY(QFileInfo(r.folder).isDir());
        // The notice is expected only when a kept backup is newer than the new one. With keep 1:
        // at i=0 the day-13 backup is newer, so there is a notice. At i=1 the only kept backup is
        // i=0's, which is one second older, so there is none.
        QCOMPARE(r.notices,
                 newest > behind ? QStringList{StoreBackup::clockText(behind, newest)} : QStringList());
        made.append(QDir::fromNativeSeparators(r.folder));
        taken.insert(made.last(), behind);
        made = made.mid(made.size() - keep);
        // The new backup is kept and the oldest made goes, even though by date the new one is the
        // oldest of all.
        QCOMPARE(BackupRotation(dest).backups(), made);
    }
    QCOMPARE(StoreFixture::declarations(made.last() + u"/BizData.dbf"_s),
             StoreFixture::declarations(f.bizFile()));
}

void TestStoreBackup::cleanUpNeverFollowsLinks_data()
{
    QTest::addColumn<QString>("link");   // its name; "old/" puts it inside an old backup
    QTest::addColumn<QString>("target"); // "data", "archive" (another disk's backups) or "file"

    const QString dated = u"2000-01-01_00-00-00"_s;
    const QString hidden = u".partial-2000-01-01_00-00-00-1-0"_s;
    QTest::newRow("named like a backup, to the data folder") << dated << u"data"_s;
    QTest::newRow("named like a backup, to an archive") << dated << u"archive"_s;
    QTest::newRow("named like a backup, to a file") << dated << u"file"_s;
    QTest::newRow("leftover hidden name, to the data folder") << hidden << u"data"_s;
    QTest::newRow("leftover hidden name, to an archive") << hidden << u"archive"_s;
    QTest::newRow("leftover hidden name, to a file") << hidden << u"file"_s;
    QTest::newRow("inside an old backup, to the data folder") << u"old/Data"_s << u"data"_s;
    QTest::newRow("inside an old backup, to an archive") << u"old/Archive"_s << u"archive"_s;
    QTest::newRow("inside an old backup, to a file") << u"old/BizData.dbf.bak"_s << u"file"_s;
}

void TestStoreBackup::cleanUpNeverFollowsLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    StoreFixture f;
    f.addDealers(1, 2);
    f.addDeclarations(1, 4);
    const QStringList declarations = StoreFixture::declarations(f.bizFile());
    const QString dest = f.path(u"Backup"_s);

    // By default the link points at the live data folder.
    QString pointed = f.dataFolder();
    if (target == u"archive") {
        pointed = f.path(u"Archive"_s);
        // A backup dated 30 years back in a separate Archive folder; the link points at that one
        // backup.
        QVERIFY(StoreBackup(f.files()).run(pointed, 30, Moment.addYears(-30)).done);
        pointed = BackupRotation(pointed).backups().constFirst();
    } else if (target == u"file") {
        pointed = f.path(u"outside.txt"_s);
        QFile file(pointed);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    // Taken even when no Archive folder exists, so the final comparison treats every row alike.
    const QMap<QString, QByteArray> before = StoreFixture::fingerprint(f.path(u"Archive"_s));

    const StoreBackup::Result old = StoreBackup(f.files()).run(dest, 30, Moment);
    QVERIFY2(old.done, qPrintable(old.message));
    const QMap<QString, QByteArray> dataBefore = StoreFixture::fingerprint(f.dataFolder());
    QString linkPath = dest + u'/' + link;
    if (link.startsWith(u"old/"_s)) {
        // For old/ names the link goes inside the first backup's folder: mid(3) keeps the slash,
        // so old/Data becomes <folder>/Data.
        linkPath = old.folder + link.mid(3);
    }
    // The link is made only after the old backup has finished, so it sits beside the backups or
    // inside one of them.
    QVERIFY(QFile::link(pointed, linkPath));

    // keep 1: every earlier backup and leftover is due for removal.
    for (int i = 1; i <= 2; ++i) {
        const StoreBackup::Result r = StoreBackup(f.files()).run(dest, 1, Moment.addDays(i));
        QVERIFY2(r.done, qPrintable(r.message));
        QCOMPARE(r.rotationProblem, QString());
        QCOMPARE(BackupRotation(dest).backups(), QStringList{QDir::fromNativeSeparators(r.folder)});
        if (link.startsWith(u"old/"_s)) {
            // A link inside an old backup goes with that backup, and no notice is given.
            QCOMPARE(r.notices, QStringList());
        } else {
            // Left where it is, and said so.
            QVERIFY(QFileInfo(linkPath).isSymLink());
            // The link stays in the destination, so both runs report it again.
            QCOMPARE(r.notices, QStringList{StoreBackup::linksText(QDir::toNativeSeparators(linkPath))});
        }
    }
    QVERIFY(!QFileInfo::exists(old.folder));
    // Removing backups must leave the data folder, its declarations, the archive and the outside
    // file unchanged.
    QCOMPARE(StoreFixture::fingerprint(f.dataFolder()), dataBefore);
    QCOMPARE(StoreFixture::declarations(f.bizFile()), declarations);
    QCOMPARE(StoreFixture::fingerprint(f.path(u"Archive"_s)), before);
    if (target == u"file") {
        QFile file(pointed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
    }
}

QTEST_GUILESS_MAIN(TestStoreBackup)
#include "tst_storebackup.moc"
