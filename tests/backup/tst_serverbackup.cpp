/*
 * Backs up a store held on a PostgreSQL server and restores it, against a test server started once
 * for the whole test case, with a fresh temporary folder for each test. A typical test creates a
 * numbered database with newDatabase, fills it through the program's store classes with fill, and
 * backs it up with StoreBackup into dest(). It then restores through a StoreCopy into another new
 * database and compares the two with rows(), table by table. Checking connections are cached by
 * name in connection(), and cleanup removes all of them before the folder goes. Failure cases
 * check the refusal's text and, through objects(), that the target was left as it was or empty.
 */
#include "backup/BackupCheck.h"
#include "backup/BackupManifest.h"
#include "backup/BackupRotation.h"
#include "backup/DailyBackup.h"
#include "backup/StoreBackup.h"
#include "store/DBClass.h"
#include "store/DatabaseUrl.h"
#include "store/EDBClass.h"
#include "store/ServerConnection.h"
#include "store/ServerStoreCopy.h"
#include "store/StoreCopy.h"
#include "tests/CliRunner.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/seats/PgTestServer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The one time every backup here is stamped with; backupRestoresWhole expects it in the folder
// name as 2026-12-13_08-01-00.
const QDateTime Moment(QDate(2026, 12, 13), QTime(8, 1, 0));

// A declaration's 29 values; Chinese text, an apostrophe, a backslash and a
// line break inside a value travel with it.
QString payload(int n)
{
    // Starts from DBClass::PayloadValues empty values and fills a few positions. n goes into two
    // of them so each declaration differs: for n=3, index 10 pads n to 8 digits, giving
    // LSVAU033000000003.
    QStringList values(DBClass::PayloadValues, QString());
    values[0] = u"20070430"_s;
    values[3] = u"王五'的\\车 %1"_s.arg(n);
    values[10] = u"LSVAU0330%1"_s.arg(n, 8, 10, QLatin1Char('0'));
    values[25] = u"配置：天窗\t真皮座椅"_s;
    return values.join(u'\n');
}

// Renders a cell for comparison: NULL becomes <null> so it differs from an empty string, and dates
// use a fixed yyyy-MM-dd form so the text does not depend on locale.
QString text(const QVariant& v)
{
    if (v.isNull())
        return u"<null>"_s;
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    return v.toString();
}

} // namespace

// Backups of a store on a PostgreSQL server and their restore, against a
// server of the test's own.
class TestServerBackup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void backupRestoresWhole();
    void ownerWithoutRightsOfItsOwn();
    void countsAreTheArchivesOwn();
    void refusesDatabaseWithContent_data();
    void refusesDatabaseWithContent();
    void failureOnTheWayLeavesDatabaseEmpty();
    void damagedBackupRefused_data();
    void damagedBackupRefused();
    void unreachableServerFailsWithoutFolder();
    void dailyBackupOnTheServer();
    void commandLineBackupAndRestore();

private:
    QString newDatabase();
    QSqlDatabase connection(const QString& database);
    // Every row of a table, every column, in key order, as text.
    QList<QStringList> rows(const QString& database, const QString& table);
    // The tables, sequences and views of the database's own schema.
    QStringList objects(const QString& database);
    // Three dealers and twelve declarations, of which the second was deleted.
    void fill(const QString& database);
    StoreBackup::Result backup(const QString& database);
    std::unique_ptr<StoreCopy> copyOf(const QString& database);
    QString dest() const { return m_dir->filePath(u"Backup"_s); }

    std::unique_ptr<PgTestServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_databases = 0;
};

// The server lives across all tests, so databases from earlier tests stay on it; newDatabase's
// counter keeps the names apart.
void TestServerBackup::initTestCase()
{
    VARDECK_START_TEST_SERVER(m_server);
}

void TestServerBackup::cleanupTestCase()
{
    m_server.reset();
}

void TestServerBackup::init()
{
    // Each test gets its own folder, so dest() never holds another test's backups.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestServerBackup::cleanup()
{
    // Every named connection is dropped after each test, so connection() never hands a later test
    // a cached handle.
    for (const QString& name : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(name);
    m_dir.reset();
}

QString TestServerBackup::newDatabase()
{
    // m_databases is never reset, so names run backup_1, backup_2 and so on across the whole case.
    // A failed create only logs the server's error and still returns the name.
    const QString name = u"backup_%1"_s.arg(++m_databases);
    if (!m_server->createDatabase(name))
        qWarning() << m_server->error();
    return name;
}

QSqlDatabase TestServerBackup::connection(const QString& database)
{
    // Each database gets one connection, named check-<database>, which later calls reuse.
    const QString name = u"check-"_s + database;
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
    QString error;
    DatabaseUrl::parse(m_server->url(database), &error)->applyTo(db);
    if (!db.open())
        qWarning() << db.lastError().text();
    return db;
}

QList<QStringList> TestServerBackup::rows(const QString& database, const QString& table)
{
    QList<QStringList> out;
    QSqlQuery q(connection(database));
    // Ordering by ID, then by the first column, gives a fixed order for comparing two databases
    // row by row. On a failed query, the single error row makes any comparison with real rows fail
    // and shows the cause.
    if (!q.exec(u"SELECT * FROM %1 ORDER BY ID, 1"_s.arg(table))) {
        out.append({u"error: "_s + q.lastError().text()});
        return out;
    }
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row.append(q.record().fieldName(i).toLower() + u'=' + text(q.value(i)));
        out.append(row);
    }
    return out;
}

QStringList TestServerBackup::objects(const QString& database)
{
    QStringList out;
    QSqlQuery q(connection(database));
    // Kinds r, S and v are PostgreSQL's catalog codes for tables, sequences and views. Sorting by
    // name lets two lists compare directly, and an empty list means none of these exist in public.
    if (!q.exec(u"SELECT relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                "WHERE n.nspname = 'public' AND relkind IN ('r', 'S', 'v') ORDER BY 1"_s))
        return {u"error: "_s + q.lastError().text()};
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

void TestServerBackup::fill(const QString& database)
{
    QString error;
    // Writes through EDBClass and DBClass on the database's URL, the same classes the tests use
    // elsewhere to reach a store.
    const StoreLocation location(*DatabaseUrl::parse(m_server->url(database), &error));
    EDBClass dealers(location);
    // Three dealers, one with an apostrophe in its name, all with the same remaining fields.
    for (const QString& name : {u"昆明华丰汽车销售有限公司"_s, u"Li's Motors"_s, u"大理汽车贸易公司"_s})
        QVERIFY2(dealers.SetIniData(name, u"长江路1号"_s, u"08886666"_s, u"530102123456789"_s, u"153010200"_s,
                                    u"工商银行"_s, u"62220001"_s, u"5261"_s, u"173"_s),
                 qPrintable(dealers.GetErrInfo()));
    DBClass business(location);
    for (int n = 1; n <= 12; ++n) {
        qint64 id = 0;
        // The date and the third argument alternate with n's parity: n=1 gives 2007-04-30 and 2,
        // and n=2 gives 2007-04-29 and 1.
        QCOMPARE(business.addDeclaration(payload(n), QDate(2007, 4, 29 + n % 2), n % 2 + 1, &id),
                 DBClass::StoreOutcome::Stored);
    }
    // Deleting ID 2 leaves 11 declarations and a gap in the keys; an empty string means the delete
    // reported no error.
    QCOMPARE(business.DeleteRec(u"TaxValues"_s, u"ID"_s, u"2"_s), QString());
}

std::unique_ptr<StoreCopy> TestServerBackup::copyOf(const QString& database)
{
    const QString url = m_server->url(database);
    // Both locations given to StoreCopy::of name the one database, so the result serves for
    // backing it up and for restoring into it alike.
    return StoreCopy::of(StoreLocation::choose(QString(), url), StoreLocation::choose(QString(), url));
}

StoreBackup::Result TestServerBackup::backup(const QString& database)
{
    // Keeps up to 30 backups in dest(), stamped with Moment.
    return StoreBackup(copyOf(database)).run(dest(), 30, Moment);
}

void TestServerBackup::backupRestoresWhole()
{
    const QString live = newDatabase();
    fill(live);
    const StoreBackup::Result r = backup(live);
    QVERIFY2(r.done, qPrintable(r.message));
    QVERIFY2(r.folder.endsWith(u"/2026-12-13_08-01-00"_s), qPrintable(r.folder));
    // A server store's backup holds just two files, the list and the archive, in name order.
    QCOMPARE(QDir(r.folder).entryList(QDir::Files, QDir::Name),
             (QStringList{BackupManifest::fileName(), ServerStoreCopy::archiveName()}));

    QString error;
    const std::optional<BackupManifest> manifest = BackupManifest::load(r.folder, &error);
    QVERIFY2(manifest, qPrintable(error));
    const BackupManifest::Entry* entry = manifest->entry(ServerStoreCopy::archiveName());
    QVERIFY(entry);
    // Row counts are keyed by lower-case, schema-qualified table names: 3 dealers, and 12
    // declarations minus the deleted one.
    QCOMPARE(entry->rows.value(u"public.enterprise"_s), 3);
    QCOMPARE(entry->rows.value(u"public.taxvalues"_s), 11);
    QVERIFY(entry->size > 0);
    // Read-only, as on the files: nothing that opens it changes it.
    QVERIFY(!(QFile::permissions(QDir(r.folder).filePath(entry->fileName)) & QFile::WriteOwner));

    const QString copy = newDatabase();
    const StoreCopy::Restored restored = copyOf(copy)->restore(r.folder, Moment);
    QVERIFY2(restored.done, qPrintable(restored.message));
    for (const QString& table : {u"Enterprise"_s, u"TaxValues"_s, u"TaxValuesVin"_s}) {
        const QList<QStringList> expected = rows(live, table);
        // Two empty tables would compare equal and prove nothing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(rows(copy, table), expected);
    }
    // The planner knows the restored rows at once, not once autovacuum has
    // come round: else the imports' VIN lookups read the whole window table.
    QSqlQuery planner(connection(copy));
    QVERIFY(planner.exec(
                u"SELECT count(*) FROM pg_stats WHERE tablename = 'taxvaluesvin' AND attname = 'win'"_s) &&
            planner.next());
    // A single pg_stats row for taxvaluesvin.win shows that statistics exist for the restored
    // table.
    QCOMPARE(planner.value(0).toInt(), 1);
    // The keys go on from where the backup's left off, and the text index
    // keeps up with the restored store.
    QString urlError;
    DBClass business(StoreLocation(*DatabaseUrl::parse(m_server->url(copy), &urlError)));
    qint64 id = 0;
    QCOMPARE(business.addDeclaration(payload(13), QDate(2007, 5, 1), 1, &id), DBClass::StoreOutcome::Stored);
    // The deleted ID 2 is not reused and keys continue after 12, so the new declaration gets 13
    // and 12 rows then exist.
    QCOMPARE(id, 13);
    QCOMPARE(rows(copy, u"TaxValues"_s).size(), 12);
}

// As on a dealer's server: the clerks' login owns its database and has no
// rights beyond it, and the restore's objects become that login's.
void TestServerBackup::ownerWithoutRightsOfItsOwn()
{
    QSqlQuery admin(connection(u"postgres"_s));
    // The role is created only when missing, so the statement succeeds whether or not clerk
    // already exists.
    QVERIFY2(admin.exec(u"DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'clerk') THEN "
                        "CREATE ROLE clerk LOGIN; END IF; END $$"_s),
             qPrintable(admin.lastError().text()));
    const QString live = u"owned_live"_s;
    const QString copy = u"owned_copy"_s;
    // These two fixed names, not newDatabase's, are created with clerk as their owner.
    for (const QString& name : {live, copy})
        QVERIFY2(admin.exec(u"CREATE DATABASE %1 OWNER clerk"_s.arg(name)),
                 qPrintable(admin.lastError().text()));
    auto clerkUrl = [&](const QString& database) {
        // Builds the clerk's URL by swapping the user in the test server's URL, which works only
        // while that URL contains //vardeck@.
        return m_server->url(database).replace(u"//vardeck@"_s, u"//clerk@"_s);
    };
    QString error;
    // Connects as clerk under its own connection name, which is removed right after; fill then
    // writes through the test server's own URL.
    QCOMPARE(ServerConnection::open(*DatabaseUrl::parse(clerkUrl(live), &error), u"clerk-fill"_s), QString());
    QSqlDatabase::removeDatabase(u"clerk-fill"_s);
    fill(live);

    auto copyAs = [&](const QString& database) {
        const StoreLocation location = StoreLocation::choose(QString(), clerkUrl(database));
        return StoreCopy::of(location, location);
    };
    // Backup and restore both run as clerk, the owner of both databases, with no other rights.
    const StoreBackup::Result r = StoreBackup(copyAs(live)).run(dest(), 30, Moment);
    QVERIFY2(r.done, qPrintable(r.message));
    const StoreCopy::Restored restored = copyAs(copy)->restore(r.folder, Moment);
    QVERIFY2(restored.done, qPrintable(restored.message));
    QCOMPARE(rows(copy, u"TaxValues"_s), rows(live, u"TaxValues"_s));
    QSqlQuery q(connection(copy));
    QVERIFY(q.exec(
        u"SELECT DISTINCT pg_get_userbyid(relowner) FROM pg_class WHERE relname ILIKE 'taxvalues%'"_s));
    QVERIFY(q.next());
    // Exactly one distinct owner, clerk, for every taxvalues relation in the copy: one row, then
    // none.
    QCOMPARE(q.value(0).toString(), u"clerk"_s);
    QVERIFY(!q.next());
}

// A seat writing throughout: the counts in the list are those of the rows
// the archive holds, not of a moment before or after it.
void TestServerBackup::countsAreTheArchivesOwn()
{
    const QString live = newDatabase();
    fill(live);
    // The writer opens its own connection inside its thread, because a QSqlDatabase connection may
    // be used only by the thread that created it.
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    const QString url = m_server->url(live);
    std::unique_ptr<QThread> writer(QThread::create([&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"writer"_s);
            QString error;
            DatabaseUrl::parse(url, &error)->applyTo(db);
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(u"INSERT INTO TaxValues (TaxValues, FillDate, EID) VALUES (?, '2007-05-01', 1)"_s);
                // Inserts continue until stop is set; written counts only the inserts that
                // succeeded.
                for (int n = 100; !stop; ++n) {
                    q.addBindValue(payload(n));
                    if (q.exec())
                        ++written;
                }
            }
        }
        QSqlDatabase::removeDatabase(u"writer"_s);
    }));
    writer->start();
    // The backup starts only after more than 200 inserts, and the writer goes on for 200 more
    // after it, so writes surround the whole backup.
    QTRY_VERIFY_WITH_TIMEOUT(written > 200, 60000);
    const StoreBackup::Result r = backup(live);
    const int before = written;
    QTRY_VERIFY_WITH_TIMEOUT(written > before + 200, 60000);
    stop = true;
    writer->wait();
    QVERIFY2(r.done, qPrintable(r.message));

    QString error;
    const std::optional<BackupManifest> manifest = BackupManifest::load(r.folder, &error);
    QVERIFY2(manifest, qPrintable(error));
    const qint64 counted = manifest->entries.first().rows.value(u"public.taxvalues"_s);
    // Above the 11 filled rows plus the 200 written before the backup began, and below the final
    // count, so the list counted neither an earlier nor a later moment.
    QVERIFY(counted > 11 + 200);
    QVERIFY(counted < rows(live, u"TaxValues"_s).size());

    const QString copy = newDatabase();
    const StoreCopy::Restored restored = copyOf(copy)->restore(r.folder, Moment);
    QVERIFY2(restored.done, qPrintable(restored.message));
    // The restored table holds exactly the listed count, which ties the list to the archive's own
    // rows.
    QCOMPARE(rows(copy, u"TaxValues"_s).size(), counted);
}

void TestServerBackup::refusesDatabaseWithContent_data()
{
    // declarations picks whether the target gets fill's rows or only a dealer-store connection;
    // named is the table text the refusal must contain.
    QTest::addColumn<bool>("declarations");
    QTest::addColumn<QString>("named");

    // A seat started on it made the tables, empty.
    QTest::newRow("a seat's empty tables") << false << u"表 public.taxvalues（0 行）"_s;
    QTest::newRow("declarations") << true << u"表 public.taxvalues（11 行）"_s;
}

void TestServerBackup::refusesDatabaseWithContent()
{
    QFETCH(bool, declarations);
    QFETCH(QString, named);

    const QString live = newDatabase();
    fill(live);
    const StoreBackup::Result r = backup(live);
    QVERIFY2(r.done, qPrintable(r.message));

    const QString target = newDatabase();
    if (declarations) {
        fill(target);
    } else {
        QString error;
        EDBClass dealers(StoreLocation(*DatabaseUrl::parse(m_server->url(target), &error)));
        QVERIFY(dealers.isConnected());
    }
    // Rows and objects are recorded first, so the test can show the refusal changed nothing.
    const QList<QStringList> before = rows(target, u"TaxValues"_s);
    const QStringList objectsBefore = objects(target);

    const StoreCopy::Restored restored = copyOf(target)->restore(r.folder, Moment);
    QVERIFY(!restored.done);
    // The refusal starts with the database's user@ address and names every table that has content,
    // here enterprise as well as taxvalues.
    QVERIFY2(restored.message.startsWith(u"数据库 vardeck@"_s), qPrintable(restored.message));
    QVERIFY2(restored.message.contains(named), qPrintable(restored.message));
    QVERIFY2(restored.message.contains(u"表 public.enterprise"_s), qPrintable(restored.message));
    QCOMPARE(rows(target, u"TaxValues"_s), before);
    QCOMPARE(objects(target), objectsBefore);
}

// An object the archive also makes stops the restore after its tables were
// made: all of it is rolled back.
void TestServerBackup::failureOnTheWayLeavesDatabaseEmpty()
{
    const QString live = newDatabase();
    fill(live);
    const StoreBackup::Result r = backup(live);
    QVERIFY2(r.done, qPrintable(r.message));

    const QString target = newDatabase();
    QSqlQuery q(connection(target));
    // objects() lists no functions, so the target still counts as empty, and the name clash only
    // shows part-way through the restore.
    QVERIFY2(q.exec(u"CREATE FUNCTION taxvalues_rows_added() RETURNS trigger LANGUAGE plpgsql AS "
                    "$$ BEGIN RETURN NULL; END $$"_s),
             qPrintable(q.lastError().text()));

    const StoreCopy::Restored restored = copyOf(target)->restore(r.folder, Moment);
    QVERIFY(!restored.done);
    QVERIFY2(restored.message.startsWith(u"恢复没有完成，数据库 vardeck@"_s), qPrintable(restored.message));
    QVERIFY2(restored.message.contains(u"taxvalues_rows_added"_s), qPrintable(restored.message));
    // No table, sequence or view is left, so everything made before the clash was undone.
    QCOMPARE(objects(target), QStringList());
}

void TestServerBackup::damagedBackupRefused_data()
{
    // damage picks how the backup is spoiled; said is text the refusal must contain.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("said");

    QTest::newRow("a byte changed") << u"byte"_s << u"vardeck.dump 的内容与备份时不同"_s;
    // The list agrees with the archive's bytes, but not with its rows.
    QTest::newRow("rows listed wrong") << u"rows"_s << u"表 public.taxvalues 应有 12 行，现有 11 行"_s;
    // A file that only starts like an archive, with its list measured again to match it, so only
    // pg_restore itself can reject it.
    QTest::newRow("not an archive") << u"garbage"_s << u"pg_restore 没有完成"_s;
}

void TestServerBackup::damagedBackupRefused()
{
    QFETCH(QString, damage);
    QFETCH(QString, said);

    const QString live = newDatabase();
    fill(live);
    const StoreBackup::Result r = backup(live);
    QVERIFY2(r.done, qPrintable(r.message));
    const QString archive = QDir(r.folder).filePath(ServerStoreCopy::archiveName());
    const QString listFile = QDir(r.folder).filePath(BackupManifest::fileName());
    // The backup's files are written read-only, so the owner is given write access before they are
    // spoiled.
    QVERIFY(QFile::setPermissions(archive, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions(listFile, QFile::ReadOwner | QFile::WriteOwner));
    QString error;
    BackupManifest manifest = *BackupManifest::load(r.folder, &error);
    if (damage == u"byte"_s) {
        QFile f(archive);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // XOR with 0x20 on the middle byte changes the content but not the size, so only the
        // checksum can catch it.
        f.seek(f.size() / 2);
        const char c = f.peek(1).at(0);
        f.write(QByteArray(1, static_cast<char>(c ^ 0x20)));
    } else {
        if (damage == u"garbage"_s) {
            QFile f(archive);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("PGDMP but not really an archive");
        }
        BackupManifest::Entry& entry = manifest.entries.first();
        // Size and SHA-256 are taken again from the current archive, so the list matches its
        // bytes. In the rows case the count then goes from 11 to 12, so only the restore's row
        // check disagrees.
        QVERIFY(BackupManifest::measure(archive, &entry.size, &entry.sha256));
        if (damage == u"rows"_s)
            entry.rows[u"public.taxvalues"_s] = 12;
        // The read-only list is deleted and save writes it afresh; an empty return means it
        // succeeded.
        QVERIFY(QFile::remove(listFile));
        QCOMPARE(manifest.save(r.folder), QString());
    }

    const QString target = newDatabase();
    const StoreCopy::Restored restored = copyOf(target)->restore(r.folder, Moment);
    QVERIFY(!restored.done);
    QVERIFY2(restored.message.startsWith(u"备份已损坏，没有恢复："_s), qPrintable(restored.message));
    QVERIFY2(restored.message.contains(said), qPrintable(restored.message));
    // Whatever the damage, the target ends up without tables, sequences or views.
    QCOMPARE(objects(target), QStringList());
}

void TestServerBackup::unreachableServerFailsWithoutFolder()
{
    // Port 1 on the loopback address, where the test expects no server to be listening.
    const QString url = u"postgresql://vardeck@127.0.0.1:1/vardeck"_s;
    const StoreBackup::Result r = StoreBackup(StoreCopy::of(StoreLocation::choose(QString(), url),
                                                            StoreLocation::choose(QString(), url)))
                                      .run(dest(), 30, Moment);
    QVERIFY(!r.done);
    // failedText with an empty cause gives the fixed start of a failure message, and the server's
    // address must follow.
    QVERIFY2(r.message.startsWith(StoreBackup::failedText(QString())), qPrintable(r.message));
    QVERIFY2(r.message.contains(u"vardeck@127.0.0.1:1/vardeck"_s), qPrintable(r.message));
    // The backup folder was made for it, and goes with it.
    QVERIFY(!QFileInfo::exists(dest()));
}

// Each seat's first start of a day takes one into its own backup folder.
void TestServerBackup::dailyBackupOnTheServer()
{
    const QString live = newDatabase();
    fill(live);
    MockUserPrompt prompt;
    // The prompt would receive any failure message; none is expected here.
    DailyBackup daily(copyOf(live), dest(), 30, prompt);
    QSignalSpy finished(&daily, &DailyBackup::finished);

    QVERIFY(daily.startIfDue(Moment));
    QVERIFY(finished.wait(120000));
    // On success, the signal's second value is the new backup's folder; on failure it carries the
    // message.
    QVERIFY2(finished.first().at(0).toBool(), qPrintable(finished.first().at(1).toString()));
    QCOMPARE(BackupRotation(dest()).backups(), QStringList{finished.first().at(1).toString()});
    // A later start on the same day returns false and takes nothing.
    QVERIFY(!daily.startIfDue(Moment.addSecs(3600)));
    QCOMPARE(prompt.shown.size(), 0);

    const QString copy = newDatabase();
    const StoreCopy::Restored restored = copyOf(copy)->restore(finished.first().at(1).toString(), Moment);
    QVERIFY2(restored.done, qPrintable(restored.message));
    QCOMPARE(rows(copy, u"Enterprise"_s), rows(live, u"Enterprise"_s));
}

void TestServerBackup::commandLineBackupAndRestore()
{
    // The command-line program must exist; its path is printed when it does not.
    QVERIFY2(QFile::exists(cliProgram()), qPrintable(cliProgram()));
    const QString live = newDatabase();
    fill(live);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // VARDECK_DATABASE points the program at the live database rather than at store files in the
    // data folder.
    env.insert(u"VARDECK_DATABASE"_s, m_server->url(live));
    const QString data = m_dir->filePath(u"Data"_s);
    const CliResult saved = runCli(data, {u"backup"_s, dest()}, env);
    QVERIFY2(saved.status == 0, qPrintable(saved.err));
    // backup prints exactly one line, the folder it made.
    QCOMPARE(saved.outLines().size(), 1);
    const QString folder = saved.outLines().first();
    QVERIFY(QFileInfo::exists(QDir(folder).filePath(ServerStoreCopy::archiveName())));
    // Nothing of the server's is written into the data folder.
    QVERIFY(!QFileInfo::exists(data + u"/BizData.dbf"_s));

    const QString target = newDatabase();
    env.insert(u"VARDECK_DATABASE"_s, m_server->url(target));
    const CliResult restored = runCli(data, {u"restore"_s, folder}, env);
    QVERIFY2(restored.status == 0, qPrintable(restored.err));
    // A successful restore prints nothing on standard output.
    QCOMPARE(restored.out, QString());
    QCOMPARE(rows(target, u"TaxValues"_s), rows(live, u"TaxValues"_s));

    // Again into the same database: it is no longer empty.
    const CliResult again = runCli(data, {u"restore"_s, folder}, env);
    // A second restore into the now-filled database exits with 1 and names the 11-row taxvalues
    // table on standard error.
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(u"表 public.taxvalues（11 行）"_s), qPrintable(again.err));
}

QTEST_GUILESS_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
