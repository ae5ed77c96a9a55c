// A restore puts a checked backup back and keeps the files it replaces; it
// refuses a backup that is incomplete or damaged and a store that a program
// has open, and then leaves the store as it was.
#include "backup/BackupManifest.h"
#include "backup/SqliteConnection.h"
#include "backup/StoreBackup.h"
#include "backup/StoreRestore.h"
#include "tests/backup/StoreFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sys/stat.h>

namespace {

const QDateTime Moment(QDate(2026, 12, 13), QTime(5, 47, 37));

// A store of 3 dealers and 6 declarations and a backup of it; the store then
// moves on to 4 dealers and 9 declarations.
struct RestoreFixture : StoreFixture
{
    // The order gives two states that differ: the backup is taken after dealers 1–3 and
    // declarations 1–6, both snapshots are read, and only then does the store grow to 4 dealers
    // and 9 declarations. Tests can therefore tell from the rows alone which state is on disk. A
    // failed backup only warns here; the later comparisons then fail.
    RestoreFixture()
    {
        addDealers(1, 3);
        addDeclarations(1, 6);
        // r.folder is the folder the backup created under Backup, and the tests read and damage
        // files inside it.
        const StoreBackup::Result r = StoreBackup(files()).run(path(u"Backup"_s), 30, Moment);
        backup = r.folder;
        if (!r.done)
            qWarning("backup: %s", qPrintable(r.message));
        backedUpDeclarations = declarations(bizFile());
        backedUpDealers = dealerNames(dealerFile());
        addDealers(4, 1);
        addDeclarations(7, 3);
        liveDeclarations = declarations(bizFile());
        liveDealers = dealerNames(dealerFile());
    }

    QString backupFile(const QString& name) const { return backup + u'/' + name; }

    QString backup;
    QStringList backedUpDeclarations, backedUpDealers, liveDeclarations, liveDealers;
};

// Backup files may not be writable, so permission is granted before the file is opened. The write
// starts at the offset without truncating, so the file keeps its length. A failed QVERIFY marks
// the test failed and returns from this helper only.
void overwrite(const QString& file, qint64 offset, const QByteArray& bytes)
{
    QVERIFY(StoreFixture::makeWritable(file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Makes the backup's list agree with its files again, as if the damage had
// been there when it was written: only the engine's own check is left.
void relist(const QString& folder)
{
    // Each listed file is measured again and its size and SHA-256 are written back, so size and
    // hash checks pass and the restore must find the damage in the content itself.
    QFile f(folder + u'/' + BackupManifest::fileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    QVERIFY(StoreFixture::makeWritable(f.fileName()));
    QJsonArray files = root.value(u"files"_s).toArray();
    for (qsizetype i = 0; i < files.size(); ++i) {
        QJsonObject o = files.at(i).toObject();
        qint64 size = 0;
        QByteArray sha;
        QVERIFY(BackupManifest::measure(folder + u'/' + o.value(u"name"_s).toString(), &size, &sha));
        o.insert(u"size"_s, size);
        o.insert(u"sha256"_s, QString::fromLatin1(sha));
        files.replace(i, o);
    }
    root.insert(u"files"_s, files);
    // The list is reopened with Truncate so the rewritten JSON replaces the old text entirely.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(root).toJson());
}

// Changes only the row count listed for one table of one file and leaves size and hash alone, so
// the count is the only thing that disagrees with the file.
void setListedRows(const QString& folder, const QString& file, const QString& table, qint64 rows)
{
    QFile f(folder + u'/' + BackupManifest::fileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    QVERIFY(StoreFixture::makeWritable(f.fileName()));
    QJsonArray files = root.value(u"files"_s).toArray();
    for (qsizetype i = 0; i < files.size(); ++i) {
        QJsonObject o = files.at(i).toObject();
        // Entries with other names keep their counts.
        if (o.value(u"name"_s).toString() != file)
            continue;
        QJsonObject counts = o.value(u"rows"_s).toObject();
        counts.insert(table, rows);
        o.insert(u"rows"_s, counts);
        files.replace(i, o);
    }
    root.insert(u"files"_s, files);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(root).toJson());
}

// Gives a listed file another name, in the list and on the disk.
void renameListed(const QString& folder, const QString& from, const QString& to)
{
    QFile f(folder + u'/' + BackupManifest::fileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    QVERIFY(StoreFixture::makeWritable(f.fileName()));
    QJsonArray files = root.value(u"files"_s).toArray();
    for (qsizetype i = 0; i < files.size(); ++i) {
        QJsonObject o = files.at(i).toObject();
        if (o.value(u"name"_s).toString() == from)
            o.insert(u"name"_s, to);
        files.replace(i, o);
    }
    root.insert(u"files"_s, files);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(root).toJson());
    QVERIFY(QFile::rename(folder + u'/' + from, folder + u'/' + to));
}

} // namespace

class TestStoreRestore : public QObject
{
    Q_OBJECT

private slots:
    void restorePutsTheBackupBackAndKeepsTheReplacedFiles();
    void refusesIncompleteOrDamagedBackups_data();
    void refusesIncompleteOrDamagedBackups();
    void refusesWhileTheStoreIsOpen();
    void replacesAStoreTheEngineCannotRead();
    void restoresIntoAnEmptyDataFolder();
    void restoresTheFilesItChecked_data();
    void restoresTheFilesItChecked();
};

void TestStoreRestore::restorePutsTheBackupBackAndKeepsTheReplacedFiles()
{
    // The backup is fingerprinted before the restore so the last comparison can show the restore
    // only read it.
    RestoreFixture f;
    QCOMPARE(f.backedUpDeclarations.size(), 6);
    QCOMPARE(f.liveDeclarations.size(), 9);
    const QMap<QString, QByteArray> backup = StoreFixture::fingerprint(f.backup);

    // The restore runs one day after the backup, so the folder of replaced files gets a name
    // distinct from the backup's.
    const StoreRestore::Result r = StoreRestore(f.files()).run(f.backup, Moment.addDays(1));
    QVERIFY2(r.outcome == StoreRestore::Outcome::Done, qPrintable(r.message));
    QCOMPARE(StoreFixture::declarations(f.bizFile()), f.backedUpDeclarations);
    QCOMPARE(StoreFixture::dealerNames(f.dealerFile()), f.backedUpDealers);
    // The programs go on with the restored store: the next key follows the
    // restored rows, and the text index knows them.
    {
        DBClass business(f.bizFile());
        QVERIFY(business.isConnected());
        QVERIFY(business.PayloadContains(StoreFixture::payload(6).section(u'\n', 10, 10)));
        QVERIFY(!business.PayloadContains(StoreFixture::payload(8).section(u'\n', 10, 10)));
    }
    // Six declarations were restored, so the next key is 7 and not 10, which shows the key counter
    // comes from the restored file and not from the replaced one.
    f.addDeclarations(100, 1);
    QCOMPARE(StoreFixture::declarations(f.bizFile()).last().section(u'\t', 0, 0), u"7"_s);

    // The replaced files keep the live state: 9 declarations and 4 dealers.
    QCOMPARE(r.keptAside, f.path(u"Data/Replaced/2026-12-14_05-47-37"_s));
    QCOMPARE(StoreFixture::declarations(r.keptAside + u"/BizData.dbf"_s), f.liveDeclarations);
    QCOMPARE(StoreFixture::dealerNames(r.keptAside + u"/Enterprise.dbf"_s), f.liveDealers);
    // The backup itself is only read.
    QCOMPARE(StoreFixture::fingerprint(f.backup), backup);
}

void TestStoreRestore::refusesIncompleteOrDamagedBackups_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("outcome");
    // Each row names a way to spoil the backup, the outcome expected, and a word that the message
    // must contain.
    QTest::addColumn<QString>("named"); // what the message must name

    const int incomplete = int(StoreRestore::Outcome::Incomplete);
    const int damaged = int(StoreRestore::Outcome::Damaged);
    QTest::newRow("not a backup folder") << u"empty folder"_s << incomplete << u"backup.json"_s;
    QTest::newRow("list never written") << u"no list"_s << incomplete << u"backup.json"_s;
    // Pointing at the folder that holds the backups, not at one backup, is refused, and the
    // message names the backup folder found inside it.
    QTest::newRow("the folder of the backups") << u"parent"_s << incomplete << u"2026-12-13_05-47-37"_s;
    QTest::newRow("a file missing") << u"no dealers"_s << incomplete << u"Enterprise.dbf"_s;
    QTest::newRow("truncated") << u"truncate"_s << damaged << u"BizData.dbf"_s;
    QTest::newRow("one page overwritten") << u"overwrite"_s << damaged << u"BizData.dbf"_s;
    QTest::newRow("overwritten, list rewritten to match")
        << u"overwrite relist"_s << damaged << u"BizData.dbf"_s;
    QTest::newRow("rows differ from the list") << u"rows"_s << damaged << u"TaxValues"_s;
    QTest::newRow("list unreadable") << u"bad list"_s << damaged << u"backup.json"_s;
    // Reading a pipe would wait for a writer for ever.
    QTest::newRow("a pipe in place of a file") << u"pipe BizData.dbf"_s << damaged << u"BizData.dbf"_s;
    QTest::newRow("a pipe in place of the list") << u"pipe backup.json"_s << damaged << u"backup.json"_s;
}

// Whatever the damage, the live store must keep its 9 declarations and 4 dealers, and no folder of
// replaced files may be made, because the refusal comes before anything is moved.
void TestStoreRestore::refusesIncompleteOrDamagedBackups()
{
    QFETCH(QString, damage);
    QFETCH(int, outcome);
    QFETCH(QString, named);
    RestoreFixture f;
    QString source = f.backup;
    const QString biz = f.backupFile(u"BizData.dbf"_s);
    if (damage == u"empty folder") {
        source = f.path(u"Empty"_s);
        QVERIFY(QDir().mkpath(source));
    } else if (damage == u"parent") {
        source = f.path(u"Backup"_s);
    } else if (damage == u"no list") {
        QVERIFY(QFile::remove(f.backupFile(BackupManifest::fileName())));
    } else if (damage == u"no dealers") {
        QVERIFY(QFile::remove(f.backupFile(u"Enterprise.dbf"_s)));
    } else if (damage == u"truncate") {
        QVERIFY(StoreFixture::makeWritable(biz));
        // Cuts the file to half its length, for example 16384 bytes to 8192.
        QVERIFY(QFile::resize(biz, QFileInfo(biz).size() / 2));
    } else if (damage.startsWith(u"overwrite")) {
        // The second page: the table's first page in a fresh file.
        overwrite(biz, 4096, QByteArray(4096, char(0xA5)));
        // The rewritten list then matches the spoiled file, so only the engine's own check is left
        // to catch the damage.
        if (damage.endsWith(u"relist"))
            relist(f.backup);
    } else if (damage == u"rows") {
        // The list now claims 7 rows in TaxValues and the message must name that table.
        setListedRows(f.backup, u"BizData.dbf"_s, u"TaxValues"_s, 7);
    } else if (damage == u"bad list") {
        overwrite(f.backupFile(BackupManifest::fileName()), 0, "{\"format\":");
    } else if (damage.startsWith(u"pipe "_s)) {
        const QString piped = f.backupFile(damage.mid(5));
        QVERIFY(QFile::remove(piped));
        // mkfifo returns 0 on success and the pipe is readable and writable by the owner alone.
        QCOMPARE(::mkfifo(QFile::encodeName(piped).constData(), 0600), 0);
    }

    const StoreRestore::Result r = StoreRestore(f.files()).run(source, Moment.addDays(1));
    QCOMPARE(int(r.outcome), outcome);
    QVERIFY2(r.message.contains(named), qPrintable(r.message));
    QCOMPARE(StoreFixture::declarations(f.bizFile()), f.liveDeclarations);
    QCOMPARE(StoreFixture::dealerNames(f.dealerFile()), f.liveDealers);
    QVERIFY(!QFileInfo::exists(f.path(u"Data/Replaced"_s)));
}

void TestStoreRestore::refusesWhileTheStoreIsOpen()
{
    // Holding one store file open is enough for the restore to refuse the whole store.
    RestoreFixture f;
    {
        // Idle, as Vardeck's window holds it between two saves.
        EDBClass open(f.dealerFile());
        QVERIFY(open.isConnected());
        const StoreRestore::Result r = StoreRestore(f.files()).run(f.backup, Moment.addDays(1));
        QCOMPARE(r.outcome, StoreRestore::Outcome::InUse);
        QCOMPARE(r.message, StoreRestore::inUseText());
        QCOMPARE(StoreFixture::declarations(f.bizFile()), f.liveDeclarations);
        QVERIFY(!QFileInfo::exists(f.path(u"Data/Replaced"_s)));
    }
    const StoreRestore::Result r = StoreRestore(f.files()).run(f.backup, Moment.addDays(1));
    QVERIFY2(r.outcome == StoreRestore::Outcome::Done, qPrintable(r.message));
}

void TestStoreRestore::replacesAStoreTheEngineCannotRead()
{
    RestoreFixture f;
    const QByteArray junk(10000, 'j');
    // The SQLite write-ahead log and shared-memory files are removed so the junk written below is
    // the whole store on disk.
    QFile::remove(f.bizFile() + u"-wal"_s);
    QFile::remove(f.bizFile() + u"-shm"_s);
    {
        QFile live(f.bizFile());
        QVERIFY(live.open(QIODevice::WriteOnly | QIODevice::Truncate));
        live.write(junk);
    }
    // An unreadable store is not a reason to refuse: it is replaced, and the copy kept aside must
    // hold the junk byte for byte.
    const StoreRestore::Result r = StoreRestore(f.files()).run(f.backup, Moment.addDays(1));
    QVERIFY2(r.outcome == StoreRestore::Outcome::Done, qPrintable(r.message));
    QCOMPARE(StoreFixture::declarations(f.bizFile()), f.backedUpDeclarations);
    QFile kept(r.keptAside + u"/BizData.dbf"_s);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), junk);
}

void TestStoreRestore::restoresIntoAnEmptyDataFolder()
{
    RestoreFixture f;
    // The data folder does not exist yet, so the restore must create it along with the files.
    const QStringList fresh = {f.path(u"Fresh/BizData.dbf"_s), f.path(u"Fresh/Enterprise.dbf"_s)};
    const StoreRestore::Result r = StoreRestore(fresh).run(f.backup, Moment.addDays(1));
    QVERIFY2(r.outcome == StoreRestore::Outcome::Done, qPrintable(r.message));
    QCOMPARE(StoreFixture::declarations(fresh.at(0)), f.backedUpDeclarations);
    QCOMPARE(StoreFixture::dealerNames(fresh.at(1)), f.backedUpDealers);
    // Nothing was replaced, so the folder for replaced files holds no entries.
    QCOMPARE(StoreFixture::entries(r.keptAside), QStringList());
}

void TestStoreRestore::restoresTheFilesItChecked_data()
{
    QTest::addColumn<QString>("listed"); // the name the list gives the declarations' file
    QTest::addColumn<QString>("beside"); // what lies under the store file's own name

    // As many rows as listed, so only the content tells them apart.
    QTest::newRow("listed in lower case, an altered copy beside") << u"bizdata.dbf"_s << u"altered"_s;
    QTest::newRow("listed in upper case, junk beside") << u"BIZDATA.DBF"_s << u"junk"_s;
}

void TestStoreRestore::restoresTheFilesItChecked()
{
    QFETCH(QString, listed);
    QFETCH(QString, beside);
    RestoreFixture f;
    renameListed(f.backup, u"BizData.dbf"_s, listed);
    const QString other = f.backupFile(u"BizData.dbf"_s);
    if (beside == u"altered") {
        QVERIFY(QFile::copy(f.backupFile(listed), other));
        QVERIFY(StoreFixture::makeWritable(other));
        // The copy keeps its row count and changes one value in the first row, so only its content
        // tells it apart.
        SqliteConnection altered(other, SqliteConnection::Mode::ReadWrite);
        // exec returns an empty string on success.
        QCOMPARE(altered.exec(u"UPDATE TaxValues SET TaxValues = 'altered' WHERE ID = 1"_s), QString());
    } else {
        QFile junk(other);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(8192, 'j'));
    }

    const StoreRestore::Result r = StoreRestore(f.files()).run(f.backup, Moment.addDays(1));
    QVERIFY2(r.outcome == StoreRestore::Outcome::Done, qPrintable(r.message));
    QCOMPARE(StoreFixture::declarations(f.bizFile()), f.backedUpDeclarations);
    QCOMPARE(StoreFixture::dealerNames(f.dealerFile()), f.backedUpDealers);
}

QTEST_GUILESS_MAIN(TestStoreRestore)
#include "tst_storerestore.moc"
