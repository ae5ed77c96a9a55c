#include "store/DBClass.h"
#include "tests/store/PlainSearch.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A payload of 29 values that begins with start; the store takes no other.
QString whole(const QString& start)
{
    return start + QString(DBClass::PayloadValues - 1 - start.count(u'\n'), u'\n');
}

FieldTable declaration(const QString& payload)
{
    FieldTable d{{u"TaxValues"_s, payload}, {u"FillDate"_s, u"2007-05-01"_s}, {u"EID"_s, u"1"_s}};
    d.appendSpare();
    return d;
}

// The window triggers as version 4 of the file had them: every character
// of the payload's bytes is tried as the start of a window.
QStringList versionFourTriggers()
{
    auto windows = [](const QString& id, const QString& payload) {
        return u"SELECT DISTINCT rid, upper(CAST(substr(p, key + 1, 17) AS TEXT)) AS w FROM "
               "(SELECT %1 AS rid, CAST(%2 AS BLOB) AS p), "
               "json_each('[' || rtrim(replace(printf('%.*c', max(length(p) - 16, 0), 'x'), 'x', '0,'), ',') "
               "|| "
               "']') WHERE w NOT GLOB '*[^0-9A-Z]*' AND length(w) = 17"_s.arg(id, payload);
    };
    const QString insertNew = u"INSERT OR IGNORE INTO TaxValuesVin (Win, ID) SELECT w, rid FROM ("_s +
                              windows(u"new.ID"_s, u"new.TaxValues"_s) + u");"_s;
    const QString deleteOld = u"DELETE FROM TaxValuesVin WHERE ID = old.ID AND Win IN (SELECT w FROM ("_s +
                              windows(u"old.ID"_s, u"old.TaxValues"_s) + u"));"_s;
    return {u"CREATE TRIGGER TaxValuesVin_insert AFTER INSERT ON TaxValues BEGIN "_s + insertNew + u" END"_s,
            u"CREATE TRIGGER TaxValuesVin_delete AFTER DELETE ON TaxValues BEGIN "_s + deleteOld + u" END"_s,
            u"CREATE TRIGGER TaxValuesVin_update AFTER UPDATE OF ID, TaxValues ON TaxValues BEGIN "_s +
                deleteOld + u' ' + insertNew + u" END"_s};
}

} // namespace

class TestBizDataSchema : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void versionFourFileMigrates();

private:
    QString file() const { return m_dir->filePath(u"BizData.dbf"_s); }
    // The window table as (window, row) pairs, in order.
    static QStringList windowRows(QSqlQuery& q);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestBizDataSchema::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestBizDataSchema::cleanup()
{
    m_dir.reset();
}

QStringList TestBizDataSchema::windowRows(QSqlQuery& q)
{
    QStringList rows;
    if (!q.exec(u"SELECT Win, ID FROM TaxValuesVin ORDER BY Win, ID"_s))
        return {u"failed: "_s + q.lastQuery()};
    while (q.next())
        rows.append(q.value(0).toString() + u' ' + q.value(1).toString());
    return rows;
}

void TestBizDataSchema::versionFourFileMigrates()
{
    const QString vin = u"LSVAB4187E2012345"_s;
    const QStringList payloads = {
        whole(u"20070501\n"_s + vin + u"\n张三"_s),
        whole(u"lfv3a21k8d3000001\n440101199001011234"_s),        // lower case; a run of 18
        whole(u"张"_s + QChar(0) + u"LGBH52E02AY000777"_s),       // behind a NUL
        whole(u"LSVAB4187E2\nLSVAB 4187E201234\nLi's \"car\""_s), // no window at all
    };
    QStringList before;
    {
        // The file as the version before left it: its rows, their windows
        // and its triggers.
        {
            DBClass fresh(file());
            QVERIFY(fresh.isConnected());
        }
        QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
        raw.setDatabaseName(file());
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        for (const char* trigger : {"insert", "delete", "update"})
            QVERIFY(q.exec(u"DROP TRIGGER TaxValuesVin_"_s + QLatin1String(trigger)));
        for (const QString& statement : versionFourTriggers())
            QVERIFY2(q.exec(statement), qPrintable(statement));
        QVERIFY(q.exec(u"PRAGMA user_version = 4"_s));
        q.prepare(u"INSERT INTO TaxValues (TaxValues, FillDate, EID) VALUES (?, '2007-05-01', 1)"_s);
        for (const QString& p : payloads) {
            q.addBindValue(p);
            QVERIFY(q.exec());
        }
        // A change and a removal under the old triggers.
        QVERIFY(q.exec(u"UPDATE TaxValues SET TaxValues = replace(TaxValues, 'AY000777', 'AY000778') "
                       "WHERE ID = 3"_s));
        QVERIFY(q.exec(u"INSERT INTO TaxValues (TaxValues) VALUES ('LGBH52E02AY000999')"_s));
        QVERIFY(q.exec(u"DELETE FROM TaxValues WHERE ID = 5"_s));
        before = windowRows(q);
        q.finish();
        raw.close();
    }
    QSqlDatabase::removeDatabase(u"raw"_s);
    QVERIFY(!before.isEmpty());

    DBClass db(file());
    QVERIFY2(db.isConnected(), qPrintable(db.connectionError()));
    QCOMPARE(db.SelectRec(u"PRAGMA user_version"_s)->value(0).toInt(), 7);
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
        raw.setDatabaseName(file());
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        // The windows kept so far stay as they were.
        QCOMPARE(windowRows(q), before);
        QVERIFY(q.exec(u"SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                       "name LIKE 'TaxValuesVin%'"_s) &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 3);
        q.finish();
        raw.close();
    }
    QSqlDatabase::removeDatabase(u"raw"_s);

    // The migrated file answers as the rows say.
    QStringList stored = payloads;
    stored[2].replace(u"AY000777"_s, u"AY000778"_s);
    const QStringList texts = {vin,
                               vin.toLower(),
                               u"LFV3A21K8D3000001"_s,
                               u"FV3A21K8D30000014"_s,
                               u"LGBH52E02AY000778"_s,
                               u"LGBH52E02AY000777"_s,
                               u"LGBH52E02AY000999"_s,
                               u"lsvab4187e2"_s,
                               u"LSVAB 4187E201234"_s,
                               u"Li's"_s,
                               u"LSVAB4187E2099999"_s};
    for (const QString& text : texts) {
        const bool expected = PlainSearch::anyContains(stored, text);
        bool ok = false;
        QVERIFY2(db.PayloadContains(text, &ok) == expected, qPrintable(text));
        QVERIFY(ok);
    }
    bool ok = false;
    QVERIFY(db.PayloadStored(stored.at(0), &ok));
    QVERIFY(ok);

    // The triggers it has now keep the table exactly.
    qint64 id = 0;
    const QString added = whole(u"LSVAB4187E2012399\nx"_s);
    QCOMPARE(db.InsertRecRID(u"TaxValues"_s, declaration(added), u"ID"_s, id), QString());
    QCOMPARE(db.UpdateRec(u"TaxValues"_s, FieldTable{{u"TaxValues"_s, whole(u"LSVAB4187E2012398"_s)}},
                          u"ID"_s, u"1"_s),
             QString());
    QCOMPARE(db.DeleteRec(u"TaxValues"_s, u"ID"_s, u"2"_s), QString());
    QStringList expected;
    for (auto rs = db.SelectRec(u"SELECT ID, TaxValues FROM TaxValues"_s); !rs->atEnd(); rs->moveNext()) {
        for (const QString& w : DBClass::vinWindows(rs->value(1).toString()))
            expected.append(w + u' ' + rs->value(0).toString());
    }
    expected.sort();
    QStringList kept;
    for (auto rs = db.SelectRec(u"SELECT Win, ID FROM TaxValuesVin ORDER BY Win, ID"_s); !rs->atEnd();
         rs->moveNext())
        kept.append(rs->value(0).toString() + u' ' + rs->value(1).toString());
    kept.sort();
    QCOMPARE(kept, expected);
}

QTEST_GUILESS_MAIN(TestBizDataSchema)
#include "tst_bizdataschema.moc"
