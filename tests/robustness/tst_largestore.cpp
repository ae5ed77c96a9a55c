// A dealer with 40,000 stored declarations: adding, modifying and deleting,
// both lists and the search still work on that history.
#include "tests/declaration/RecordsFixture.h"
#include "tests/robustness/StoreCheck.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int History = 40000;

// The payload the window would have stored for buyer n.
QString historyPayload(int n)
{
    QStringList values(29);
    values[0] = u"20070430"_s;
    values[1] = u"111001071001"_s;
    values[2] = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
    values[3] = u"历史买方%1"_s.arg(n);
    values[10] = sampleVin(n);
    values[11] = u"150000"_s;
    values[18] = u"17%"_s;
    return values.join(u'\n');
}

} // namespace

class TestLargeStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsShowTheWholeHistory();
    void addModifySearchDelete();

private:
    RecordsFixture m_fx;
};

void TestLargeStore::initTestCase()
{
    QVERIFY(m_fx.dir.isValid());
    // One transaction: the history is built in seconds, not minutes.
    QCOMPARE(m_fx.business.ExecNoQuery(u"BEGIN"_s), QString());
    for (int n = 1; n <= History; ++n) {
        FieldTable row;
        row.append(u"TaxValues"_s, historyPayload(n));
        row.append(u"FillDate"_s, u"2007-04-30"_s);
        row.append(u"EID"_s, n % 10 == 0 ? u"2"_s : u"1"_s); // another dealer's rows among them
        row.appendSpare();
        qint64 id = 0;
        const QString error = m_fx.business.InsertRecRID(u"TaxValues"_s, row, u"ID"_s, id);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QCOMPARE(m_fx.business.ExecNoQuery(u"COMMIT"_s), QString());
    QCOMPARE(m_fx.rowCount(), History);
}

void TestLargeStore::listsShowTheWholeHistory()
{
    QElapsedTimer timer;
    timer.start();
    QVERIFY(m_fx.form.records().LoadRecentList());
    QVERIFY(m_fx.form.records().LoadAllList());
    qInfo("both lists over %d rows: %lld ms", History, qint64(timer.elapsed()));

    // Dealer 1's rows only, newest first.
    const DeclarationList& all = m_fx.form.records().allDeclarations();
    QCOMPARE(all.count(), History - History / 10);
    const QueryBox& recent = m_fx.form.records().queryBox();
    QVERIFY(recent.items().count() > 0);
    QVERIFY(recent.items().count() < all.count());
}

void TestLargeStore::addModifySearchDelete()
{
    QElapsedTimer timer;
    timer.start();
    const qint64 id = m_fx.addDeclaration(u"新买方"_s, sampleVin(History + 1));
    QVERIFY2(id > History, qPrintable(m_fx.prompt.texts().join(u" / "_s)));
    qInfo("add at %d rows: %lld ms", History, qint64(timer.elapsed()));
    QCOMPARE(m_fx.rowCount(), History + 1);

    // Saving the same declaration again is refused as a duplicate.
    m_fx.prompt.clear();
    m_fx.form.records().AddDeclaration();
    QCOMPARE(m_fx.rowCount(), History + 1);
    QVERIFY(!m_fx.prompt.shown.isEmpty());

    // The new row heads the lists; the search finds it and an old one.
    QCOMPARE(m_fx.form.records().allDeclarations().count(), History - History / 10 + 1);
    m_fx.form.records().queryBox().setText(u"新买方"_s);
    m_fx.owners.shown.clear();
    m_fx.owners.setNextChoice(id);
    timer.restart();
    m_fx.form.records().QueryRecord();
    qInfo("search at %d rows: %lld ms", History, qint64(timer.elapsed()));
    QCOMPARE(m_fx.owners.shown.size(), 1);
    QCOMPARE(m_fx.owners.shown.first().size(), 1);
    QCOMPARE(m_fx.owners.shown.first().first().id, id);
    QCOMPARE(m_fx.model().text(u"ghdw"_s), u"新买方"_s);

    m_fx.form.records().queryBox().setText(u"历史买方12345"_s);
    m_fx.owners.shown.clear();
    m_fx.form.records().QueryRecord();
    QCOMPARE(m_fx.owners.shown.size(), 1);
    QVERIFY(!m_fx.owners.shown.first().isEmpty());

    // Modify the new row in place.
    QVERIFY(m_fx.form.records().ShowRecord(id));
    m_fx.model().setText(u"ghdw"_s, u"改过的买方"_s);
    m_fx.prompt.clear();
    timer.restart();
    m_fx.form.records().ModifyDeclaration();
    qInfo("modify at %d rows: %lld ms", History, qint64(timer.elapsed()));
    QCOMPARE(m_fx.storedPayload(id).split(u'\n').value(3), u"改过的买方"_s);
    QCOMPARE(m_fx.rowCount(), History + 1);

    // Delete it; the history stays whole.
    m_fx.model().setCurRecId(id);
    m_fx.prompt.setNextAnswers({true});
    timer.restart();
    m_fx.form.records().DeleteDeclaration();
    qInfo("delete at %d rows: %lld ms", History, qint64(timer.elapsed()));
    QCOMPARE(m_fx.rowCount(), History);
    QCOMPARE(m_fx.storedPayload(id), QString());
    QCOMPARE(m_fx.form.records().allDeclarations().count(), History - History / 10);

    StoreCheck check(m_fx.dir.filePath(u"BizData.dbf"_s));
    QCOMPARE(check.integrity(), u"ok"_s);
}

QTEST_GUILESS_MAIN(TestLargeStore)
#include "tst_largestore.moc"
