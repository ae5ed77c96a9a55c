/*
 * Tests the record store class against either a file database or a server database, as TestBackend
 * chooses, with each test opening a DBClass on the fresh store that init prepares. Tests write
 * rows through InsertRec, UpdateRec, DeleteRec, addDeclaration and the other calls, then read them
 * back through SelectRec's record sets to check what was stored, what was refused and which text
 * GetErrInfo keeps. Helpers in the anonymous namespace build payloads of the required value count
 * and field tables that end with the spare column, and FakeList records what SetComboTextAndID
 * puts into a list. The last cases write SQLite files directly through a raw QSqlDatabase
 * connection to check how the store opens foreign files and migrates older ones.
 */
#include "store/ComboList.h"
#include "store/DBClass.h"
#include "store/PostgresSchema.h"
#include "store/SqlErrorText.h"
#include "tests/seats/TestBackend.h"

#include <QDate>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A ComboList that keeps each added text and value in two parallel lists, plus the chosen index,
// so a test can read back exactly what the store put into the list.
class FakeList : public ComboList
{
public:
    // Both lists are emptied together and current returns to -1, the same "nothing chosen" value
    // it starts with; setComboTextAndID checks for that -1 after the store clears the list.
    void clear() override
    {
        texts.clear();
        data.clear();
        current = -1;
    }
    // texts and data always grow together, so entry i of one belongs to entry i of the other.
    void addItem(const QString& text, qint64 value) override
    {
        texts.append(text);
        data.append(value);
    }
    // Counted from texts alone, which matches data's size because addItem appends to both.
    int count() const override { return static_cast<int>(texts.size()); }
    // Any index is kept as given, with no range check, so a test sees exactly what the store asked
    // for.
    void setCurrentIndex(int index) override { current = index; }

    QStringList texts;
    QList<qint64> data;
    // Stays -1 until setCurrentIndex is called or a test sets it directly.
    int current = -1;
};

// A payload of 29 values that begins with start; the store takes no other.
QString whole(const QString& start)
{
    // N values need N-1 separating line feeds, and start's own line feeds already count toward
    // them. With PayloadValues at 29 and start "A\nB" (one line feed), 27 more are appended,
    // giving 28 line feeds and so 29 values.
    return start + QString(DBClass::PayloadValues - 1 - start.count(u'\n'), u'\n');
}

// A table or column name as the store's own messages give it: as the engine
// keeps it, which on the server is in lower case.
QString kept(const QString& name)
{
    // The expected error texts are built through this, so a file run expects "TaxValues" and a
    // server run expects "taxvalues".
    return TestBackend::onServer() ? name.toLower() : name;
}

// Builds the usual row: a padded payload, a fill date and a dealer key, followed by the spare
// column. InsertRec refuses a table that lacks the spare column, as refusedWritesChangeNothing
// shows.
FieldTable declaration(const QString& payload, const QString& date, const QString& eid)
{
    // Only the payload is padded; the date and the key go in as typed text, and the store converts
    // each according to its column's class.
    FieldTable d{{u"TaxValues"_s, whole(payload)}, {u"FillDate"_s, date}, {u"EID"_s, eid}};
    d.appendSpare();
    return d;
}

} // namespace

// Each slot runs with a new temporary folder and a fresh store made by init, and cleanup deletes
// the folder afterwards, so no test sees another test's rows.
class TestRecordStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newFileHasTablesAndColumnClasses();
    void insertWritesExactlyThePairs();
    // A slot that has a _data twin runs once for every row the twin adds, and QFETCH reads that
    // row's columns by name.
    void valuesFollowTheColumnClass_data();
    void valuesFollowTheColumnClass();
    void refusedWritesChangeNothing_data();
    void refusedWritesChangeNothing();
    void updateRec();
    void insertRecRidGivesTheRowJustInserted();
    void aColumnAnotherProgramAddedIsWrittenAtOnce_data();
    void aColumnAnotherProgramAddedIsWrittenAtOnce();
    void declarationAddAndModify();
    void driverFailuresBeginWithTheStoresSentence_data();
    void driverFailuresBeginWithTheStoresSentence();
    void aSaveThatWaitsOutAHeldLockStoresNothing_data();
    void aSaveThatWaitsOutAHeldLockStoresNothing();
    void deleteRecTakesALiteral();
    void jetStatementsRunAsWritten();
    void recordSetIsASnapshot();
    void boundParameters();
    void boundValuesAreStoredAsGiven_data();
    void boundValuesAreStoredAsGiven();
    void setComboTextAndID();
    void everyCallFailsAfterCloseDB();
    void openFailuresLeaveTheFileAlone();
    void olderFileIsMigrated();
    void fileWithoutVinWindowsIsMigrated_data();
    void fileWithoutVinWindowsIsMigrated();

private:
    // The store of the run: the file, or the server's fresh database.
    StoreLocation file() const { return TestBackend::location(path()); }
    // Always the file: for what only a file can be (broken, old, read back raw).
    QString path() const { return m_dir->filePath(u"BizData.dbf"_s); }
    // Counts TaxValues rows through SelectRec. It returns -1 when no record set comes back, so a
    // failed query can never pass for an empty table.
    int rowCount(DBClass& db)
    {
        const auto rs = db.SelectRec(u"Select count(*) From TaxValues"_s);
        return rs ? rs->value(0).toInt() : -1;
    }

    // Replaced for each test; path() names the file inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRecordStore::init()
{
    // A new folder for every test, so a file left by an earlier test is never reopened.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // freshStore returns empty text on success; comparing against QString() puts any text it does
    // return into the failure message.
    QCOMPARE(TestBackend::freshStore(), QString());
}

void TestRecordStore::cleanup()
{
    // Deleting the temporary folder also deletes the file inside it.
    m_dir.reset();
}

void TestRecordStore::newFileHasTablesAndColumnClasses()
{
    // Opening a store that does not exist yet creates it together with its tables.
    DBClass db(file());
    QVERIFY2(db.isConnected(), qPrintable(db.connectionError()));
    // On a file run the file now exists. On the server run nothing is written into the temporary
    // folder.
    QCOMPARE(QFile::exists(path()), !TestBackend::onServer());

    // Select Top 1 on the empty table still names every column with its class.
    auto rs = db.SelectRec(u"Select Top 1 * From TaxValues"_s);
    QVERIFY(rs);
    QVERIFY(rs->atEnd());
    QCOMPARE(rs->recordCount(), 0);
    // The five columns checked by name just below, plus the 21 import columns in the list, make
    // 26.
    QCOMPARE(rs->fieldCount(), 26);
    QCOMPARE(rs->fieldClass(u"id"_s), FieldClass::Number);
    QCOMPARE(rs->fieldClass(u"EID"_s), FieldClass::Number);
    QCOMPARE(rs->fieldClass(u"FillDate"_s), FieldClass::Date);
    QCOMPARE(rs->fieldClass(u"RKRQ"_s), FieldClass::Date);
    QCOMPARE(rs->fieldClass(u"TaxValues"_s), FieldClass::Text);
    const QStringList importColumns =
        u"NSRMC ZJZL ZJHM NSRDZ NSRDH NSRYB FKFS KHYH KHYHZH KPRQ FPHM FPDM JSHJ "
        "ZZSSL CLLB SCQYMC FDJHM CLPZ CLSBH CPXH DW"_s.split(u' ');
    // Each column is checked on its own, so a failure names the column whose class is wrong.
    for (const QString& column : importColumns)
        QVERIFY2(rs->fieldClass(column) == FieldClass::Text, qPrintable(column));

    if (TestBackend::onServer()) {
        // The schema's version is kept in a table of its own, and the
        // payloads' searches have their indexes.
        rs = db.SelectRec(u"Select version From vardeck_schema"_s);
        QVERIFY(rs && !rs->atEnd());
        // The stored version must equal the version of the last migration, which shows that every
        // migration step ran.
        QCOMPARE(rs->value(0).toInt(), PostgresSchema::migrations().last().version);
        // pg_indexes keeps table names as the server stores them, so the table is named here in
        // lower case.
        rs = db.SelectRec(u"Select indexname From pg_indexes Where tablename = 'taxvalues' Order By 1"_s);
        QVERIFY(rs);
        QStringList indexes;
        for (; !rs->atEnd(); rs->moveNext())
            indexes.append(rs->value(0).toString());
        // The failure message lists every index found, so a missing index can be told apart from
        // an index with another name.
        QVERIFY2(indexes.contains(u"taxvalues_trigrams"_s), qPrintable(indexes.join(u' ')));
        QVERIFY2(indexes.contains(u"taxvalues_payload"_s), qPrintable(indexes.join(u' ')));
    } else {
        rs = db.SelectRec(u"PRAGMA user_version"_s);
        QVERIFY(rs);
        // Version 7 is the file schema after its last step; the migration tests below expect the
        // same number.
        QCOMPARE(rs->value(0).toInt(), 7);
        rs = db.SelectRec(u"Select name From sqlite_master Where type='index' And tbl_name='TaxValues'"_s);
        QVERIFY(rs && !rs->atEnd());
        // SQLite keeps WAL journal mode in the file itself, so every later connection reads it
        // back as "wal".
        rs = db.SelectRec(u"PRAGMA journal_mode"_s);
        QVERIFY(rs);
        QCOMPARE(rs->value(0).toString(), u"wal"_s);
    }
    // Building the schema leaves no error text behind.
    QVERIFY(db.GetErrInfo().isEmpty());
}

void TestRecordStore::insertWritesExactlyThePairs()
{
    DBClass db(file());
    // InsertRec returns empty text on success and the error text otherwise. Comparing against
    // QString() shows any error in the failure message.
    QCOMPARE(db.InsertRec(u"TaxValues"_s, declaration(u"A\nB"_s, u"2007-05-01"_s, u"3"_s)), QString());
    auto rs = db.SelectRec(u"Select * From TaxValues"_s);
    QVERIFY(rs);
    QCOMPARE(rs->recordCount(), 1);
    // The payload reads back exactly as padded by whole, line feeds included.
    QCOMPARE(rs->value(u"TaxValues"_s).toString(), whole(u"A\nB"_s));
    // The date, typed as text, reads back as a QDate, and the key, typed as text, reads back as an
    // integer.
    QCOMPARE(rs->value(u"FillDate"_s).toDate(), QDate(2007, 5, 1));
    QCOMPARE(rs->value(u"EID"_s).toLongLong(), 3);
    // The columns not named stay NULL.
    QVERIFY(rs->value(u"NSRMC"_s).isNull());
    QVERIFY(rs->value(u"RKRQ"_s).isNull());
}

void TestRecordStore::valuesFollowTheColumnClass_data()
{
    // typed is written into column; stored is what should read back, where a null QVariant means
    // NULL.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");

    // The payload rows write TaxValues itself, which is why the test drops its default payload
    // pair for them.
    QTest::newRow("apostrophe as typed")
        << u"TaxValues"_s << whole(u"Li's car"_s) << QVariant(whole(u"Li's car"_s));
    QTest::newRow("statement text as typed")
        << u"NSRMC"_s << u"x'); DROP TABLE TaxValues; --"_s << QVariant(u"x'); DROP TABLE TaxValues; --"_s);
    // An empty entry becomes an empty string, 0 or NULL according to the column's class: text,
    // number or date.
    QTest::newRow("empty text stays text") << u"NSRMC"_s << QString() << QVariant(u""_s);
    QTest::newRow("empty number is 0") << u"EID"_s << QString() << QVariant(qint64(0));
    QTest::newRow("number with blanks") << u"EID"_s << u" 42 "_s << QVariant(qint64(42));
    // 70000 does not fit in 16 bits, so a key cut down to 16 bits would read back as a different
    // number.
    QTest::newRow("key beyond 16 bits") << u"EID"_s << u"70000"_s << QVariant(qint64(70000));
    QTest::newRow("empty date is NULL") << u"RKRQ"_s << QString() << QVariant();
    QTest::newRow("date typed short") << u"RKRQ"_s << u"2007-5-1"_s << QVariant(QDate(2007, 5, 1));
    // A date in month/day/year order is also accepted and read correctly.
    QTest::newRow("date in Jet's order") << u"RKRQ"_s << u"12/31/2006"_s << QVariant(QDate(2006, 12, 31));
    // JSHJ is a text column, so leading and trailing zeros survive and no number conversion takes
    // place.
    QTest::newRow("number text in a text column") << u"JSHJ"_s << u"0012.50"_s << QVariant(u"0012.50"_s);
}

void TestRecordStore::valuesFollowTheColumnClass()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);

    DBClass db(file());
    // Every row needs a full payload. When the column under test is TaxValues itself, the table
    // starts empty instead, so the column is not named twice.
    FieldTable d{{u"TaxValues"_s, whole(u"p"_s)}};
    if (column == u"TaxValues"_s)
        d = FieldTable();
    d.append(column, typed);
    // The spare column goes after the pair under test, because it must be the last column of the
    // table.
    d.appendSpare();
    QCOMPARE(db.InsertRec(u"TaxValues"_s, d), QString());

    const auto rs = db.SelectRec(u"Select * From TaxValues"_s);
    QVERIFY(rs && !rs->atEnd());
    const QVariant value = rs->value(column);
    // NULL is compared on its own first. Then type and value are compared, so qint64 42 and the
    // text "42" count as different results.
    QCOMPARE(value.isNull(), stored.isNull());
    if (!stored.isNull()) {
        QCOMPARE(value.metaType(), stored.metaType());
        QCOMPARE(value, stored);
    }
}

void TestRecordStore::refusedWritesChangeNothing_data()
{
    // table receives the write; column and typed form the pair that should be refused; spare says
    // whether the spare column is appended; error is the exact text expected back.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("spare");
    QTest::addColumn<QString>("error");

    // The table name appears as the engine keeps it, but the column name appears exactly as typed.
    QTest::newRow("unknown column") << u"TaxValues"_s << u"Nope"_s << u"1"_s << true
                                    << u"table %1 has no column named Nope"_s.arg(kept(u"TaxValues"_s));
    // A column name that holds a statement is reported as an unknown column, and no part of it
    // runs.
    QTest::newRow("column name carrying SQL")
        << u"TaxValues"_s << u"EID) VALUES (1); DROP TABLE TaxValues; --"_s << u"1"_s << true
        << u"table %1 has no column named EID) VALUES (1); DROP TABLE TaxValues; --"_s.arg(
               kept(u"TaxValues"_s));
    // The server names a missing table in its own words.
    QTest::newRow("unknown table") << u"Nowhere"_s << u"EID"_s << u"1"_s << true
                                   << (TestBackend::onServer() ? u"relation \"Nowhere\" does not exist"_s
                                                               : u"no such table: Nowhere"_s);
    // The column name is given as the engine keeps it, followed by the typed value in quotes.
    QTest::newRow("letters in a number")
        << u"TaxValues"_s << u"EID"_s << u"12a"_s << true
        << u"datatype mismatch: column %1 does not take '12a'"_s.arg(kept(u"EID"_s));
    QTest::newRow("no such day") << u"TaxValues"_s << u"FillDate"_s << u"2007-02-30"_s << true
                                 << u"datatype mismatch: column %1 does not take '2007-02-30'"_s.arg(
                                        kept(u"FillDate"_s));
    // A payload splits back into its 29 values or can never be shown again.
    const QString shape = DBClass::payloadShapeError();
    // A payload with no line feed holds one value, far short of 29.
    QTest::newRow("payload of one value") << u"TaxValues"_s << u"TaxValues"_s << u"x"_s << true << shape;
    // 27 line feeds make 28 values, one short.
    QTest::newRow("payload of 28 values")
        << u"TaxValues"_s << u"TaxValues"_s << QString(27, u'\n') << true << shape;
    // whole gives 29 values, and the added line feed makes 30. The column named in lower case
    // still counts as the payload column, so the shape check applies whatever the spelling.
    QTest::newRow("payload of 30 values, a value holding a line feed")
        << u"TaxValues"_s << u"taxvalues"_s << whole(u"张\n三"_s) + u'\n' << true << shape;
    // Without the spare column the last pair would be dropped unseen.
    QTest::newRow("spare column missing")
        << u"TaxValues"_s << u"EID"_s << u"1"_s << false
        << u"the last column of the field table must be the empty spare column"_s;
}

void TestRecordStore::refusedWritesChangeNothing()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(bool, spare);
    QFETCH(QString, error);

    DBClass db(file());
    // The first row is the baseline that every refused write below must leave unchanged.
    QCOMPARE(db.InsertRec(u"TaxValues"_s, declaration(u"first"_s, u"2007-05-01"_s, u"1"_s)), QString());

    // The pair under test travels with a valid payload, so the pair is the only thing wrong with
    // the write.
    FieldTable d{{u"TaxValues"_s, whole(u"second"_s)}, {column, typed}};
    if (spare)
        d.appendSpare();
    // The same text is returned by the call and kept by GetErrInfo.
    QCOMPARE(db.InsertRec(table, d), error);
    QCOMPARE(db.GetErrInfo(), error);
    // -7 is a marker value: a refused InsertRecRID must leave its output untouched.
    qint64 rid = -7;
    QCOMPARE(db.InsertRecRID(table, d, u"ID"_s, rid), error);
    QCOMPARE(rid, qint64(-7));

    // UpdateRec takes no spare column, so only the rows that have one try it. The update's wording
    // may differ from the insert's, so only that it is refused is checked.
    if (spare) {
        const FieldTable set{{column, typed}};
        QVERIFY(!db.UpdateRec(table, set, u"ID"_s, u"1"_s).isEmpty());
    }

    // After every refusal there is still exactly one row, holding the first values.
    QCOMPARE(rowCount(db), 1);
    const auto rs = db.SelectRec(u"Select * From TaxValues"_s);
    QVERIFY(rs);
    QCOMPARE(rs->value(u"TaxValues"_s).toString(), whole(u"first"_s));
    QCOMPARE(rs->value(u"EID"_s).toLongLong(), 1);
    QCOMPARE(rs->value(u"FillDate"_s).toDate(), QDate(2007, 5, 1));
}

void TestRecordStore::updateRec()
{
    DBClass db(file());
    QCOMPARE(db.InsertRec(u"TaxValues"_s, declaration(u"one"_s, u"2007-05-01"_s, u"1"_s)), QString());
    QCOMPARE(db.InsertRec(u"TaxValues"_s, declaration(u"two"_s, u"2007-05-01"_s, u"1"_s)), QString());

    // UpdateRec's table holds exactly the pairs, no spare column.
    const FieldTable d{{u"TaxValues"_s, whole(u"O'Neil"_s)}, {u"FillDate"_s, u"2008-01-02"_s}};
    // The where pair ID = 2 limits the update to the second row.
    QCOMPARE(db.UpdateRec(u"TaxValues"_s, d, u"ID"_s, u"2"_s), QString());
    auto rs = db.SelectRec(u"Select * From TaxValues order by ID"_s);
    QVERIFY(rs);
    // Row 1 keeps its payload and date.
    QCOMPARE(rs->value(u"TaxValues"_s).toString(), whole(u"one"_s));
    QCOMPARE(rs->value(u"FillDate"_s).toDate(), QDate(2007, 5, 1));
    rs->moveNext();
    QCOMPARE(rs->value(u"TaxValues"_s).toString(), whole(u"O'Neil"_s));
    QCOMPARE(rs->value(u"FillDate"_s).toDate(), QDate(2008, 1, 2));

    // The where value is one literal; anything more is refused, not run.
    const QString gone = whole(u"gone"_s);
    const FieldTable wipe{{u"TaxValues"_s, gone}};
    // Extra SQL in the where value, or in the where column, is refused before anything runs.
    QVERIFY(!db.UpdateRec(u"TaxValues"_s, wipe, u"ID"_s, u"1 or 1=1"_s).isEmpty());
    QVERIFY(!db.UpdateRec(u"TaxValues"_s, wipe, u"ID = 1 or 1"_s, u"1"_s).isEmpty());
    // The payload is bound through "?", so its padding and line feeds match exactly; no row took
    // it.
    QCOMPARE(db.SelectRec(u"Select * From TaxValues Where TaxValues = ?"_s, {gone})->recordCount(), 0);

    qint64 greatest = 0;
    // The last two arguments name a key column and receive its greatest value. After row 1 is
    // updated, greatest is 2, the table's largest ID, not the updated row's ID 1.
    QCOMPARE(db.UpdateRecRID(u"TaxValues"_s, wipe, u"ID"_s, u"1"_s, u"ID"_s, greatest), QString());
    QCOMPARE(greatest, qint64(2));
    // Only row 1 now holds the wiped payload.
    QCOMPARE(db.SelectRec(u"Select * From TaxValues Where TaxValues = ?"_s, {gone})->recordCount(), 1);
}

void TestRecordStore::insertRecRidGivesTheRowJustInserted()
{
    DBClass db(file());
    qint64 rid = 0;
    QCOMPARE(db.InsertRecRID(u"TaxValues"_s, declaration(u"a"_s, u"2007-05-01"_s, u"1"_s), u"ID"_s, rid),
             QString());
    // The first row of a fresh table gets ID 1.
    QCOMPARE(rid, qint64(1));

    // A table whose keys do not grow with the inserts: the greatest key is
    // not the new row's.
    // A key the engine gives when none is named: the rowid, or the server's identity.
    const QString key = TestBackend::onServer() ? u"ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"_s
                                                : u"ID INTEGER PRIMARY KEY"_s;
    // ExecNoQuery runs a statement that returns no rows, and gives back empty text or the error
    // text.
    QCOMPARE(db.ExecNoQuery(u"CREATE TABLE Keys (%1, Code INTEGER, Name TEXT)"_s.arg(key)), QString());
    // Key 100 is larger than the key inserted next, so "greatest key" and "new row's key" give
    // different answers.
    QCOMPARE(db.ExecNoQuery(u"INSERT INTO Keys (ID, Code, Name) VALUES (100, 900, 'big')"_s), QString());
    FieldTable d{{u"ID"_s, u"5"_s}, {u"Code"_s, u"50"_s}, {u"Name"_s, u"small"_s}};
    d.appendSpare();
    QCOMPARE(db.InsertRecRID(u"Keys"_s, d, u"ID"_s, rid), QString());
    // rid is 5, the key of the row just inserted, not 100, the greatest key.
    QCOMPARE(rid, qint64(5));
    // A key column that is not the rowid is read from the new row.
    FieldTable e{{u"Code"_s, u"7"_s}, {u"Name"_s, u"x"_s}};
    e.appendSpare();
    // The lower-case "code" still finds Code, and rid takes the new row's Code value, 7.
    QCOMPARE(db.InsertRecRID(u"Keys"_s, e, u"code"_s, rid), QString());
    QCOMPARE(rid, qint64(7));
    // Keys beyond 16 and 32 bits. The server's integer column holds 32 bits
    // and refuses a larger key rather than store another one.
    FieldTable f{{u"ID"_s, u"5000000000"_s}};
    f.appendSpare();
    // The server's ID column is a 32-bit integer, so 5000000000 is refused there.
    if (TestBackend::onServer()) {
        rid = -7;
        const QString error = db.InsertRecRID(u"Keys"_s, f, u"ID"_s, rid);
        QVERIFY2(error.contains(u"out of range"_s), qPrintable(error));
        QCOMPARE(rid, qint64(-7));
        // Three rows remain (100, 5 and the row with Code 7); the refused key added none and rid
        // keeps -7.
        QCOMPARE(db.SelectRec(u"Select count(*) From Keys"_s)->value(0).toInt(), 3);
    } else {
        QCOMPARE(db.InsertRecRID(u"Keys"_s, f, u"ID"_s, rid), QString());
        // On a file the 64-bit key is stored and comes back whole.
        QCOMPARE(rid, qint64(5000000000LL));
    }

    // An unknown key column is refused before anything is stored.
    const int before = db.SelectRec(u"Select count(*) From Keys"_s)->value(0).toInt();
    // The unknown key column is caught before the insert, so the row count stays as it was.
    QCOMPARE(db.InsertRecRID(u"Keys"_s, e, u"Nope"_s, rid), u"no such column: Nope"_s);
    QCOMPARE(db.SelectRec(u"Select count(*) From Keys"_s)->value(0).toInt(), before);
}

void TestRecordStore::aColumnAnotherProgramAddedIsWrittenAtOnce_data()
{
    // update chooses UpdateRec rather than InsertRec for the write that names the new column.
    QTest::addColumn<bool>("update");
    QTest::newRow("insert") << false;
    QTest::newRow("update") << true;
}

void TestRecordStore::aColumnAnotherProgramAddedIsWrittenAtOnce()
{
    // The store has written the table, so it knows its columns; another
    // program (a newer one's migration) then adds one. The first write that
    // names it succeeds: the columns known are read again, not trusted.
    QFETCH(bool, update);
    DBClass db(file());
    // This first write makes db learn the table's columns before the other connection changes
    // them.
    QCOMPARE(db.InsertRec(u"TaxValues"_s, declaration(u"甲"_s, u"2007-05-01"_s, u"3"_s)), QString());
    {
        // A second DBClass on the same store stands for the other program. It goes out of scope
        // before db writes again.
        DBClass other(file());
        QCOMPARE(other.ExecNoQuery(u"ALTER TABLE TaxValues ADD COLUMN Remark TEXT"_s), QString());
    }
    if (update) {
        const FieldTable remark{{u"Remark"_s, u"后加"_s}};
        // Where EID = 3 matches the row inserted above.
        QCOMPARE(db.UpdateRec(u"TaxValues"_s, remark, u"EID"_s, u"3"_s), QString());
    } else {
        FieldTable row{{u"TaxValues"_s, whole(u"乙"_s)}, {u"EID"_s, u"3"_s}, {u"Remark"_s, u"后加"_s}};
        row.appendSpare();
        QCOMPARE(db.InsertRec(u"TaxValues"_s, row), QString());
    }
    const auto rs = db.SelectRec(u"Select count(*) From TaxValues Where Remark = ?"_s, {u"后加"_s});
    QVERIFY2(rs, qPrintable(db.GetErrInfo()));
    // Exactly one row holds the new column's value, whichever call wrote it.
    QCOMPARE(rs->value(0).toInt(), 1);
}

void TestRecordStore::declarationAddAndModify()
{
    DBClass db(file());
    // Both objects open the same store, so duplicates are detected across connections and not only
    // within one.
    DBClass other(file()); // another program on the same file
    // The two payloads differ only in their third and fourth values.
    const QString first = whole(u"20070430\n111001071001\n00012345\n王五"_s);
    const QString second = whole(u"20070430\n111001071001\n00012346\n赵六"_s);
    const QDate day(2007, 5, 1);

    qint64 id = 0;
    // addDeclaration returns an outcome and, when the outcome is Stored, writes the new row's ID
    // through the pointer.
    QCOMPARE(db.addDeclaration(first, day, 3, &id), DBClass::StoreOutcome::Stored);
    QCOMPARE(id, qint64(1));
    // The same payload, by any dealer and from any program, is a duplicate.
    qint64 untouched = -7;
    // The payload is a duplicate even though the dealer differs, and the out value keeps -7.
    QCOMPARE(other.addDeclaration(first, day, 4, &untouched), DBClass::StoreOutcome::Duplicate);
    QCOMPARE(untouched, qint64(-7));
    QCOMPARE(other.addDeclaration(second, day.addDays(1), 4, &id), DBClass::StoreOutcome::Stored);
    QCOMPARE(id, qint64(2));

    // A change to what another row holds, or to what the row holds already, is no change.
    QCOMPARE(db.modifyDeclaration(1, second, day), DBClass::StoreOutcome::Duplicate);
    QCOMPARE(db.modifyDeclaration(2, second, day), DBClass::StoreOutcome::Duplicate);
    QCOMPARE(db.modifyDeclaration(99, whole(u"x"_s), day), DBClass::StoreOutcome::NoSuchRow);
    const QString changed = whole(u"20070430\n111001071001\n00012345\n王五五"_s);
    // A payload that no row holds replaces row 1's payload and date.
    QCOMPARE(db.modifyDeclaration(1, changed, QDate(2008, 1, 2)), DBClass::StoreOutcome::Stored);

    // A payload of another length is refused by both, nothing written.
    QCOMPARE(db.addDeclaration(changed + u'\n', day, 3, &id), DBClass::StoreOutcome::Failed);
    QCOMPARE(db.GetErrInfo(), DBClass::payloadShapeError());
    // "x" is one value, far short of 29.
    QCOMPARE(db.modifyDeclaration(2, u"x"_s, day), DBClass::StoreOutcome::Failed);
    QCOMPARE(db.GetErrInfo(), DBClass::payloadShapeError());

    const auto rs = db.SelectRec(u"Select ID, TaxValues, FillDate, EID From TaxValues order by ID"_s);
    QVERIFY(rs);
    QCOMPARE(rs->recordCount(), 2);
    QCOMPARE(rs->text(u"TaxValues"_s), changed);
    QCOMPARE(rs->value(u"FillDate"_s).toDate(), QDate(2008, 1, 2));
    QCOMPARE(rs->value(u"EID"_s).toLongLong(), 3); // the dealer stays
    // A copy of the record set is stepped forward to read the second row.
    RecordSet row = *rs;
    row.moveNext();
    QCOMPARE(row.text(u"TaxValues"_s), second);
    QCOMPARE(row.value(u"EID"_s).toLongLong(), 4);

    // Without a connection nothing is written and the cause is kept.
    db.CloseDB();
    QCOMPARE(db.addDeclaration(whole(u"y"_s), day, 3, &id), DBClass::StoreOutcome::Failed);
    QCOMPARE(db.GetErrInfo(), db.connectionError());
    QCOMPARE(db.modifyDeclaration(1, whole(u"y"_s), day), DBClass::StoreOutcome::Failed);
}

void TestRecordStore::driverFailuresBeginWithTheStoresSentence_data()
{
    // Each row builds a QSqlError from driver text, database text and native code; begins is the
    // sentence storeErrorText must start with.
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("databaseText");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("begins"); // empty: the database's own words, unchanged

    // One lock sentence is shared by SQLite's busy and locked errors (codes 5 and 6) and the
    // server's lock timeout (55P03).
    const QString waited = u"另一个程序（或另一台电脑）正在保存数据"_s;
    QTest::newRow("file locked") << u"Unable to fetch row"_s << u"database is locked"_s << u"5"_s << waited;
    QTest::newRow("file table locked")
        << u"Unable to fetch row"_s << u"database table is locked"_s << u"6"_s << waited;
    QTest::newRow("server lock timeout")
        << u"QPSQL: Unable to create query"_s << u"ERROR:  canceling statement due to lock timeout\n"_s
        << u"55P03"_s << waited;
    // A statement timeout gets a sentence of its own, different from the lock sentence.
    QTest::newRow("server statement timeout")
        << u"QPSQL: Unable to create query"_s << u"ERROR:  canceling statement due to statement timeout\n"_s
        << u"57014"_s << u"数据库服务器没能及时做完这一步"_s;
    // With no database text and no code, a general sentence comes first, followed by the driver's
    // words.
    QTest::newRow("the driver's words alone")
        << u"Unable to free statement"_s << QString() << QString() << u"数据库没能完成这一步"_s;
    // An ordinary refusal by the engine passes through as its database text alone.
    QTest::newRow("the engine's own refusal")
        << u"Unable to execute statement"_s << u"no such column: x"_s << u"1"_s << QString();
}

void TestRecordStore::driverFailuresBeginWithTheStoresSentence()
{
    QFETCH(QString, driverText);
    QFETCH(QString, databaseText);
    QFETCH(QString, code);
    QFETCH(QString, begins);
    const QSqlError error(driverText, databaseText, QSqlError::StatementError, code);
    const QString said = storeErrorText(error);
    // Empty begins: the output must be the database text, unchanged.
    if (begins.isEmpty()) {
        QCOMPARE(said, databaseText);
        return;
    }
    // The store's sentence first, the cause behind it on the same line.
    QVERIFY2(said.startsWith(begins), qPrintable(said));
    // The server's text has doubled spaces and a trailing line feed, so it is compared in
    // simplified form. The driver text stands in when there is no database text.
    QVERIFY2(said.contains((databaseText.isEmpty() ? driverText : databaseText).simplified()),
             qPrintable(said));
    // The cause must follow on the same line, so the server's trailing line feed cannot remain in
    // the output.
    QVERIFY2(!said.contains(u'\n'), qPrintable(said));
}

void TestRecordStore::aSaveThatWaitsOutAHeldLockStoresNothing_data()
{
    // modify chooses modifyDeclaration rather than addDeclaration for the blocked save.
    QTest::addColumn<bool>("modify");
    QTest::newRow("add") << false;
    QTest::newRow("modify") << true;
}

void TestRecordStore::aSaveThatWaitsOutAHeldLockStoresNothing()
{
    QFETCH(bool, modify);
    const QDate day(2008, 1, 1);
    DBClass db(file());
    qint64 id = 0;
    // One stored row, which the modify case targets and against which the end state is compared.
    QCOMPARE(db.addDeclaration(whole(u"起初"_s), day, 3, &id), DBClass::StoreOutcome::Stored);

    // Another program keeps the write lock past the wait: the save fails,
    // its message the store's own sentence with the engine's words behind,
    // on one line, and nothing of it is written.
    DBClass holder(file());
    // A second connection begins a write transaction and holds its lock while db tries to save.
    QCOMPARE(holder.beginImmediate(), QString());
    const QString payload = whole(u"等待中"_s);
    const DBClass::StoreOutcome outcome =
        modify ? db.modifyDeclaration(id, payload, day) : db.addDeclaration(payload, day, 3, nullptr);
    QCOMPARE(outcome, DBClass::StoreOutcome::Failed);
    const QString said = db.GetErrInfo();
    // The lock sentence comes first, then the engine's words, all on one line.
    QVERIFY2(said.startsWith(u"另一个程序（或另一台电脑）正在保存数据"_s), qPrintable(said));
    QVERIFY2(said.contains(TestBackend::onServer() ? u"lock timeout"_s : u"database is locked"_s),
             qPrintable(said));
    QVERIFY2(!said.contains(u'\n'), qPrintable(said));
    // The rollback ends the holder's transaction. The reads that follow show that the first
    // payload and the single row are unchanged.
    holder.rollback();
    const auto rs = db.SelectRec(u"Select TaxValues From TaxValues"_s);
    QVERIFY(rs);
    QCOMPARE(rs->value(0).toString(), whole(u"起初"_s));
    QCOMPARE(rowCount(db), 1);
}

void TestRecordStore::deleteRecTakesALiteral()
{
    DBClass db(file());
    // Three rows, with IDs 1, 2 and 3.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(db.InsertRec(u"TaxValues"_s, declaration(u"p%1"_s.arg(i), u"2007-05-01"_s, u"1"_s)),
                 QString());
    QCOMPARE(db.DeleteRec(u"TaxValues"_s, u"ID"_s, u"2"_s), QString());
    // The where value is an SQL literal, so text must arrive in its own quotes; this deletes the
    // row holding payload p0.
    QCOMPARE(db.DeleteRec(u"TaxValues"_s, u"TaxValues"_s, u'\'' + whole(u"p0"_s) + u'\''), QString());
    QCOMPARE(rowCount(db), 1);
    // Extra SQL in the where value is refused, and no row goes.
    QVERIFY(!db.DeleteRec(u"TaxValues"_s, u"ID"_s, u"3 or 1=1"_s).isEmpty());
    // An unknown column returns the engine's own text.
    QCOMPARE(db.DeleteRec(u"TaxValues"_s, u"Nope"_s, u"3"_s), u"no such column: Nope"_s);
    QCOMPARE(rowCount(db), 1);
    // A key that no row has deletes nothing and is no error.
    QCOMPARE(db.DeleteRec(u"TaxValues"_s, u"ID"_s, u"99"_s), QString());
    QCOMPARE(rowCount(db), 1);
}

void TestRecordStore::jetStatementsRunAsWritten()
{
    DBClass db(file());
    // i % 2 + 1 gives day 2 for odd i and day 1 for even i, so rows 1, 3, 5, 7 and 9 fall on
    // 2007-05-02.
    for (int i = 1; i <= 10; ++i)
        QCOMPARE(db.InsertRec(u"TaxValues"_s,
                              declaration(u"VIN%1abc"_s.arg(i), u"2007-05-0%1"_s.arg(i % 2 + 1), u"1"_s)),
                 QString());
    // The eleventh row, ID 11, belongs to dealer 2.
    QCOMPARE(db.InsertRec(u"TaxValues"_s, declaration(u"other dealer"_s, u"2007-05-01"_s, u"2"_s)),
             QString());

    const QString id = u"1"_s;
    // A Jet-style "top 8" with the key pasted into the text runs unchanged.
    auto rs = db.SelectRec(u"Select top 8 * From TaxValues where EID="_s + id + u" order by ID desc"_s);
    QVERIFY2(rs, qPrintable(db.GetErrInfo()));
    QCOMPARE(rs->recordCount(), 8);
    QList<qint64> ids;
    for (; !rs->atEnd(); rs->moveNext())
        ids.append(rs->value(u"ID"_s).toLongLong());
    // Dealer 1's IDs 10 down to 3; ID 11 belongs to dealer 2 and is left out.
    QCOMPARE(ids, (QList<qint64>{10, 9, 8, 7, 6, 5, 4, 3}));

    // The Jet date literal #5/2/2007# is month first, so it matches the five odd rows.
    rs = db.SelectRec(u"Select * From TaxValues where FillDate = #5/2/2007#"_s);
    QVERIFY(rs);
    QCOMPARE(rs->recordCount(), 5);
    // LIKE ignores ASCII case, as Jet's does.
    rs = db.SelectRec(u"Select * From TaxValues Where TaxValues like  '%vin1ABC%'"_s);
    QVERIFY(rs);
    QCOMPARE(rs->recordCount(), 1);

    // A second statement would be dropped unseen; none of it runs.
    QCOMPARE(db.ExecNoQuery(u"Delete From TaxValues Where EID = 2; Delete From TaxValues"_s),
             u"only one statement can run at a time"_s);
    // All 11 rows remain, the first delete included.
    QCOMPARE(db.SelectRec(u"Select count(*) From TaxValues"_s)->value(0).toInt(), 11);

    // An unknown table gives no record set at all.
    QVERIFY(!db.SelectRec(u"Select * From Nowhere"_s));
    // The engine's own words: the server's name the statement's place and
    // its code too, and it keeps unquoted names in lower case.
    const QString noTable = db.GetErrInfo();
    if (TestBackend::onServer())
        QVERIFY2(noTable.contains(u"relation \"nowhere\" does not exist"_s), qPrintable(noTable));
    else
        QCOMPARE(noTable, u"no such table: Nowhere"_s);
    // A later success does not clear the last error.
    QVERIFY(db.SelectRec(u"Select * From TaxValues"_s));
    // GetErrInfo keeps the last failure until a later failure replaces it.
    QCOMPARE(db.GetErrInfo(), noTable);
}

void TestRecordStore::recordSetIsASnapshot()
{
    DBClass db(file());
    QCOMPARE(db.InsertRec(u"TaxValues"_s, declaration(u"first"_s, u"2007-05-01"_s, u"4"_s)), QString());
    QCOMPARE(db.InsertRec(u"TaxValues"_s, declaration(u"second"_s, QString(), u"4"_s)), QString());

    // The record set is taken before every row is deleted.
    auto rs = db.SelectRec(u"Select ID, TaxValues, FillDate From TaxValues order by ID"_s);
    QVERIFY(rs);
    // Deleting everything through the store leaves the rows already read in rs.
    QCOMPARE(db.ExecNoQuery(u"Delete From TaxValues"_s), QString());
    QCOMPARE(rowCount(db), 0);

    // Still two rows, since the record set holds its own copy.
    QCOMPARE(rs->recordCount(), 2);
    // The server gives unquoted names in lower case; values are found by either spelling.
    QCOMPARE(rs->fieldName(1), TestBackend::onServer() ? u"taxvalues"_s : u"TaxValues"_s);
    QCOMPARE(rs->value(u"taxvalues"_s).toString(), whole(u"first"_s));
    QCOMPARE(rs->value(1).toString(), whole(u"first"_s));
    // Names match in any case, and text gives a date as year-month-day.
    QCOMPARE(rs->text(u"FILLDATE"_s), u"2007-05-01"_s);
    // An unknown name gives an invalid QVariant, not a null one.
    QVERIFY(!rs->value(u"Nope"_s).isValid());
    rs->moveNext();
    QCOMPARE(rs->value(0).toLongLong(), 2);
    // The NULL date of the second row gives empty text.
    QCOMPARE(rs->text(u"FillDate"_s), QString());
    rs->moveNext();
    QVERIFY(rs->atEnd());
    // Past the end, values are invalid, and moving on again stays at the end.
    QVERIFY(!rs->value(0).isValid());
    rs->moveNext();
    QVERIFY(rs->atEnd());
}

void TestRecordStore::boundParameters()
{
    DBClass db(file());
    // The payload holds apostrophes and statement text; bound through "?", it matches exactly.
    const QString payload = whole(u"Li's\n'; DELETE FROM TaxValues; --"_s);
    QCOMPARE(db.InsertRec(u"TaxValues"_s, declaration(payload, u"2007-05-01"_s, u"1"_s)), QString());
    auto rs = db.SelectRec(u"Select * From TaxValues Where TaxValues = ?"_s, {payload});
    QVERIFY(rs);
    QCOMPARE(rs->recordCount(), 1);
    // A date and an integer bound in order to the two marks.
    QCOMPARE(db.ExecNoQuery(u"Update TaxValues Set FillDate = ? Where EID = ?"_s, {QDate(2009, 9, 9), 1}),
             QString());
    // "top 1" and a bound date work together.
    rs = db.SelectRec(u"Select top 1 FillDate From TaxValues Where FillDate = ?"_s, {QDate(2009, 9, 9)});
    QVERIFY(rs);
    QCOMPARE(rs->value(0).toDate(), QDate(2009, 9, 9));
}

void TestRecordStore::boundValuesAreStoredAsGiven_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored"); // as read back; null: NULL
    QTest::newRow("quotes") << QVariant(u"Li's \"Motors\" ''"_s) << QVariant(u"Li's \"Motors\" ''"_s);
    QTest::newRow("backslashes") << QVariant(u"C:\\路径\\'"_s) << QVariant(u"C:\\路径\\'"_s);
    QTest::newRow("marks of other values")
        << QVariant(u"a ? b ?? $1 :name"_s) << QVariant(u"a ? b ?? $1 :name"_s);
    QTest::newRow("a statement") << QVariant(u"'); DELETE FROM TaxValues; --"_s)
                                 << QVariant(u"'); DELETE FROM TaxValues; --"_s);
    QTest::newRow("empty text") << QVariant(u""_s) << QVariant(u""_s);
    // A null QString is stored as NULL, unlike the empty string of the row before.
    QTest::newRow("null text") << QVariant(QString()) << QVariant();
    QTest::newRow("no value") << QVariant() << QVariant();
    // A number bound into a text column reads back as the text "-42".
    QTest::newRow("number") << QVariant(qint64(-42)) << QVariant(u"-42"_s);
}

void TestRecordStore::boundValuesAreStoredAsGiven()
{
    // Each mark outside quotes takes the next value, whatever the values
    // hold; a mark inside quotes is text of the statement.
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    DBClass db(file());
    // The '?' inside quotes is literal text stored in NSRMC, so the two values fill the two marks
    // outside quotes.
    QCOMPARE(db.ExecNoQuery(u"Insert Into TaxValues (TaxValues, NSRMC, EID) Values (?, '?', ?)"_s,
                            {whole(u"甲"_s), 7}),
             QString());
    // FPHM was left NULL by the insert, so this update reaches that row; any marks inside value
    // are not filled.
    QCOMPARE(db.ExecNoQuery(u"Update TaxValues Set NSRMC = ?, ZJHM = 'x?' Where EID = ? And FPHM Is Null"_s,
                            {value, 7}),
             QString());
    auto rs = db.SelectRec(u"Select NSRMC, ZJHM From TaxValues Where EID = ? And TaxValues = ?"_s,
                           {7, whole(u"甲"_s)});
    QVERIFY2(rs, qPrintable(db.GetErrInfo()));
    QCOMPARE(rs->recordCount(), 1);
    // 'x?' is stored as written, its mark untouched.
    QCOMPARE(rs->value(1).toString(), u"x?"_s);
    if (stored.isNull()) {
        QVERIFY(rs->value(0).isNull());
    } else {
        QCOMPARE(rs->value(0).toString(), stored.toString());
        // Binding the same value in a where finds the row. Null values skip this, because
        // comparing with NULL matches no row.
        rs = db.SelectRec(u"Select count(*) From TaxValues Where NSRMC = ?"_s, {value});
        QVERIFY2(rs, qPrintable(db.GetErrInfo()));
        QCOMPARE(rs->value(0).toInt(), 1);
    }
}

void TestRecordStore::setComboTextAndID()
{
    DBClass db(file());
    // Keys beyond 32 bits reach the list; the server's integer holds 32 bits.
    const QString keyType = TestBackend::onServer() ? u"BIGINT"_s : u"INTEGER"_s;
    QCOMPARE(db.ExecNoQuery(u"CREATE TABLE Items (ID %1 PRIMARY KEY, Name TEXT)"_s.arg(keyType)), QString());

    FakeList list;
    // A stale entry, with current 0, which the empty table below must clear.
    list.addItem(u"stale"_s, 1);
    list.current = 0;
    // An empty table clears the list, resets current to -1 and sets no error.
    db.SetComboTextAndID(u"Items"_s, u"Name"_s, u"ID"_s, list);
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.current, -1);
    QVERIFY(db.GetErrInfo().isEmpty());

    // Four rows; the third has a NULL Name.
    QCOMPARE(
        db.ExecNoQuery(u"INSERT INTO Items VALUES (7, 'seven'), (5000000000, 'big'), (5000000001, NULL), "
                       "(5000000002, 'last')"_s),
        QString());
    // Names given in lower case still find the table and its columns.
    db.SetComboTextAndID(u"items"_s, u"name"_s, u"id"_s, list);
    // Stops at the NULL; what was added stays.
    QCOMPARE(list.texts, (QStringList{u"seven"_s, u"big"_s}));
    QCOMPARE(list.data, (QList<qint64>{7, 5000000000LL}));
    QVERIFY(!db.GetErrInfo().isEmpty());

    QCOMPARE(db.ExecNoQuery(u"Delete From Items Where Name Is Null"_s), QString());
    // Without the NULL row the list is refilled with three entries and the first is chosen.
    db.SetComboTextAndID(u"Items"_s, u"Name"_s, u"ID"_s, list);
    QCOMPARE(list.texts, (QStringList{u"seven"_s, u"big"_s, u"last"_s}));
    QCOMPARE(list.current, 0);

    // A failed query leaves the list as it was.
    db.SetComboTextAndID(u"Items"_s, u"Nope"_s, u"ID"_s, list);
    QCOMPARE(list.count(), 3);
    QCOMPARE(db.GetErrInfo(), u"no such column: Nope"_s);
}

void TestRecordStore::everyCallFailsAfterCloseDB()
{
    DBClass db(file());
    QCOMPARE(db.InsertRec(u"TaxValues"_s, declaration(u"kept"_s, u"2007-05-01"_s, u"1"_s)), QString());
    // After CloseDB every call below must fail.
    db.CloseDB();
    QVERIFY(!db.isConnected());

    QVERIFY(!db.SelectRec(u"Select * From TaxValues"_s));
    QVERIFY(!db.GetErrInfo().isEmpty());

    // Each writing call must return error text, and GetErrInfo must give the same text.
    const std::function<QString()> calls[] = {
        [&] { return db.InsertRec(u"TaxValues"_s, declaration(u"x"_s, QString(), u"1"_s)); },
        [&] {
            qint64 rid = 0;
            return db.InsertRecRID(u"TaxValues"_s, declaration(u"x"_s, QString(), u"1"_s), u"ID"_s, rid);
        },
        [&] {
            return db.UpdateRec(u"TaxValues"_s, FieldTable{{u"EID"_s, u"2"_s}}, u"ID"_s, u"1"_s);
        },
        [&] {
            qint64 n = 0;
            return db.UpdateRecRID(u"TaxValues"_s, FieldTable{{u"EID"_s, u"2"_s}}, u"ID"_s, u"1"_s, u"ID"_s,
                                   n);
        },
        [&] { return db.DeleteRec(u"TaxValues"_s, u"ID"_s, u"1"_s); },
        [&] { return db.ExecNoQuery(u"Delete From TaxValues"_s); },
    };
    for (const auto& call : calls) {
        const QString error = call();
        QVERIFY(!error.isEmpty());
        QCOMPARE(db.GetErrInfo(), error);
    }
    // PayloadContains reports its failure by setting ok to false and returns false.
    bool ok = true;
    QVERIFY(!db.PayloadContains(u"kept"_s, &ok));
    QVERIFY(!ok);
    FakeList list;
    list.addItem(u"untouched"_s, 1);
    // The list keeps its single entry.
    db.SetComboTextAndID(u"TaxValues"_s, u"TaxValues"_s, u"ID"_s, list);
    QCOMPARE(list.count(), 1);
    db.CloseDB();

    // Nothing reached the file.
    DBClass again(file());
    QCOMPARE(rowCount(again), 1);
}

// The cases below are about files (a missing folder, a file of another kind,
// files made by earlier versions of the schema) and run on files in both runs.
void TestRecordStore::openFailuresLeaveTheFileAlone()
{
    // The folder is not created, and the error names the path.
    DBClass missingFolder(m_dir->filePath(u"no/such/folder/BizData.dbf"_s));
    QVERIFY(!missingFolder.isConnected());
    QVERIFY(!missingFolder.SelectRec(u"Select * From TaxValues"_s));
    QVERIFY(missingFolder.GetErrInfo().contains(u"no/such/folder"_s));
    // Writes fail as well, with non-empty text.
    QVERIFY(!missingFolder.InsertRec(u"TaxValues"_s, declaration(u"x"_s, QString(), u"1"_s)).isEmpty());

    // A file of another kind (the old Jet files had this name) is not overwritten.
    const QByteArray jet = QByteArray("\x00\x01\x00\x00Standard Jet DB", 19) + QByteArray(2048, 'J');
    {
        // Writes bytes that are not an SQLite file to the store's path.
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(jet);
    }
    {
        // Opened by path, so both runs use the file.
        DBClass db(path());
        QVERIFY(!db.isConnected());
        const QString error = db.ExecNoQuery(u"Delete From TaxValues"_s);
        // The error carries SQLite's "not a database" wording.
        QVERIFY2(error.contains(u"not a database"_s), qPrintable(error));
    }
    QFile f(path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file's bytes are unchanged after the failed open.
    QCOMPARE(f.readAll(), jet);
}

void TestRecordStore::olderFileIsMigrated()
{
    // A file made before the payload index: the first schema step only.
    {
        // A raw connection named "raw" writes a version-1 file directly, bypassing DBClass.
        QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
        raw.setDatabaseName(path());
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        QVERIFY(q.exec(u"CREATE TABLE TaxValues (ID INTEGER PRIMARY KEY AUTOINCREMENT, TaxValues TEXT, "
                       "FillDate DATE, EID INTEGER)"_s));
        // The third payload hides its VIN text behind a NUL character.
        QVERIFY(q.exec(u"INSERT INTO TaxValues (TaxValues, FillDate, EID) VALUES "
                       "('LSVAB4187E2012345', '2007-05-01', 1), ('LFV3A21K8D3000001', '2007-05-01', 2), "
                       "('AB' || char(0) || 'LGBH52E02AY000777', '2007-05-01', 3)"_s));
        // user_version 1 marks a file made by the first schema step only.
        QVERIFY(q.exec(u"PRAGMA user_version = 1"_s));
        q.finish();
        raw.close();
    }
    // removeDatabase runs after the scope ends, so no QSqlDatabase or QSqlQuery still uses the
    // connection.
    QSqlDatabase::removeDatabase(u"raw"_s);

    // Opening runs the remaining steps, up to version 7.
    DBClass db(path());
    QVERIFY2(db.isConnected(), qPrintable(db.GetErrInfo()));
    QCOMPARE(db.SelectRec(u"PRAGMA user_version"_s)->value(0).toInt(), 7);
    // A part of the first VIN is found.
    QVERIFY(db.PayloadContains(u"AB4187E"_s));
    QVERIFY(db.PayloadContains(u"AY000777"_s)); // behind a NUL
    // A lower-case search finds a payload stored in upper case.
    QVERIFY(db.PayloadContains(u"3a21k8d"_s));
    QVERIFY(db.PayloadContains(u"lsvab4187e2012345"_s));
    // A VIN that differs in its last digits is not found.
    QVERIFY(!db.PayloadContains(u"LSVAB4187E2099999"_s));
}

void TestRecordStore::fileWithoutVinWindowsIsMigrated_data()
{
    // clash places a view where the window table must go, so that migration step fails.
    QTest::addColumn<bool>("clash");
    QTest::newRow("migrated") << false;
    // A step that fails part-way leaves the file as it was.
    QTest::newRow("failing step undone") << true;
}

void TestRecordStore::fileWithoutVinWindowsIsMigrated()
{
    QFETCH(bool, clash);
    const QString vin = u"LSVAB4187E2012345"_s;
    {
        // DBClass writes rows at the current schema and is closed at the end of the scope, before
        // the raw connection opens the file.
        DBClass db(path());
        // Payloads of 29 values, the only ones the store takes.
        for (const QString& payload : {QString(u"20070501\n"_s + vin + QString(27, u'\n')),
                                       QString(u"LFV3A21K8D3000001"_s + QString(28, u'\n'))}) {
            FieldTable d{{u"TaxValues"_s, payload}, {u"FillDate"_s, u"2007-05-01"_s}, {u"EID"_s, u"1"_s}};
            d.appendSpare();
            QCOMPARE(db.InsertRec(u"TaxValues"_s, d), QString());
        }
    }
    {
        // Back to the file of the version before the window table.
        QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
        raw.setDatabaseName(path());
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        // Dropping the three triggers and the window table returns the file to version 3's shape.
        for (const char* trigger : {"insert", "delete", "update"})
            QVERIFY(q.exec(u"DROP TRIGGER TaxValuesVin_"_s + QLatin1String(trigger)));
        QVERIFY(q.exec(u"DROP TABLE TaxValuesVin"_s));
        if (clash)
            QVERIFY(q.exec(u"CREATE VIEW TaxValuesVin AS SELECT 1"_s));
        QVERIFY(q.exec(u"PRAGMA user_version = 3"_s));
        q.finish();
        raw.close();
    }
    QSqlDatabase::removeDatabase(u"raw"_s);

    DBClass db(path());
    // With the clash, the open fails.
    QCOMPARE(db.isConnected(), !clash);
    if (clash) {
        QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
        raw.setDatabaseName(path());
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        // The version is still 3, and no TaxValuesVin_ trigger came back. The view itself has no
        // suffix after TaxValuesVin, so the pattern does not count it.
        QVERIFY(q.exec(u"SELECT (SELECT user_version FROM pragma_user_version), "
                       "(SELECT count(*) FROM sqlite_master WHERE name LIKE 'TaxValuesVin_%')"_s));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 3);
        QCOMPARE(q.value(1).toInt(), 0);
        q.finish();
        raw.close();
        // The handle is released before removeDatabase, so no connection is still in use.
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"raw"_s);
        return;
    }
    // Without the clash the file reaches version 7.
    QCOMPARE(db.SelectRec(u"PRAGMA user_version"_s)->value(0).toInt(), 7);
    // The rows already stored have their windows, and new ones follow.
    QVERIFY(db.PayloadContains(vin.toLower()));
    QVERIFY(db.PayloadContains(u"LFV3A21K8D3000001"_s));
    // PayloadStored matches the whole payload.
    QVERIFY(db.PayloadStored(u"20070501\n"_s + vin + QString(27, u'\n')));
    // Deleting row 1 also removes its windows, so its VIN is no longer found.
    QCOMPARE(db.DeleteRec(u"TaxValues"_s, u"ID"_s, u"1"_s), QString());
    QVERIFY(!db.PayloadContains(vin));
}

// Builds main with a QCoreApplication, without a GUI, and runs every slot.
QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
