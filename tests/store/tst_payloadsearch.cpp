#include "store/DBClass.h"
#include "tests/seats/TestBackend.h"
#include "tests/store/PlainSearch.h"

#include <QRandomGenerator>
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
    FieldTable d{{u"TaxValues"_s, whole(payload)}, {u"FillDate"_s, u"2007-05-01"_s}, {u"EID"_s, u"1"_s}};
    d.appendSpare();
    return d;
}

// What LIKE '%text%' with every wildcard escaped finds: a plain scan of the
// table, without the index.
bool scanFinds(DBClass& db, const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    const auto rs =
        db.SelectRec(u"Select Exists (Select 1 From TaxValues Where TaxValues Like ? Escape '\\')"_s,
                     {QString(u'%' + escaped + u'%')});
    return rs && rs->value(0).toLongLong() != 0;
}

using PlainSearch::anyContains;

} // namespace

class TestPayloadSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void trickyTexts_data();
    void trickyTexts();
    void agreesWithAPlainScan();
    void followsUpdatesAndDeletes();
    void vinUsesTheIndex();
    void foundBehindAControlCharacter_data();
    void foundBehindAControlCharacter();
    void vinAfterANul();
    void vinShapedTextsAgreeWithAPlainScan();
    void windowsOfAwkwardPayloads_data();
    void windowsOfAwkwardPayloads();
    void exactPayload_data();
    void exactPayload();
    void duplicateOnlyWhenExactlyTheSame_data();
    void duplicateOnlyWhenExactlyTheSame();
    void heldVinKeysAnswerAsPayloadContains();
    void batchInsertIsAllOrNothing_data();
    void batchInsertIsAllOrNothing();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DBClass> m_db;
};

void TestPayloadSearch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QCOMPARE(TestBackend::freshStore(), QString());
    m_db = std::make_unique<DBClass>(TestBackend::location(m_dir->filePath(u"BizData.dbf"_s)));
    QVERIFY2(m_db->isConnected(), qPrintable(m_db->connectionError()));
}

void TestPayloadSearch::cleanup()
{
    m_db.reset();
    m_dir.reset();
}

void TestPayloadSearch::trickyTexts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");

    QTest::newRow("VIN inside a payload")
        << u"20070501\n12345\nLSVAB4187E2012345\n张三"_s << u"LSVAB4187E2012345"_s << true;
    QTest::newRow("ASCII case ignored") << u"LSVAB4187E2012345"_s << u"lsvab4187e2012345"_s << true;
    QTest::newRow("underscore is no wildcard") << u"ABXDEF"_s << u"AB_DEF"_s << false;
    QTest::newRow("percent is no wildcard") << u"AB123DEF"_s << u"AB%DEF"_s << false;
    QTest::newRow("underscore itself") << u"AB_DEF"_s << u"B_D"_s << true;
    QTest::newRow("percent itself") << u"13%\n17%"_s << u"13%"_s << true;
    QTest::newRow("two characters") << u"XYZ"_s << u"yz"_s << true;
    QTest::newRow("two characters absent") << u"XYZ"_s << u"zx"_s << false;
    QTest::newRow("one character") << u"A_B"_s << u"_"_s << true;
    QTest::newRow("one wildcard absent") << u"AB"_s << u"%"_s << false;
    QTest::newRow("empty text finds any payload") << u"A"_s << QString() << true;
    QTest::newRow("backslash") << u"a\\b"_s << u"a\\b"_s << true;
    QTest::newRow("quotes") << u"Li's \"car\""_s << u"'s \"c"_s << true;
    QTest::newRow("two Chinese characters") << u"车辆购置税"_s << u"购置"_s << true;
    QTest::newRow("Chinese around an underscore") << u"车辆购_税"_s << u"购_税"_s << true;
    QTest::newRow("Chinese, underscore absent") << u"车辆购置税"_s << u"购_税"_s << false;
    QTest::newRow("double quote in a long text") << u"say \"hi\" now"_s << u"\"hi\""_s << true;
    QTest::newRow("accented case is not folded") << u"ÉCOLE"_s << u"école"_s << false;
    QTest::newRow("across a line feed") << u"abc\ndef"_s << u"c\nd"_s << true;
    QTest::newRow("longer than the payload") << u"abc"_s << u"abcd"_s << false;

    // VINs and texts of the same length but other shapes.
    const QString vin = u"LSVAB4187E2012345"_s;
    QTest::newRow("VIN inside a longer run") << u"x9LSVAB4187E20123456\n"_s << vin << true;
    QTest::newRow("VIN at the end of a longer run") << u"00LSVAB4187E2012345"_s << vin << true;
    QTest::newRow("VIN, lower-case payload") << u"a\nlsvab4187e2012345"_s << vin << true;
    QTest::newRow("VIN absent, one serial off") << u"LSVAB4187E2012346"_s << vin << false;
    QTest::newRow("VIN cut by a line feed") << u"LSVAB4187E\n2012345"_s << vin << false;
    QTest::newRow("VIN cut by a Chinese character") << u"LSVAB4187E车2012345"_s << vin << false;
    QTest::newRow("VIN of full-width letters") << u"ＬＳＶＡＢ4187E2012345"_s << vin << false;
    QTest::newRow("short VIN") << u"x\nLSVAB4187E2\n"_s << u"LSVAB4187E2"_s << true;
    QTest::newRow("short VIN, lower case") << u"LSVAB4187E2"_s << u"lsvab4187e2"_s << true;
    QTest::newRow("17 characters with a space") << u"LSVAB 4187E201234"_s << u"LSVAB 4187E201234"_s << true;
    QTest::newRow("17 characters with a space, absent")
        << u"LSVAB4187E2012345"_s << u"LSVAB 187E2012345"_s << false;
    QTest::newRow("17 characters with a quote") << u"LSVAB'4187E201234"_s << u"lsvab'4187e201234"_s << true;
    QTest::newRow("18 letters and digits") << u"LSVAB4187E20123456"_s << u"LSVAB4187E20123456"_s << true;
    QTest::newRow("17 Chinese characters")
        << u"一二三四五六七八九十一二三四五六七"_s << u"一二三四五六七八九十一二三四五六七"_s << true;
}

void TestPayloadSearch::trickyTexts()
{
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QFETCH(bool, found);

    QCOMPARE(m_db->InsertRec(u"TaxValues"_s, declaration(stored)), QString());
    bool ok = false;
    QCOMPARE(m_db->PayloadContains(text, &ok), found);
    QVERIFY(ok);
    QCOMPARE(scanFinds(*m_db, text), found);
}

void TestPayloadSearch::agreesWithAPlainScan()
{
    // Small alphabet so that random texts hit often, with the characters that
    // a wrong escape or a wrong case fold would get wrong.
    const QString alphabet = u"aAbB_%\\'\"é É车辆\n 0"_s;
    QRandomGenerator random(20070501);
    auto randomText = [&](int maxLength) {
        QString s;
        const int length = random.bounded(maxLength + 1);
        for (int i = 0; i < length; ++i)
            s += alphabet[random.bounded(static_cast<int>(alphabet.size()))];
        return s;
    };
    QStringList stored;
    for (int i = 0; i < 150; ++i) {
        stored.append(whole(randomText(10)));
        QCOMPARE(m_db->InsertRec(u"TaxValues"_s, declaration(stored.last())), QString());
    }
    int hits = 0, misses = 0;
    for (int i = 0; i < 1500; ++i) {
        // Half the texts are pieces of stored payloads, the rest made up.
        QString text = randomText(6);
        if (i % 2) {
            const QString& from = stored[random.bounded(static_cast<int>(stored.size()))];
            const int start = random.bounded(static_cast<int>(from.size()) + 1);
            text = from.mid(start, random.bounded(6));
        }
        const bool expected = anyContains(stored, text);
        QCOMPARE(scanFinds(*m_db, text), expected);
        bool ok = false;
        QVERIFY2(m_db->PayloadContains(text, &ok) == expected, qPrintable(u"text: «%1»"_s.arg(text)));
        QVERIFY(ok);
        (expected ? hits : misses)++;
    }
    // Both answers were put to the test.
    QVERIFY(hits > 100);
    QVERIFY(misses > 100);
}

void TestPayloadSearch::followsUpdatesAndDeletes()
{
    QCOMPARE(m_db->InsertRec(u"TaxValues"_s, declaration(u"LSVAB4187E2012345"_s)), QString());
    QCOMPARE(m_db->InsertRec(u"TaxValues"_s, declaration(u"LFV3A21K8D3000001"_s)), QString());
    QVERIFY(m_db->PayloadContains(u"4187E"_s));

    QCOMPARE(m_db->UpdateRec(u"TaxValues"_s, FieldTable{{u"TaxValues"_s, whole(u"LGBH52E02AY000777"_s)}},
                             u"ID"_s, u"1"_s),
             QString());
    QVERIFY(!m_db->PayloadContains(u"4187E"_s));
    QVERIFY(m_db->PayloadContains(u"AY000777"_s));
    // A change to another column leaves the payload findable.
    QCOMPARE(m_db->UpdateRec(u"TaxValues"_s, FieldTable{{u"FillDate"_s, u"2008-01-01"_s}}, u"ID"_s, u"1"_s),
             QString());
    QVERIFY(m_db->PayloadContains(u"AY000777"_s));

    QCOMPARE(m_db->DeleteRec(u"TaxValues"_s, u"ID"_s, u"1"_s), QString());
    QVERIFY(!m_db->PayloadContains(u"AY000777"_s));
    QVERIFY(m_db->PayloadContains(u"3A21K8D"_s));
    QCOMPARE(m_db->ExecNoQuery(u"Delete From TaxValues"_s), QString());
    QVERIFY(!m_db->PayloadContains(u"3A21K8D"_s));
    QVERIFY(!m_db->PayloadContains(QString()));

    // The file's text index is a table of its own, kept by triggers: it
    // agrees with the table it reads. The server keeps its indexes itself.
    if (!TestBackend::onServer()) {
        QCOMPARE(m_db->ExecNoQuery(
                     u"INSERT INTO TaxValuesText(TaxValuesText, rank) VALUES ('integrity-check', 1)"_s),
                 QString());
    }
}

void TestPayloadSearch::vinUsesTheIndex()
{
    const QString vin = u"LSVAB4187E2012345"_s;
    if (TestBackend::onServer()) {
        // With reading every payload priced out, the plan shows whether the
        // trigram index can answer the statement at all (an escape or a case
        // fold it does not know would leave only the scan). EXPLAIN cannot
        // be prepared: the pattern goes in as a literal.
        QCOMPARE(m_db->ExecNoQuery(u"SET enable_seqscan = off"_s), QString());
        QString statement = DBClass::serverPayloadSearchStatement();
        statement.replace(u'?', u'\'' + DBClass::likePattern(vin) + u'\'');
        QStringList lines;
        for (auto plan = m_db->SelectRec(u"EXPLAIN "_s + statement); plan && !plan->atEnd(); plan->moveNext())
            lines.append(plan->value(0).toString());
        QVERIFY2(lines.join(u'|').contains(u"Index Scan on taxvalues_trigrams"_s),
                 qPrintable(lines.join(u'|')));
        // New payloads' trigrams wait in the index's pending list until an
        // insert fills it; a search reads them there too.
        for (int i = 0; i < 300; ++i)
            QCOMPARE(
                m_db->InsertRec(u"TaxValues"_s, declaration(u"LSVAB4187E%1 X"_s.arg(i, 7, 10, QChar(u'0')))),
                QString());
        QCOMPARE(m_db->ExecNoQuery(u"CREATE EXTENSION IF NOT EXISTS pgstattuple"_s), QString());
        const auto gin = m_db->SelectRec(u"Select pending_pages From pgstatginindex('taxvalues_trigrams')"_s);
        QVERIFY2(gin, qPrintable(m_db->GetErrInfo()));
        QVERIFY(gin->value(0).toLongLong() > 0);
        bool ok = false;
        QVERIFY(m_db->PayloadContains(u"e0000299 x"_s, &ok));
        QVERIFY(ok);
        QVERIFY(!m_db->PayloadContains(u"E0000300 X"_s, &ok));
        QVERIFY(ok);
        return;
    }
    // A plan without the MATCH constraint would read every payload.
    auto plan = m_db->SelectRec(u"EXPLAIN QUERY PLAN "_s + DBClass::payloadSearchStatement(),
                                {DBClass::payloadSearchQuery(vin), DBClass::likePattern(vin), vin});
    QVERIFY(plan);
    QStringList details;
    for (; !plan->atEnd(); plan->moveNext())
        details.append(plan->text(u"detail"_s));
    QVERIFY2(details.join(u'|').contains(u"TaxValuesText VIRTUAL TABLE INDEX 0:M"_s),
             qPrintable(details.join(u'|')));
}

void TestPayloadSearch::foundBehindAControlCharacter_data()
{
    // Rows an earlier version stored: a buyer's name with a control
    // character in it, the VIN further on. LIKE stops at the NUL.
    QTest::addColumn<QString>("buyer");
    QTest::newRow("NUL") << u"张三"_s + QChar(0) + u"李"_s;
    QTest::newRow("NUL first") << QString(QChar(0));
    QTest::newRow("backspace") << u"张三\b"_s;
    QTest::newRow("unit separator") << u"张\x1f三"_s;
}

void TestPayloadSearch::foundBehindAControlCharacter()
{
    QFETCH(QString, buyer);
    const QString vin = u"LSVAU033612345678"_s;
    QStringList values(DBClass::PayloadValues);
    values[3] = buyer;
    values[10] = vin;
    if (TestBackend::onServer() && buyer.contains(QChar(0))) {
        // The server keeps no NUL in a text: the row is refused, not cut short.
        QCOMPARE(m_db->InsertRec(u"TaxValues"_s, declaration(values.join(u'\n'))),
                 RecordStore::invalidTextError());
        QCOMPARE(m_db->SelectRec(u"Select count(*) From TaxValues"_s)->value(0).toInt(), 0);
        return;
    }
    QCOMPARE(m_db->InsertRec(u"TaxValues"_s, declaration(values.join(u'\n'))), QString());
    for (const QString& text : {vin, vin.toLower(), vin.right(2), vin.mid(3, 8)}) {
        bool ok = false;
        QVERIFY2(m_db->PayloadContains(text, &ok), qPrintable(text));
        QVERIFY(ok);
    }
    QVERIFY(!m_db->PayloadContains(u"LSVAU033612345679"_s));
}

void TestPayloadSearch::vinAfterANul()
{
    // LIKE stops reading at a NUL; the window table does not.
    const QString vin = u"LSVAB4187E2012345"_s;
    if (TestBackend::onServer()) {
        // The server keeps no NUL in a text: such a payload is refused, and
        // so is a search for a text holding one.
        QCOMPARE(m_db->InsertRec(u"TaxValues"_s, declaration(u"a"_s + QChar(0) + vin)),
                 RecordStore::invalidTextError());
        bool ok = true;
        QVERIFY(!m_db->PayloadContains(u"a"_s + QChar(0) + vin, &ok));
        QVERIFY(!ok);
        QCOMPARE(m_db->GetErrInfo(), RecordStore::invalidTextError());
        QCOMPARE(m_db->SelectRec(u"Select count(*) From TaxValues"_s)->value(0).toInt(), 0);
        return;
    }
    QCOMPARE(m_db->InsertRec(u"TaxValues"_s, declaration(u"a"_s + QChar(0) + vin)), QString());
    QCOMPARE(m_db->InsertRec(u"TaxValues"_s, declaration(u"LGBH52E02AY00"_s + QChar(0) + u"0777"_s)),
             QString());
    bool ok = false;
    QVERIFY(m_db->PayloadContains(vin.toLower(), &ok));
    QVERIFY(ok);
    // A NUL inside breaks the run as any other character does.
    QVERIFY(!m_db->PayloadContains(u"LGBH52E02AY000777"_s));
}

void TestPayloadSearch::vinShapedTextsAgreeWithAPlainScan()
{
    // Long runs over a small alphabet, so that 17-character texts hit often;
    // a space, a Chinese character and a NUL break the runs (the server
    // keeps no NUL in a text).
    const QString runChars = u"aA0B"_s;
    const QString breaks = TestBackend::onServer() ? u" 车\n"_s : u" 车\n"_s + QChar(0);
    QRandomGenerator random(20070502);
    QStringList stored;
    for (int i = 0; i < 120; ++i) {
        QString p;
        const int length = random.bounded(80);
        for (int k = 0; k < length; ++k) {
            p += random.bounded(30) == 0 ? breaks[random.bounded(static_cast<int>(breaks.size()))]
                                         : runChars[random.bounded(static_cast<int>(runChars.size()))];
        }
        stored.append(p);
        qint64 id = 0;
        QCOMPARE(m_db->InsertRecRID(u"TaxValues"_s, declaration(p), u"ID"_s, id), QString());
        // The triggers keep exactly the windows the lookups compute.
        QStringList kept;
        for (auto rs = m_db->SelectRec(u"Select Win From TaxValuesVin Where ID = ?"_s, {id}); !rs->atEnd();
             rs->moveNext())
            kept.append(rs->value(0).toString());
        QStringList expected = DBClass::vinWindows(p);
        kept.sort();
        expected.sort();
        QCOMPARE(kept, expected);
    }
    int hits = 0, misses = 0;
    for (int i = 0; i < 600; ++i) {
        QString text;
        if (i % 2) {
            const QString& from = stored[random.bounded(static_cast<int>(stored.size()))];
            text = from.mid(random.bounded(static_cast<int>(from.size()) + 1), 17);
        } else {
            for (int k = 0; k < 17; ++k)
                text += runChars[random.bounded(2)];
        }
        if (DBClass::vinWindowKey(text).isNull())
            continue;
        // What a scan finds, NULs read through.
        const bool expected = anyContains(stored, text);
        bool ok = false;
        QVERIFY2(m_db->PayloadContains(text, &ok) == expected, qPrintable(u"text: «%1»"_s.arg(text)));
        QVERIFY(ok);
        (expected ? hits : misses)++;
    }
    QVERIFY(hits > 50);
    QVERIFY(misses > 50);
}

void TestPayloadSearch::windowsOfAwkwardPayloads_data()
{
    // Payloads whose characters mean something to the text functions and
    // quoting the triggers go through on their way to the windows.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("windows");

    const QString vin = u"LSVAB4187E2012345"_s;
    QTest::newRow("value of exactly 17") << u"a\n"_s + vin + u"\nb"_s << QStringList{vin};
    QTest::newRow("value of 16") << vin.left(16) << QStringList{};
    QTest::newRow("run of 18") << vin + u"6"_s << QStringList{vin, u"SVAB4187E20123456"_s};
    QTest::newRow("lower case") << vin.toLower() << QStringList{vin};
    QTest::newRow("the same run twice") << vin + u"\n"_s + vin.toLower() << QStringList{vin};
    QTest::newRow("backslash and n inside a run") << u"LSVAB4187E\\n2012345"_s << QStringList{};
    QTest::newRow("backslash before a run") << u"\\"_s + vin + u"\\"_s << QStringList{vin};
    QTest::newRow("escape sequence as text")
        << u"LSVAB\\u00004187E2012345"_s << QStringList{u"U00004187E2012345"_s};
    QTest::newRow("double quote before a run") << u"\""_s + vin + u"\""_s << QStringList{vin};
    QTest::newRow("double quote inside a run") << u"LSVAB4187\"E2012345"_s << QStringList{};
    QTest::newRow("NUL before a run") << QChar(0) + vin << QStringList{vin};
    QTest::newRow("NUL inside a run") << u"LSVAB4187"_s + QChar(0) + u"E2012345"_s << QStringList{};
    QTest::newRow("tab, carriage return, control character")
        << u"\t"_s + vin + u"\r\x01"_s + vin.toLower().replace(u'l', u'x')
        << QStringList{vin, u"XSVAB4187E2012345"_s};
    QTest::newRow("Chinese around a run") << u"车"_s + vin + u"辆"_s << QStringList{vin};
    QTest::newRow("Chinese inside a run") << u"LSVAB4187车E2012345"_s << QStringList{};
    QTest::newRow("long Chinese value, VIN after a blank")
        << u"广州市天河区天河路一二三四五六七八九十号 "_s + vin << QStringList{vin};
    // Characters of four bytes in UTF-8 leave the fewest bytes to spare.
    QTest::newRow("characters of four bytes around a run")
        << QString(u"𠀀"_s).repeated(20) + vin + QString(u"𠀀"_s).repeated(20) << QStringList{vin};
    QTest::newRow("Chinese value of 60 characters") << QString(u"车"_s).repeated(60) << QStringList{};
    // Long values, walked in one pass: a buyer's name of 20,000 characters,
    // and a run of 1,700 whose windows are the VIN's 17 rotations.
    QTest::newRow("run after a Chinese value of 20,000 characters")
        << QString(u"车"_s).repeated(20000) + vin << QStringList{vin};
    QStringList rotations;
    for (int i = 0; i < 17; ++i)
        rotations.append(vin.mid(i) + vin.left(i));
    QTest::newRow("run of 1,700") << vin.repeated(100) << rotations;
    QTest::newRow("long value of backslashes and Chinese, then a NUL and a run")
        << QString(u"车\\"_s).repeated(5000) + QChar(0) + vin.toLower() << QStringList{vin};
}

void TestPayloadSearch::windowsOfAwkwardPayloads()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, windows);
    // The window table and its triggers are the files' own: a file in both runs.
    DBClass file(m_dir->filePath(u"Windows.dbf"_s));
    QVERIFY2(file.isConnected(), qPrintable(file.connectionError()));

    qint64 id = 0;
    QCOMPARE(file.InsertRecRID(u"TaxValues"_s, declaration(stored), u"ID"_s, id), QString());
    auto kept = [&] {
        QStringList out;
        auto rs = file.SelectRec(u"Select Win From TaxValuesVin Where ID = ?"_s, {id});
        for (; rs && !rs->atEnd(); rs->moveNext())
            out.append(rs->value(0).toString());
        if (!rs)
            out.append(u"(no answer: %1)"_s.arg(file.GetErrInfo()));
        out.sort();
        return out;
    };
    windows.sort();
    QStringList computed = DBClass::vinWindows(whole(stored));
    computed.sort();
    QCOMPARE(computed, windows);
    QCOMPARE(kept(), windows);
    for (const QString& window : windows)
        QVERIFY2(file.PayloadContains(window.toLower()), qPrintable(window));

    // A change takes the old windows away and brings the new ones.
    const QString other = u"LFV3A21K8D3000001"_s;
    QCOMPARE(file.UpdateRec(u"TaxValues"_s, FieldTable{{u"TaxValues"_s, whole(stored + u"\n"_s + other)}},
                            u"ID"_s, QString::number(id)),
             QString());
    QStringList changed = windows + QStringList{other};
    changed.removeDuplicates();
    changed.sort();
    QCOMPARE(kept(), changed);
    QCOMPARE(file.DeleteRec(u"TaxValues"_s, u"ID"_s, QString::number(id)), QString());
    QCOMPARE(kept(), QStringList());
    QCOMPARE(file.SelectRec(u"Select count(*) From TaxValuesVin"_s)->value(0).toInt(), 0);

    // The server keeps the same windows (it keeps no NUL in a text).
    if (!TestBackend::onServer() || stored.contains(QChar(0)))
        return;
    QCOMPARE(m_db->InsertRecRID(u"TaxValues"_s, declaration(stored), u"ID"_s, id), QString());
    QStringList onServer;
    auto rs = m_db->SelectRec(u"Select Win From TaxValuesVin Where ID = ?"_s, {id});
    QVERIFY2(rs, qPrintable(m_db->GetErrInfo()));
    for (; !rs->atEnd(); rs->moveNext())
        onServer.append(rs->value(0).toString());
    onServer.sort();
    QCOMPARE(onServer, windows);
}

void TestPayloadSearch::exactPayload_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("found");

    const QString a = u"20070501\nLSVAB4187E2012345\n张三\n512345678901234567"_s;
    const QString b = u"20070501\nLSVAB4187E2012346\n李四\n512345678901234567"_s;
    QTest::newRow("stored") << QStringList{b, a} << a << true;
    QTest::newRow("one more line feed")
        << QStringList{a} << QString(a).replace(u"\n张三"_s, u"\n\n张三"_s) << false;
    QTest::newRow("letter case counts") << QStringList{a} << a.toLower() << false;
    QTest::newRow("every window stored, in two rows")
        << QStringList{u"LSVAB4187E2012345"_s, u"512345678901234567"_s}
        << u"LSVAB4187E2012345\n512345678901234567"_s << false;
    QTest::newRow("same windows, other text")
        << QStringList{a} << QString(a).replace(u"张三"_s, u"王五"_s) << false;
    QTest::newRow("no run of 17") << QStringList{u"张三\n13%"_s} << u"张三\n13%"_s << true;
    QTest::newRow("no run of 17, absent") << QStringList{u"张三\n13%"_s} << u"张三\n17%"_s << false;
    // The server refuses a NUL in a text (vinAfterANul).
    if (!TestBackend::onServer()) {
        QTest::newRow("with a NUL") << QStringList{a + QChar(0) + u"x"_s} << QString(a + QChar(0) + u"x"_s)
                                    << true;
        QTest::newRow("with a NUL, other end")
            << QStringList{a + QChar(0) + u"x"_s} << QString(a + QChar(0) + u"y"_s) << false;
    }
    QTest::newRow("quote") << QStringList{u"Li's car"_s} << u"Li's car"_s << true;
    QTest::newRow("empty store") << QStringList{} << a << false;
}

void TestPayloadSearch::exactPayload()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, payload);
    QFETCH(bool, found);

    for (const QString& p : stored)
        QCOMPARE(m_db->InsertRec(u"TaxValues"_s, declaration(p)), QString());
    // The store holds payloads of 29 values only.
    const QString asked = whole(payload);
    bool ok = false;
    QCOMPARE(m_db->PayloadStored(asked, &ok), found);
    QVERIFY(ok);
    // The payload itself decides, as an equality over the whole table would.
    const auto rs = m_db->SelectRec(u"Select count(*) From TaxValues Where TaxValues = ?"_s, {asked});
    QCOMPARE(rs->value(0).toLongLong() > 0, found);
}

void TestPayloadSearch::duplicateOnlyWhenExactlyTheSame_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("duplicate");

    const QString a = u"20070501\nLSVAB4187E2012345\nLi Si\n512345678901234567"_s;
    const QString noRun = u"20070501\nLi Si\n13%"_s;
    QTest::newRow("the same") << a << a << true;
    QTest::newRow("VIN in lower case") << a << QString(a).replace(u"LSVAB"_s, u"lsvab"_s) << false;
    QTest::newRow("buyer in upper case") << a << QString(a).replace(u"Li Si"_s, u"LI SI"_s) << false;
    QTest::newRow("no run of 17, the same") << noRun << noRun << true;
    QTest::newRow("no run of 17, buyer in lower case")
        << noRun << QString(noRun).replace(u"Li Si"_s, u"li si"_s) << false;
}

void TestPayloadSearch::duplicateOnlyWhenExactlyTheSame()
{
    QFETCH(QString, stored);
    QFETCH(QString, offered);
    QFETCH(bool, duplicate);

    // The check before a save, the add and the change ask the store the same question.
    qint64 first = 0;
    QCOMPARE(m_db->addDeclaration(whole(stored), QDate(2007, 5, 1), 1, &first),
             DBClass::StoreOutcome::Stored);
    bool ok = false;
    QCOMPARE(m_db->PayloadStored(whole(offered), &ok), duplicate);
    QVERIFY(ok);
    const DBClass::StoreOutcome expected =
        duplicate ? DBClass::StoreOutcome::Duplicate : DBClass::StoreOutcome::Stored;
    qint64 other = 0;
    QCOMPARE(m_db->addDeclaration(whole(u"20070502\nsomething else"_s), QDate(2007, 5, 2), 1, &other),
             DBClass::StoreOutcome::Stored);
    QCOMPARE(m_db->modifyDeclaration(other, whole(offered), QDate(2007, 5, 3)), expected);
    qint64 added = 0;
    // Stored by now, by the first add or by the change.
    QCOMPARE(m_db->addDeclaration(whole(offered), QDate(2007, 5, 3), 2, &added),
             DBClass::StoreOutcome::Duplicate);
    const auto rs =
        m_db->SelectRec(u"Select count(*) From TaxValues Where TaxValues = ?"_s, {whole(offered)});
    QVERIFY2(rs, qPrintable(m_db->GetErrInfo()));
    QCOMPARE(rs->value(0).toLongLong(), 1);
}

void TestPayloadSearch::heldVinKeysAnswerAsPayloadContains()
{
    // More keys than one statement asks, stored ones among them: inside a
    // longer run, beside a NUL, across a line feed (no window), absent.
    QStringList keys;
    for (int i = 0; i < 1203; ++i)
        keys.append(u"LSVAB4187E%1"_s.arg(i, 7, 10, QChar(u'0')));
    QCOMPARE(m_db->InsertRec(u"TaxValues"_s, declaration(u"x" + keys.at(7) + u"y\n"_s + keys.at(600))),
             QString());
    QCOMPARE(m_db->InsertRec(u"TaxValues"_s, declaration(keys.at(1202).toLower() + u"\n"_s)), QString());
    QCOMPARE(m_db->InsertRec(u"TaxValues"_s, declaration(keys.at(900).left(9) + u'\n' + keys.at(900).mid(9))),
             QString());
    const std::optional<QSet<QString>> held = m_db->heldVinKeys(keys);
    QVERIFY2(held, qPrintable(m_db->GetErrInfo()));
    for (const QString& key : std::as_const(keys)) {
        bool ok = false;
        QVERIFY2(held->contains(key) == m_db->PayloadContains(key, &ok), qPrintable(key));
        QVERIFY(ok);
    }
    QCOMPARE(*held, (QSet<QString>{keys.at(7), keys.at(600), keys.at(1202)}));
    QCOMPARE(m_db->heldVinKeys({}), std::optional<QSet<QString>>(QSet<QString>()));
}

void TestPayloadSearch::batchInsertIsAllOrNothing_data()
{
    QTest::addColumn<QString>("last"); // the last row's payload; the others are good
    QTest::addColumn<bool>("spare");   // whether the last row has its empty spare column
    QTest::addColumn<bool>("written");
    QTest::newRow("every row good") << whole(u"LSVAB4187E2000003"_s) << true << true;
    QTest::newRow("the last of another shape") << u"LSVAB4187E2000003\nshort"_s << true << false;
    QTest::newRow("the last with half a surrogate pair")
        << whole(u"LSVAB4187E2000003"_s + QChar(0xD800)) << true << false;
    // Its dealer would be taken for the spare and dropped.
    QTest::newRow("the last without the spare column") << whole(u"LSVAB4187E2000003"_s) << false << false;
}

void TestPayloadSearch::batchInsertIsAllOrNothing()
{
    QFETCH(QString, last);
    QFETCH(bool, spare);
    QFETCH(bool, written);
    QList<FieldTable> rows{declaration(u"LSVAB4187E2000001"_s), declaration(u"LSVAB4187E2000002"_s)};
    FieldTable d{{u"TaxValues"_s, last}, {u"FillDate"_s, u"2007-05-01"_s}, {u"EID"_s, u"1"_s}};
    if (spare)
        d.appendSpare();
    rows.append(d);
    QCOMPARE(m_db->insertDeclarations(rows).isEmpty(), written);
    const auto rs = m_db->SelectRec(u"Select count(*) From TaxValues"_s);
    QVERIFY(rs);
    QCOMPARE(rs->value(0).toInt(), written ? 3 : 0);
    // Each row's windows are kept as a single insert keeps them.
    bool ok = false;
    QCOMPARE(m_db->PayloadContains(u"lsvab4187e2000002"_s, &ok), written);
    QVERIFY(ok);
}

QTEST_GUILESS_MAIN(TestPayloadSearch)
#include "tst_payloadsearch.moc"
