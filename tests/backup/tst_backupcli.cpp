// vardeck-cli backup and restore, as a clerk's script runs them: a backup
// taken while other programs write restores to a sound store without a half
// row; a full disk leaves the earlier backups as they were; the setting
// backupKeep is followed; a restore is refused while a program writes.
#include "backup/BackupManifest.h"
#include "backup/BackupSettings.h"
#include "backup/StoreBackup.h"
#include "backup/StoreRestore.h"
#include "platform/IniSettingsStore.h"
#include "settings/Registry.h"
#include "tests/CliRunner.h"
#include "tests/backup/StoreFixture.h"
#include "tests/robustness/StoreCheck.h"

#include <QTest>

#include <memory>

#include <csignal>
#include <sys/resource.h>

namespace {

// Not scaled down under the sanitizers: the writers must still be at work
// while backups are taken, and the store large enough to fill the limited disk.
constexpr int WriterDeclarations = 1500;
// The dealer writer's row count, run beside the declaration writer during the backups.
constexpr int WriterDealers = 300;
// The full-disk test checks that this many declarations leave BizData.dbf over 200,000 bytes,
// twice the file-size cap it then imposes.
constexpr int FullDiskDeclarations = 300;

QString program(const QString& name)
{
    return QStringLiteral(VARDECK_BINARY_DIR) + u'/' + name;
}

// Output and errors are merged so a failing writer's readAll shows both; the process starts
// asynchronously and the caller waits on it.
std::unique_ptr<QProcess> startWriter(const QStringList& args)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(program(u"store_writer"_s), args);
    return p;
}

// Writes in place at offset without truncating, so the rest of the file stays as it was.
void overwrite(const QString& file, qint64 offset, const QByteArray& bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Answers -1 when the manifest does not load, does not list the file or does not list the table,
// so a comparison with a real count then fails.
qint64 listedRows(const QString& backup, const QString& file, const QString& table)
{
    QString error;
    const std::optional<BackupManifest> m = BackupManifest::load(backup, &error);
    const BackupManifest::Entry* e = m ? m->entry(file) : nullptr;
    return e ? e->rows.value(table, -1) : -1;
}

} // namespace

// Each private slot is one test; init runs before every one of them, and before each row of a
// data-driven one.
class TestBackupCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void backupDuringWritesRestoresWhole();
    void fullDiskLeavesEarlierBackups();
    void backupKeepSettingIsFollowed();
    void clockBehindTheBackupsIsSaid();
    void restoreRefusedWhileAProgramWrites();
    void restoreThatFailsPartWayPutsTheStoreBack();
    void cutOffRestoreIsSettledByTheNextProgram_data();
    void cutOffRestoreIsSettledByTheNextProgram();
    void refusals_data();
    void refusals();
    void usageNamesBothCommands();

private:
    QString data() const { return m_dir->filePath(u"Data"_s); }
    QString dest() const { return m_dir->filePath(u"Backup"_s); }
    // Every run gets m_env, so the program reads its settings from this test's temporary folder
    // and uses no server unless a refusals row sets one.
    CliResult cli(const QString& dataFolder, const QStringList& args)
    {
        return runCli(dataFolder, args, m_env);
    }
    QString backupNow();

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcessEnvironment m_env;
};

// Each test starts from a new temporary folder holding one dealer and no declarations.
void TestBackupCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_env = QProcessEnvironment::systemEnvironment();
    // Settings written here land under config in the temporary folder, where the keep and clock
    // tests write through IniSettingsStore.
    m_env.insert(u"XDG_CONFIG_HOME"_s, m_dir->filePath(u"config"_s)); // the program's settings
    // With no VARDECK_DATABASE, and no option or setting, the store resolves to the SQLite files
    // of the data folder.
    m_env.remove(u"VARDECK_DATABASE"_s);
    const CliResult r =
        cli(data(), {u"add-enterprise"_s, u"甲汽车销售公司"_s, u"地址"_s, u"020"_s, u"110108123456789"_s,
                     u"111010800"_s, u"工行"_s, u"1"_s, u"5261"_s, u"110"_s});
    QVERIFY2(r.status == 0, qPrintable(r.err));
}

// A backup prints exactly one line, the new backup folder; anything else is reported, and the
// first line or an empty string is returned for the caller to check.
QString TestBackupCli::backupNow()
{
    const CliResult r = cli(data(), {u"backup"_s, dest()});
    if (r.status != 0 || r.outLines().size() != 1)
        qWarning("backup: %d %s", r.status, qPrintable(r.err));
    return r.outLines().value(0);
}

// Two writers run at once while backups are taken; every backup must restore to a store with no
// half-written rows, matching the row counts its manifest lists.
void TestBackupCli::backupDuringWritesRestoresWhole()
{
    std::unique_ptr<QProcess> declarations =
        startWriter({u"add-declarations"_s, data(), u"1"_s, u"0"_s, QString::number(WriterDeclarations)});
    std::unique_ptr<QProcess> dealers =
        startWriter({u"add-dealers"_s, data(), u"写入经销商"_s, QString::number(WriterDealers)});
    QVERIFY(declarations->waitForStarted());
    QVERIFY(dealers->waitForStarted());

    QStringList taken;
    // At most 12 backups, taken while the declaration writer is still running.
    while (declarations->state() != QProcess::NotRunning && taken.size() < 12) {
        const QString folder = backupNow();
        QVERIFY(!folder.isEmpty());
        taken.append(folder);
        // Waits up to 600 ms between backups, ending early when the writer finishes.
        declarations->waitForFinished(600);
    }
    for (QProcess* writer : {declarations.get(), dealers.get()}) {
        // A writer still running gets up to ten minutes to finish.
        QVERIFY(writer->state() == QProcess::NotRunning || writer->waitForFinished(600000));
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
        // The backups never held a writer up long enough to fail it.
        QVERIFY2(writer->exitCode() == 0, writer->readAll().right(2000).constData());
    }
    // Taken after both writers stopped, so this backup must hold every row.
    taken.append(backupNow());

    QList<qint64> counts;
    for (int i = 0; i < taken.size(); ++i) {
        // Each backup goes into its own new folder, so one restore cannot affect another.
        const QString restored = m_dir->filePath(u"Restored%1"_s.arg(i));
        const CliResult r = cli(restored, {u"restore"_s, taken.at(i)});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(r.out, QString());

        StoreCheck biz(restored + u"/BizData.dbf"_s);
        QCOMPARE(biz.integrity(), u"ok"_s);
        // An empty answer from run counts as success: the restored file must accept a write, not
        // only read back.
        QCOMPARE(biz.run(u"INSERT INTO TaxValuesText(TaxValuesText) VALUES ('integrity-check')"_s),
                 QString());
        QCOMPARE(biz.halfWrittenDeclarations(), QStringList());
        QCOMPARE(biz.repeatedVins(), 0);
        const qint64 n = biz.count(u"TaxValues"_s);
        QCOMPARE(n, listedRows(taken.at(i), u"BizData.dbf"_s, u"TaxValues"_s));
        counts.append(n);

        StoreCheck dealerStore(restored + u"/Enterprise.dbf"_s);
        QCOMPARE(dealerStore.integrity(), u"ok"_s);
        // A dealer with an empty name or tax number would be a row caught half-written.
        QCOMPARE(
            dealerStore
                .scalar(u"SELECT count(*) FROM Enterprise WHERE Name = '' OR TaxerNo = '' OR Name IS NULL"_s)
                .toInt(),
            0);
        // The dealer count must match the manifest, as for the declarations.
        QCOMPARE(dealerStore.count(u"Enterprise"_s),
                 listedRows(taken.at(i), u"Enterprise.dbf"_s, u"Enterprise"_s));
    }
    // Some backup caught the store part-way; the last one holds every row.
    QVERIFY2(std::any_of(counts.cbegin(), counts.cend() - 1,
                         [](qint64 n) { return n > 0 && n < WriterDeclarations; }),
             qPrintable(QStringList(taken).join(u' ')));
    // The writer added exactly WriterDeclarations rows to a store that started with none.
    QCOMPARE(counts.last(), WriterDeclarations);
    // The backups were taken in order and the writer only adds, so counts never fall from one
    // backup to the next.
    QVERIFY(std::is_sorted(counts.cbegin(), counts.cend()));
}

void TestBackupCli::fullDiskLeavesEarlierBackups()
{
    std::unique_ptr<QProcess> writer =
        startWriter({u"add-declarations"_s, data(), u"1"_s, u"0"_s, QString::number(FullDiskDeclarations)});
    QVERIFY(writer->waitForFinished(600000));
    QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer->exitCode(), 0);
    // Two backups made before the full-disk attempt, whose files must come through it unchanged.
    QVERIFY(!backupNow().isEmpty());
    QVERIFY(!backupNow().isEmpty());
    const QMap<QString, QByteArray> earlier = StoreFixture::fingerprint(dest());
    QVERIFY(QFileInfo(data() + u"/BizData.dbf"_s).size() > 200000);

    // The disk fills part-way through the copy: no file of this process may
    // grow past 100,000 bytes, and a write that would fails as on a full disk.
    QProcess p;
    p.setProcessEnvironment(m_env);
    // Runs in the child before the program starts: RLIMIT_FSIZE caps each file at 100,000 bytes,
    // and with SIGXFSZ ignored an oversized write fails with an error instead of ending the
    // process.
    p.setChildProcessModifier([] {
        const rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);
    });
    p.start(cliProgram(), {u"--data"_s, data(), u"backup"_s, dest()});
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // Exit code 1 with nothing on standard output: the failed backup names no folder.
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
    // failedText with an empty detail gives the leading part of the message; the rest must name
    // the file that did not fit.
    QVERIFY2(err.startsWith(StoreBackup::failedText(QString())) && err.contains(u"BizData.dbf"_s),
             qPrintable(err));
    // Nothing half-written is left, and the earlier backups are as they were.
    QCOMPARE(StoreFixture::fingerprint(dest()), earlier);

    // Room again: the next backup goes through and the store was not harmed.
    QVERIFY(!backupNow().isEmpty());
    StoreCheck biz(data() + u"/BizData.dbf"_s);
    QCOMPARE(biz.integrity(), u"ok"_s);
    QCOMPARE(biz.count(u"TaxValues"_s), FullDiskDeclarations);
}

void TestBackupCli::backupKeepSettingIsFollowed()
{
    // The same settings file the program reads, through the XDG_CONFIG_HOME set in init.
    IniSettingsStore settings(m_dir->filePath(u"config/vardeck"_s), nullptr);
    QVERIFY(settings.setString(SettingsStore::Hive::LocalMachine, Registry::settingsKey(),
                               BackupSettings::keepValue(), u"2"_s));
    QStringList made;
    for (int i = 0; i < 4; ++i)
        made.append(backupNow());
    // Keep 2 after four backups leaves the third and fourth; the list is sorted by name, so the
    // comparison expects names to sort in the order taken.
    QCOMPARE(StoreFixture::entries(dest()),
             QStringList({QFileInfo(made.at(2)).fileName(), QFileInfo(made.at(3)).fileName()}));
}

void TestBackupCli::clockBehindTheBackupsIsSaid()
{
    IniSettingsStore settings(m_dir->filePath(u"config/vardeck"_s), nullptr);
    QVERIFY(settings.setString(SettingsStore::Hive::LocalMachine, Registry::settingsKey(),
                               BackupSettings::keepValue(), u"1"_s));
    // A backup taken while the clock ran a year ahead.
    const QDateTime ahead = QDateTime::currentDateTime().addYears(1);
    // Made in this process with keep 1 and a time a year ahead, so the earlier folder looks newer
    // than any backup taken now.
    const StoreBackup::Result earlier =
        StoreBackup({data() + u"/BizData.dbf"_s, data() + u"/Enterprise.dbf"_s}).run(dest(), 1, ahead);
    QVERIFY2(earlier.done, qPrintable(earlier.message));

    const CliResult r = cli(data(), {u"backup"_s, dest()});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.outLines().size(), 1);
    QVERIFY(QFileInfo(r.outLines().first()).isDir());
    // Keep 1 still removes the backup dated ahead: only the one just taken remains.
    QCOMPARE(StoreFixture::entries(dest()), QStringList{QFileInfo(r.outLines().first()).fileName()});
    const QString said = StoreBackup::clockText(ahead, ahead);
    // Only the message's first word and the earlier backup's time are checked, since the rest
    // depends on both times.
    QVERIFY2(r.err.startsWith(said.section(u' ', 0, 0)) &&
                 r.err.contains(ahead.toString(u"yyyy-MM-dd HH:mm:ss"_s)),
             qPrintable(r.err));
}

void TestBackupCli::restoreRefusedWhileAProgramWrites()
{
    const QString backup = backupNow();
    QVERIFY(!backup.isEmpty());
    // 100,000 declarations keep the writer busy for the whole check.
    std::unique_ptr<QProcess> writer =
        startWriter({u"add-declarations"_s, data(), u"1"_s, u"0"_s, QString::number(100000)});
    QVERIFY(writer->waitForStarted());
    // Until its first row is in, the writer has the store open.
    QTRY_VERIFY_WITH_TIMEOUT(StoreCheck(data() + u"/BizData.dbf"_s).count(u"TaxValues"_s) > 0, 30000);

    const CliResult refused = cli(data(), {u"restore"_s, backup});
    QCOMPARE(refused.status, 1);
    // Refused with exit code 1 and the in-use message; the writer keeps running and no Replaced
    // folder is created.
    QCOMPARE(refused.err.trimmed(), StoreRestore::inUseText());
    QVERIFY(writer->state() == QProcess::Running);
    QVERIFY(!QFileInfo::exists(data() + u"/Replaced"_s));

    writer->kill();
    QVERIFY(writer->waitForFinished(30000));
    const CliResult r = cli(data(), {u"restore"_s, backup});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    StoreCheck biz(data() + u"/BizData.dbf"_s);
    QCOMPARE(biz.integrity(), u"ok"_s);
    // The backup was taken before any declaration was written, so the restored store has none.
    QCOMPARE(biz.count(u"TaxValues"_s), 0);
}

void TestBackupCli::restoreThatFailsPartWayPutsTheStoreBack()
{
    const QString biz = data() + u"/BizData.dbf"_s;
    const QString ent = data() + u"/Enterprise.dbf"_s;
    // The backup: a few declarations and many dealers, so that its dealers'
    // file is the one that does not fit.
    std::unique_ptr<QProcess> writer = startWriter({u"add-declarations"_s, data(), u"1"_s, u"0"_s, u"5"_s});
    QVERIFY(writer->waitForFinished(60000));
    {
        StoreCheck dealerStore(ent);
        // All 3000 dealers, each with a 60-character address, go in within one transaction.
        QCOMPARE(dealerStore.run(u"BEGIN"_s), QString());
        for (int i = 0; i < 3000; ++i)
            QCOMPARE(
                dealerStore.run(
                    u"INSERT INTO Enterprise (Name, Address, TaxerNo) VALUES ('经销商%1', '%2', '110108123456789')"_s
                        .arg(i)
                        .arg(QString(60, u'路'))),
                QString());
        QCOMPARE(dealerStore.run(u"COMMIT"_s), QString());
    }
    const QString backup = backupNow();
    QVERIFY(!backup.isEmpty());
    QVERIFY(QFileInfo(backup + u"/Enterprise.dbf"_s).size() > 400000);

    // The store moves on: more declarations, the dealers back to one.
    writer = startWriter({u"add-declarations"_s, data(), u"1"_s, u"100"_s, u"5"_s});
    QVERIFY(writer->waitForFinished(60000));
    {
        StoreCheck dealerStore(ent);
        QCOMPARE(dealerStore.run(u"DELETE FROM Enterprise WHERE ID > 1"_s), QString());
        // VACUUM shrinks the file after the delete, so the live dealers' file is small again.
        QCOMPARE(dealerStore.run(u"VACUUM"_s), QString());
    }
    const QStringList declarationsBefore = StoreFixture::declarations(biz);
    const QStringList dealersBefore = StoreFixture::dealerNames(ent);
    QCOMPARE(declarationsBefore.size(), 10);

    // The dealers' copy does not fit beside the store files: neither changes.
    QProcess p;
    p.setProcessEnvironment(m_env);
    p.setChildProcessModifier([] {
        // 200,000 bytes per file: less than the backup's dealers' file, which is checked to be
        // over 400,000.
        const rlimit limit{200000, 200000};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);
    });
    p.start(cliProgram(), {u"--data"_s, data(), u"restore"_s, backup});
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(err.startsWith(StoreRestore::failedText(QString())), qPrintable(err));
    QVERIFY2(err.contains(u"Enterprise.dbf"_s), qPrintable(err));

    QCOMPARE(StoreFixture::declarations(biz), declarationsBefore);
    QCOMPARE(StoreFixture::dealerNames(ent), dealersBefore);
    QCOMPARE(StoreCheck(biz).integrity(), u"ok"_s);
    QCOMPARE(StoreCheck(ent).integrity(), u"ok"_s);
}

void TestBackupCli::cutOffRestoreIsSettledByTheNextProgram_data()
{
    QTest::addColumn<QString>("stage"); // where the restore dies
    // restored true expects both files to hold the backup afterwards, false both to hold the live
    // store: never one of each.
    QTest::addColumn<bool>("restored"); // both files then hold the backup, else both the store
    QTest::addColumn<QString>("told");  // what the next program says

    QTest::newRow("new files prepared") << u"prepared"_s << false << u"unchanged"_s;
    QTest::newRow("store files taken") << u"taken"_s << false << u"unchanged"_s;
    QTest::newRow("replaced files kept aside") << u"kept aside"_s << false << u"unchanged"_s;
    QTest::newRow("about to replace") << u"replacing"_s << true << u"completed"_s;
    QTest::newRow("declarations replaced, dealers not")
        << u"replaced BizData.dbf"_s << true << u"completed"_s;
    QTest::newRow("both replaced") << u"replaced Enterprise.dbf"_s << true << u"completed"_s;
    // Dying after the restore finished leaves the backup in place and the next program says
    // nothing.
    QTest::newRow("finished, not yet tidied") << u"finished"_s << true << QString();
    // The prepared dealers' file no longer reads back as checked: the
    // declarations already replaced go back instead.
    QTest::newRow("declarations replaced, prepared dealers damaged")
        << u"replaced BizData.dbf damaged"_s << false << u"rolled back"_s;
}

void TestBackupCli::cutOffRestoreIsSettledByTheNextProgram()
{
    QFETCH(QString, stage);
    QFETCH(bool, restored);
    QFETCH(QString, told);
    const QString biz = data() + u"/BizData.dbf"_s;
    const QString ent = data() + u"/Enterprise.dbf"_s;
    std::unique_ptr<QProcess> writer = startWriter({u"add-declarations"_s, data(), u"1"_s, u"0"_s, u"5"_s});
    QVERIFY(writer->waitForFinished(60000));
    const QString backup = backupNow();
    QVERIFY(!backup.isEmpty());
    const QStringList backupDeclarations = StoreFixture::declarations(backup + u"/BizData.dbf"_s);
    const QStringList backupDealers = StoreFixture::dealerNames(backup + u"/Enterprise.dbf"_s);
    writer = startWriter({u"add-declarations"_s, data(), u"1"_s, u"100"_s, u"5"_s});
    QVERIFY(writer->waitForFinished(60000));
    const CliResult added =
        cli(data(), {u"add-enterprise"_s, u"乙汽车销售公司"_s, u"地址"_s, u"020"_s, u"110108123456780"_s,
                     u"111010800"_s, u"工行"_s, u"1"_s, u"5261"_s, u"110"_s});
    QVERIFY2(added.status == 0, qPrintable(added.err));
    const QStringList liveDeclarations = StoreFixture::declarations(biz);
    const QStringList liveDealers = StoreFixture::dealerNames(ent);
    QCOMPARE(liveDeclarations.size(), 10);
    QCOMPARE(backupDeclarations.size(), 5);
    QVERIFY(liveDealers != backupDealers);

    // chopped(8) drops the 8 characters of " damaged", space included.
    const bool damage = stage.endsWith(u" damaged"_s);
    QProcess cut;
    cut.start(program(u"restore_until"_s), {data(), backup, damage ? stage.chopped(8) : stage});
    QVERIFY(cut.waitForFinished(60000));
    // restore_until kills itself at the stage, so a crash exit means the stage was reached;
    // reaching the end instead it exits with 3 and the message is shown.
    QVERIFY2(cut.exitStatus() == QProcess::CrashExit, cut.readAllStandardError().constData());
    if (damage)
        overwrite(data() + u"/.restoring/Enterprise.dbf"_s, 100, "damaged");

    // The next program to open the data folder, whichever it is.
    const CliResult next = cli(data(), {u"enterprises"_s});
    QVERIFY2(next.status == 0, qPrintable(next.err));
    const QStringList aside = QDir(data() + u"/Replaced"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The first folder under Replaced, with native separators as the message prints it; empty when
    // none exists.
    const QString asideFolder = QDir::toNativeSeparators(data() + u"/Replaced/"_s + aside.value(0));
    if (told == u"unchanged"_s) {
        QCOMPARE(next.err.trimmed(), StoreRestore::interruptedUnchangedText(backup));
    } else if (told == u"completed"_s) {
        QCOMPARE(next.err.trimmed(), StoreRestore::interruptedCompletedText(backup, asideFolder));
    } else if (told == u"rolled back"_s) {
        // The reason in the rolled-back message varies, so only the text before the first
        // full-width opening parenthesis is compared, then the file name and the aside folder at
        // the end.
        const QString start = StoreRestore::interruptedRolledBackText(backup, QString(), asideFolder);
        QVERIFY2(next.err.startsWith(start.section(u'（', 0, 0)) && next.err.contains(u"Enterprise.dbf"_s) &&
                     next.err.trimmed().endsWith(asideFolder),
                 qPrintable(next.err));
    } else {
        QCOMPARE(next.err, QString());
    }
    QCOMPARE(StoreFixture::declarations(biz), restored ? backupDeclarations : liveDeclarations);
    QCOMPARE(StoreFixture::dealerNames(ent), restored ? backupDealers : liveDealers);
    QCOMPARE(StoreCheck(biz).integrity(), u"ok"_s);
    QCOMPARE(StoreCheck(ent).integrity(), u"ok"_s);
    // Settling removes the .restoring folder whatever the outcome.
    QVERIFY(!QFileInfo::exists(data() + u"/.restoring"_s));

    // Settled once: the program after it has nothing to say.
    const CliResult after = cli(data(), {u"list"_s});
    QCOMPARE(after.status, 0);
    QCOMPARE(after.err, QString());
}

void TestBackupCli::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    // An empty value leaves VARDECK_DATABASE unset, so the row uses the SQLite files.
    QTest::addColumn<QString>("database"); // VARDECK_DATABASE
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");

    QTest::newRow("backup without DEST") << QStringList{u"backup"_s} << QString() << 2 << u"backup DEST"_s;
    QTest::newRow("restore with two folders")
        << QStringList{u"restore"_s, u"a"_s, u"b"_s} << QString() << 2 << u"restore SRC"_s;
    // Nobody listens there: nothing is written, the files are not taken instead.
    const QString server = u"postgresql://clerk@127.0.0.1:1/vardeck"_s;
    QTest::newRow("backup of a server that is not there")
        << QStringList{u"backup"_s, u"@DEST"_s} << server << 1 << u"clerk@127.0.0.1:1/vardeck"_s;
    // A backup of the files holds nothing a server could take.
    QTest::newRow("restore of the files' backup onto a server")
        << QStringList{u"restore"_s, u"@FILES"_s} << server << 1
        << StoreRestore::incompleteText(u"备份清单里没有 vardeck.dump"_s);
    QTest::newRow("restore of a damaged backup") << QStringList{u"restore"_s, u"@DAMAGED"_s} << QString() << 1
                                                 << StoreRestore::damagedText(u"BizData.dbf"_s);
}

void TestBackupCli::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, database);
    QFETCH(int, status);
    QFETCH(QString, said);

    // The placeholders stand for backups that can only be made once the test runs, after the data
    // rows are built.
    if (args.contains(u"@DAMAGED"_s)) {
        const QString backup = backupNow();
        // Backups are read-only; the permission is lifted before truncating the copy to 4096
        // bytes.
        QVERIFY(StoreFixture::makeWritable(backup + u"/BizData.dbf"_s));
        QVERIFY(QFile::resize(backup + u"/BizData.dbf"_s, 4096));
        args.replace(args.indexOf(u"@DAMAGED"_s), backup);
    }
    if (args.contains(u"@FILES"_s))
        args.replace(args.indexOf(u"@FILES"_s), backupNow());
    args.replaceInStrings(u"@DEST"_s, dest());
    // m_env changes only for this row; init restores it before the next.
    if (!database.isEmpty())
        m_env.insert(u"VARDECK_DATABASE"_s, database);
    // Taken after the row's backups are made, over the whole temporary folder, so a refusal must
    // change nothing at all, settings and backups included.
    const QMap<QString, QByteArray> before = StoreFixture::fingerprint(m_dir->path());

    const CliResult r = cli(data(), args);
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QCOMPARE(StoreFixture::fingerprint(m_dir->path()), before);
}

void TestBackupCli::usageNamesBothCommands()
{
    // An empty data folder passes the arguments as they are, without --data.
    const CliResult r = cli(QString(), {u"--help"_s});
    QCOMPARE(r.status, 0);
    // The usage lines are indented by two spaces.
    QVERIFY(r.outLines().contains(u"  backup DEST"_s));
    QVERIFY(r.outLines().contains(u"  restore SRC"_s));
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestBackupCli)
#include "tst_backupcli.moc"
