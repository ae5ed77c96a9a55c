#include "store/ServerConnection.h"
#include "store/StoreMigration.h"
#include "tests/seats/MigrationFixture.h"

#include <chrono>
#include <future>
#include <thread>

using namespace Qt::Literals::StringLiterals;

// The store's move of a data folder's files onto an empty PostgreSQL
// database: whole or not at all, the files only read.
class TestStoreMigration : public QObject, private MigrationFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void copiesEverythingKeysKept();
    void deletedLastKeysAreNotGivenAgain();
    void emptyTextsMoveAsThemselves();
    void keyCounterAtTheEdge_data();
    void keyCounterAtTheEdge();
    void refusesTargetWithData_data();
    void refusesTargetWithData();
    void refusesWhatTheServerCannotHold_data();
    void refusesWhatTheServerCannotHold();
    void waitsForAWriter_data();
    void waitsForAWriter();
    void unreadableFiles_data();
    void unreadableFiles();
    void failureOnTheWayLeavesNothing_data();
    void failureOnTheWayLeavesNothing();
    void releasesFilesAndServer_data();
    void releasesFilesAndServer();

private:
    StoreMigration::Result migrate() { return StoreMigration(businessFile(), dealerFile()).run(url()); }
    // The files as the clerk's programs left them, for comparing after.
    QList<QStringList> fileRows();
};

void TestStoreMigration::initTestCase()
{
    VARDECK_START_TEST_SERVER(m_server);
}

void TestStoreMigration::cleanupTestCase()
{
    m_server.reset();
}

void TestStoreMigration::init()
{
    makeFolderAndDatabase();
}

void TestStoreMigration::cleanup()
{
    dropConnections();
}

QList<QStringList> TestStoreMigration::fileRows()
{
    const QList<QStringList> all =
        rows(source(u"Enterprise.dbf"_s), u"Enterprise"_s) + rows(source(u"BizData.dbf"_s), u"TaxValues"_s);
    for (const QString& name : {u"Enterprise.dbf"_s, u"BizData.dbf"_s})
        QSqlDatabase::removeDatabase(u"source-"_s + name);
    return all;
}

void TestStoreMigration::copiesEverythingKeysKept()
{
    fillSource();
    const StoreMigration::Result r = migrate();
    QCOMPARE(r.message, QString());
    QVERIFY(r.done);
    QCOMPARE(r.dealers, 3);
    QCOMPARE(r.declarations, 11);

    // Every column of every row, keys and all, as the files hold them.
    for (const auto& [table, fileName] :
         {std::pair{u"Enterprise"_s, u"Enterprise.dbf"_s}, std::pair{u"TaxValues"_s, u"BizData.dbf"_s}})
        QCOMPARE(rows(server(), table), rows(source(fileName), table));
    // The planner knows the moved rows at once, not once autovacuum has come
    // round: else the imports' VIN lookups read the whole window table.
    QSqlQuery planner(server());
    QVERIFY(planner.exec(u"SELECT reltuples FROM pg_class WHERE relname = 'taxvalues'"_s) && planner.next());
    QCOMPARE(planner.value(0).toLongLong(), 11);

    // The next key continues after the largest.
    DBClass business(url());
    qint64 id = 0;
    QCOMPARE(business.addDeclaration(payload(13), QDate(2007, 5, 1), 1, &id), DBClass::StoreOutcome::Stored);
    QCOMPARE(id, 13);
    EDBClass dealers(url());
    QVERIFY(addDealer(dealers, u"新的经销商"_s, &id));
    QCOMPARE(id, 4);
    // The duplicate test sees the moved declarations.
    QCOMPARE(business.addDeclaration(payload(4), QDate(2007, 5, 1), 1, &id),
             DBClass::StoreOutcome::Duplicate);
}

void TestStoreMigration::emptyTextsMoveAsThemselves()
{
    // An empty text (the import writes some) is neither NULL nor a fault:
    // it is moved and read back as itself.
    fillSource();
    {
        QSqlQuery q(source(u"BizData.dbf"_s));
        QVERIFY2(q.exec(u"UPDATE TaxValues SET NSRMC = '', FPHM = '', CLSBH = NULL WHERE ID = 3"_s),
                 qPrintable(q.lastError().text()));
        QSqlQuery d(source(u"Enterprise.dbf"_s));
        QVERIFY2(d.exec(u"UPDATE Enterprise SET Address = '', bankNo = '' WHERE ID = 2"_s),
                 qPrintable(d.lastError().text()));
    }
    const StoreMigration::Result r = migrate();
    QCOMPARE(r.message, QString());
    QVERIFY(r.done);
    for (const auto& [table, fileName] :
         {std::pair{u"Enterprise"_s, u"Enterprise.dbf"_s}, std::pair{u"TaxValues"_s, u"BizData.dbf"_s}})
        QCOMPARE(rows(server(), table), rows(source(fileName), table));
    QSqlQuery q(server());
    QVERIFY(q.exec(u"SELECT nsrmc IS NULL, nsrmc, clsbh IS NULL FROM taxvalues WHERE id = 3"_s) && q.next());
    QCOMPARE(q.value(0).toBool(), false);
    QCOMPARE(q.value(1).toString(), QString(u""_s));
    QCOMPARE(q.value(2).toBool(), true);
}

void TestStoreMigration::deletedLastKeysAreNotGivenAgain()
{
    // The last dealer was deleted in Selvane; its declaration stays. A new
    // dealer on the server must not take its key and with it that declaration.
    fillSource();
    {
        EDBClass dealers(dealerFile());
        QCOMPARE(dealers.DeleteRec(u"Enterprise"_s, u"ID"_s, 3), QString());
        DBClass business(businessFile());
        QCOMPARE(business.DeleteRec(u"TaxValues"_s, u"ID"_s, u"12"_s), QString());
    }
    const StoreMigration::Result r = migrate();
    QVERIFY2(r.done, qPrintable(r.message));
    QCOMPARE(r.dealers, 2);
    QCOMPARE(r.declarations, 10);

    EDBClass dealers(url());
    qint64 id = 0;
    QVERIFY(addDealer(dealers, u"新的经销商"_s, &id));
    QCOMPARE(id, 4);
    DBClass business(url());
    QCOMPARE(business.addDeclaration(payload(14), QDate(2007, 5, 1), 1, &id), DBClass::StoreOutcome::Stored);
    QCOMPARE(id, 13);
}

void TestStoreMigration::keyCounterAtTheEdge_data()
{
    QTest::addColumn<qint64>("given"); // the last key the dealers' file gave
    QTest::addColumn<bool>("moves");

    // The server's keys are of 32 bits: its counter must still give one more.
    QTest::newRow("one key left") << qint64(2147483646) << true;
    QTest::newRow("no key left") << qint64(2147483647) << false;
}

void TestStoreMigration::keyCounterAtTheEdge()
{
    QFETCH(qint64, given);
    QFETCH(bool, moves);
    fillSource();
    {
        QSqlQuery q(source(u"Enterprise.dbf"_s));
        QVERIFY(q.prepare(u"UPDATE sqlite_sequence SET seq = ? WHERE name = 'Enterprise'"_s));
        q.addBindValue(given);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QCOMPARE(q.numRowsAffected(), 1);
    }
    QSqlDatabase::removeDatabase(u"source-Enterprise.dbf"_s);

    const StoreMigration::Result r = migrate();
    QCOMPARE(r.done, moves);
    if (!moves) {
        QCOMPARE(r.message,
                 u"%1 的编号已用到 2147483647，超出了数据库服务器上的编号范围，没有迁移任何数据。"_s.arg(
                     dealerFile()));
        verifyUntouched();
        return;
    }
    QCOMPARE(r.message, QString());
    EDBClass dealers(url());
    qint64 id = 0;
    QVERIFY2(addDealer(dealers, u"新的经销商"_s, &id), qPrintable(dealers.GetErrInfo()));
    QCOMPARE(id, 2147483647);
}

void TestStoreMigration::refusesTargetWithData_data()
{
    QTest::addColumn<bool>("declaration");
    QTest::addColumn<QString>("holds");
    QTest::newRow("a declaration") << true << u"企业信息 1 条，申报信息 1 条"_s;
    QTest::newRow("a dealer only") << false << u"企业信息 1 条，申报信息 0 条"_s;
}

void TestStoreMigration::refusesTargetWithData()
{
    QFETCH(bool, declaration);
    QFETCH(QString, holds);
    fillSource();
    {
        EDBClass dealers(url());
        QVERIFY(addDealer(dealers, u"服务器上的经销商"_s));
        qint64 id = 0;
        if (declaration) {
            DBClass business(url());
            QCOMPARE(business.addDeclaration(payload(20), QDate(2007, 5, 1), 1, &id),
                     DBClass::StoreOutcome::Stored);
        }
    }
    const QList<QStringList> before = rows(server(), u"Enterprise"_s) + rows(server(), u"TaxValues"_s);

    const StoreMigration::Result r = migrate();
    QVERIFY(!r.done);
    QCOMPARE(r.message, u"数据库服务器 %1 上已经有数据（%2），只能迁移到空的数据库，没有迁移任何数据。"_s.arg(
                            url().describe(), holds));
    QCOMPARE(rows(server(), u"Enterprise"_s) + rows(server(), u"TaxValues"_s), before);
}

void TestStoreMigration::refusesWhatTheServerCannotHold_data()
{
    QTest::addColumn<QString>("dealerEdit");
    QTest::addColumn<QString>("declarationEdit");
    QTest::addColumn<QStringList>("lines"); // what each line of the message says

    // Old programs stored such values before they were checked.
    QTest::newRow("NUL in payloads")
        << QString()
        << u"UPDATE TaxValues SET TaxValues = replace(TaxValues, '王五', '王' || char(0) || '五') "
           "WHERE ID IN (1, 4)"_s
        << QStringList{u"申报信息 1、4 中含有数据库服务器不能保存的空字符(U+0000)，没有迁移任何数据。请先在 "
                       "Vardeck 中改正后再迁移。"_s};
    QTest::newRow("NUL in a dealer's address")
        << u"UPDATE Enterprise SET Address = 'a' || char(0) || 'b' WHERE ID = 2"_s << QString()
        << QStringList{u"企业信息 2 中含有数据库服务器不能保存的空字符(U+0000)，没有迁移任何数据。请先在 "
                       "Selvane 中改正后再迁移。"_s};
    QTest::newRow("date with a time")
        << QString() << u"UPDATE TaxValues SET FillDate = '2007-04-30 10:20:30' WHERE ID = 3"_s
        << QStringList{u"申报信息 3 的 FillDate 列的值数据库服务器不能照原样保存，没有迁移任何数据。"_s};
    QTest::newRow("key beyond 32 bits")
        << u"UPDATE Enterprise SET ID = 3000000000 WHERE ID = 3"_s << QString()
        << QStringList{u"企业信息 3000000000 的 ID 列的值数据库服务器不能照原样保存，没有迁移任何数据。"_s};
    QTest::newRow("bytes that are no text")
        << QString() << u"UPDATE TaxValues SET TaxValues = CAST(x'e78e8bff' AS TEXT) WHERE ID = 1"_s
        << QStringList{u"申报信息 1 中含有不是 UTF-8 的文字，数据库服务器不能保存，没有迁移任何数据。"_s};
    // Every fault of both files is told at once, the dealers' first, so
    // that one round of corrections is enough.
    QTest::newRow("faults in both files")
        << u"UPDATE Enterprise SET Address = 'a' || char(0) || 'b' WHERE ID IN (1, 3)"_s
        << u"UPDATE TaxValues SET TaxValues = CAST(x'ff' AS TEXT), FillDate = 'gestern' WHERE ID = 5; "
           "UPDATE TaxValues SET TaxValues = 'a' || char(0) WHERE ID = 6"_s
        << QStringList{u"企业信息 1、3 中含有数据库服务器不能保存的空字符"_s,
                       u"申报信息 6 中含有数据库服务器不能保存的空字符"_s,
                       u"申报信息 5 中含有不是 UTF-8 的文字"_s, u"申报信息 5 的 FillDate 列"_s};
}

void TestStoreMigration::refusesWhatTheServerCannotHold()
{
    QFETCH(QString, dealerEdit);
    QFETCH(QString, declarationEdit);
    QFETCH(QStringList, lines);
    fillSource();
    for (const auto& [fileName, edit] :
         {std::pair{u"Enterprise.dbf"_s, dealerEdit}, std::pair{u"BizData.dbf"_s, declarationEdit}}) {
        for (const QString& statement : edit.split(u"; "_s, Qt::SkipEmptyParts)) {
            QSqlQuery q(source(fileName));
            QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
            QVERIFY(q.numRowsAffected() > 0);
        }
    }
    const QList<QStringList> before = fileRows();

    const StoreMigration::Result r = migrate();
    QVERIFY(!r.done);
    const QStringList said = r.message.split(u'\n');
    QCOMPARE(said.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(said.at(i).startsWith(lines.at(i)), qPrintable(said.at(i)));
    verifyUntouched();
    // The files are only read.
    QCOMPARE(fileRows(), before);
}

void TestStoreMigration::waitsForAWriter_data()
{
    QTest::addColumn<int>("holdMs"); // how long the clerk's program writes
    QTest::addColumn<bool>("moves");

    // A save is waited for, longer than the driver's own default of 5 s,
    // and what it saved is moved with the rest; a file held far longer than
    // any save is refused, not moved in part.
    QTest::newRow("a long save") << 6500 << true;
    QTest::newRow("held for good") << 12000 << false;
}

void TestStoreMigration::waitsForAWriter()
{
    QFETCH(int, holdMs);
    QFETCH(bool, moves);
    fillSource();

    std::promise<QString> holding;
    std::future<QString> held = holding.get_future();
    const QString fileName = businessFile();
    const QString saved = payload(40);
    std::thread writer([&holding, fileName, saved, holdMs] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"writer"_s);
            db.setDatabaseName(fileName);
            QSqlQuery q(db);
            if (!db.open() || !q.exec(u"BEGIN IMMEDIATE"_s)) {
                holding.set_value(u"no write lock: "_s + q.lastError().text());
            } else {
                q.prepare(u"INSERT INTO TaxValues (TaxValues, FillDate, EID) VALUES (?, '2007-05-01', 1)"_s);
                q.addBindValue(saved);
                holding.set_value(q.exec() ? QString() : q.lastError().text());
                // The time the clerk's program takes; the move is meant to wait it out.
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                q.exec(u"COMMIT"_s);
            }
        }
        QSqlDatabase::removeDatabase(u"writer"_s);
    });
    const QString lockError = held.get();
    const StoreMigration::Result r = lockError.isEmpty() ? migrate() : StoreMigration::Result();
    writer.join();
    QCOMPARE(lockError, QString());

    QCOMPARE(r.done, moves);
    if (!moves) {
        QCOMPARE(r.message, u"读取 %1 时出错，没有迁移任何数据：database is locked"_s.arg(fileName));
        verifyUntouched();
        return;
    }
    QCOMPARE(r.declarations, 12);
    QSqlQuery q(server());
    QVERIFY(q.prepare(u"SELECT count(*) FROM taxvalues WHERE taxvalues = ?"_s));
    q.addBindValue(saved);
    QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestStoreMigration::unreadableFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content"); // written over the file; empty: removed
    QTest::addColumn<QString>("statement");  // run on the file instead, when given
    QTest::addColumn<QString>("message");    // @FILE: the file's path

    QTest::newRow("no dealers' file")
        << u"Enterprise.dbf"_s << QByteArray() << QString() << u"没有找到 @FILE，没有可迁移的数据。"_s;
    QTest::newRow("no declarations' file")
        << u"BizData.dbf"_s << QByteArray() << QString() << u"没有找到 @FILE，没有可迁移的数据。"_s;
    QTest::newRow("not a database") << u"BizData.dbf"_s << QByteArray("ID\tTaxValues\n1\tx\n") << QString()
                                    << u"读取 @FILE 时出错，没有迁移任何数据："_s;
    QTest::newRow("no table") << u"Enterprise.dbf"_s << QByteArray() << u"DROP TABLE Enterprise"_s
                              << u"读取 @FILE 时出错，没有迁移任何数据：no such table: Enterprise"_s;
    QTest::newRow("a column of no type")
        << u"Enterprise.dbf"_s << QByteArray() << u"ALTER TABLE Enterprise ADD COLUMN note"_s
        << u"@FILE 的 Enterprise 表中 note 列的类型“”不能迁移，没有迁移任何数据。"_s;
}

void TestStoreMigration::unreadableFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, statement);
    QFETCH(QString, message);
    fillSource();
    if (!statement.isEmpty()) {
        QSqlQuery q(source(fileName));
        QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
        q.finish();
        QSqlDatabase::removeDatabase(u"source-"_s + fileName);
    } else if (content.isEmpty()) {
        QVERIFY(QFile::remove(file(fileName)));
    } else {
        QFile f(file(fileName));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), content.size());
    }

    const StoreMigration::Result r = migrate();
    QVERIFY(!r.done);
    message.replace(u"@FILE"_s, file(fileName));
    QVERIFY2(r.message.startsWith(message), qPrintable(r.message));
    QVERIFY(!r.message.contains(u'\n'));
    // A missing file is not made by the attempt.
    QCOMPARE(QFile::exists(file(fileName)), !content.isEmpty() || !statement.isEmpty());
    verifyUntouched();
}

void TestStoreMigration::failureOnTheWayLeavesNothing_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");

    // The server's tables made as a seat makes them, then a change of the
    // server's own that spoils the copy, most of them part way: after the
    // dealers, among the declarations.
    QTest::newRow("a column the files lack")
        << u"ALTER TABLE enterprise ADD COLUMN extra text"_s << u"本机没有的列：extra"_s;
    QTest::newRow("a column the server lacks") << u"ALTER TABLE taxvalues DROP COLUMN filldate"_s
                                               << u"服务器上没有的列：filldate；本机没有的列：无"_s;
    QTest::newRow("a row refused") << u"ALTER TABLE taxvalues ADD CONSTRAINT no_three CHECK (id <> 3)"_s
                                   << u"no_three"_s;
    QTest::newRow("a payload changed on the way")
        << u"CREATE FUNCTION spoil() RETURNS trigger AS $$ BEGIN NEW.taxvalues := NEW.taxvalues || ' '; "
           "RETURN NEW; END $$ LANGUAGE plpgsql; "
           "CREATE TRIGGER spoil BEFORE INSERT ON taxvalues FOR EACH ROW EXECUTE FUNCTION spoil()"_s
        << u"迁移后核对不符：数据库服务器上的申报信息与本机的不一致（TaxValues 表 ID 1 的 TaxValues 列）"_s;
    QTest::newRow("a row added on the way")
        << u"CREATE FUNCTION twice() RETURNS trigger AS $$ BEGIN IF NEW.id < 1000 THEN "
           "INSERT INTO taxvalues (id, taxvalues, eid) VALUES (NEW.id + 1000, NEW.taxvalues, NEW.eid); "
           "END IF; RETURN NEW; END $$ LANGUAGE plpgsql; "
           "CREATE TRIGGER twice AFTER INSERT ON taxvalues FOR EACH ROW EXECUTE FUNCTION twice()"_s
        << u"迁移后核对不符：申报信息本机 11 条，数据库服务器上 22 条（TaxValues 表 ID 1001 只在数据库服务器上）"_s;
}

void TestStoreMigration::failureOnTheWayLeavesNothing()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    fillSource();
    QCOMPARE(ServerConnection::open(url(), u"seat"_s), QString());
    QSqlDatabase::removeDatabase(u"seat"_s);
    {
        QSqlQuery q(server());
        QVERIFY2(q.exec(setup), qPrintable(q.lastError().text()));
    }

    const StoreMigration::Result r = migrate();
    QVERIFY(!r.done);
    QVERIFY2(r.message.contains(message), qPrintable(r.message));
    QVERIFY2(r.message.contains(u"没有迁移任何数据"_s), qPrintable(r.message));
    QCOMPARE(rows(server(), u"Enterprise"_s), QList<QStringList>());
    QCOMPARE(rows(server(), u"TaxValues"_s), QList<QStringList>());
    QSqlQuery q(server());
    QVERIFY(q.exec(u"SELECT nextval(pg_get_serial_sequence('enterprise', 'id'))"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestStoreMigration::releasesFilesAndServer_data()
{
    QTest::addColumn<QString>("spoil"); // what keeps the move from being done
    QTest::newRow("moved") << QString();
    QTest::newRow("refused for a value") << u"UPDATE TaxValues SET FillDate = 'x' WHERE ID = 3"_s;
    QTest::newRow("refused by the server") << u"@SERVER"_s;
}

void TestStoreMigration::releasesFilesAndServer()
{
    // However the move ends, the clerk's programs may write to the files at
    // once, and the program that moved them (a window, say) holds nothing
    // that a second attempt would trip over.
    QFETCH(QString, spoil);
    fillSource();
    if (spoil == u"@SERVER"_s) {
        EDBClass dealers(url());
        QVERIFY(addDealer(dealers, u"服务器上的经销商"_s));
    } else if (!spoil.isEmpty()) {
        QSqlQuery q(source(u"BizData.dbf"_s));
        QVERIFY2(q.exec(spoil), qPrintable(q.lastError().text()));
    }
    const QStringList before = QSqlDatabase::connectionNames();

    const StoreMigration::Result first = migrate();
    QCOMPARE(first.done, spoil.isEmpty());
    QCOMPARE(QSqlDatabase::connectionNames(), before);
    {
        EDBClass dealers(dealerFile());
        QVERIFY2(addDealer(dealers, u"迁移以后的经销商"_s), qPrintable(dealers.GetErrInfo()));
        DBClass business(businessFile());
        qint64 id = 0;
        QCOMPARE(business.addDeclaration(payload(30), QDate(2007, 5, 2), 1, &id),
                 DBClass::StoreOutcome::Stored);
    }

    // Again, now that the files have grown: refused by the server when the
    // first was moved, the same as the first otherwise.
    const StoreMigration::Result second = migrate();
    QVERIFY(!second.done);
    if (spoil.isEmpty()) {
        QVERIFY2(second.message.contains(u"企业信息 3 条，申报信息 11 条"_s), qPrintable(second.message));
    } else {
        QCOMPARE(second.message, first.message);
    }
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

QTEST_GUILESS_MAIN(TestStoreMigration)
#include "tst_storemigration.moc"
