/*
 * Tests CommonClass, which converts between a barcode payload of 29 values joined by LF and an
 * XML-like document with one element per field, and which looks up values, checks validity and
 * checks the payload framing. SixFieldPayload is a worked payload whose expected documents are
 * fixture files, read through fixture(). payloadWith gives the payload expected after a round
 * trip, with some positions emptied or replaced, and elements builds a document by hand from name
 * and value pairs. The last test feeds random tag fragments to every method and checks the
 * properties that must hold whatever the input.
 */
#include "TestConfig.h"
#include "common/CommonClass.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// It holds 54 characters: 8+3+2+8+9+7+3+7+2+3+2. Its 28 LFs separate 29 values, putting ghdw at 4,
// jshj at 12, zzssl at 19, cmbCarType at 26 and fkfs at 29.
const QString Lf = u"\n"_s;

// Six fields filled: kprq, ghdw, jshj, zzssl, cmbCarType and fkfs filled.
const QString SixFieldPayload = u"20070501"_s + Lf.repeated(3) + u"王五"_s + Lf.repeated(8) + u"150000.00"_s +
                                Lf.repeated(7) + u"17%"_s + Lf.repeated(7) + u"汽车"_s + Lf.repeated(3) +
                                u"现金"_s;

// Every position filled, so that emptied positions show.
QStringList filledValues()
{
    // Value i (1-based) is "v" followed by i, so every position is non-empty and distinct.
    QStringList v;
    for (int i = 1; i <= 29; ++i)
        v.append(u"v"_s + QString::number(i));
    return v;
}

QString payloadWith(QStringList values, const QList<int>& emptied, const QHash<int, QString>& set = {})
{
    // Positions are 1-based, as in FieldNames. The values in set are applied after emptying, so
    // they win on any overlap.
    for (int pos : emptied)
        values[pos - 1].clear();
    for (auto it = set.cbegin(); it != set.cend(); ++it)
        values[it.key() - 1] = it.value();
    return values.join(u'\n');
}

// Fixtures are stored as UTF-8; in memory the document is Unicode.
QString fixture(const QString& name)
{
    // A missing fixture gives an empty string, which decode catches by name before comparing.
    QFile file(QStringLiteral(VARDECK_TEST_DATA_DIR) + u"/common/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// A document body written by hand: one element per (name, value), in the given order.
QString elements(const QList<std::pair<QString, QString>>& items)
{
    // Each element ends in CR LF, and the body sits between xmlHeader and xmlFooter.
    QString doc = CommonClass::xmlHeader();
    for (const auto& [name, value] : items)
        doc += u"<"_s + name + u">"_s + value + u"</"_s + name + u">\r\n"_s;
    return doc + CommonClass::xmlFooter();
}

QList<std::pair<QString, QString>> allFieldsFilled()
{
    QList<std::pair<QString, QString>> items;
    // This gives one element per name, in FieldNames order, 29 in all, each holding "x".
    for (const QString& name : CommonClass().FieldNames())
        items.append({name, u"x"_s});
    return items;
}

} // namespace

// Needed so that QFETCH can carry std::optional<QString> columns.
Q_DECLARE_METATYPE(std::optional<QString>)

class tst_CommonClass : public QObject
{
    Q_OBJECT

private slots:
    void fieldNames();
    void appTitle();
    void workedSixFieldPayload();
    void decode_data();
    void decode();
    void decodeRejectsIncompletePayloads_data();
    void decodeRejectsIncompletePayloads();
    void roundTrip_data();
    void roundTrip();
    void blankDocumentEncodesToEmptyValues();
    void lookup_data();
    void lookup();
    void exportLookup_data();
    void exportLookup();
    void validity_data();
    void validity();
    void valueByPosition_data();
    void valueByPosition();
    void vehicleOwner_data();
    void vehicleOwner();
    void framing_data();
    void framing();
    void documentsBeyond32767Characters();
    void garbageNeverBreaksTheInvariants();
};

void tst_CommonClass::fieldNames()
{
    const CommonClass common;
    FieldNameList names = common.FieldNames();
    // Names are 1-based, from 1 to 29. Indexes outside that range, including the smallest qint16,
    // give an empty name.
    QCOMPARE(names.lowerBound(), 1);
    QCOMPARE(names.upperBound(), 29);
    QCOMPARE(names(1), u"kprq"_s);
    QCOMPARE(names(4), u"ghdw"_s);
    QCOMPARE(names(11), u"cjhm"_s);
    QCOMPARE(names(18), u"zgswjgDm"_s);
    QCOMPARE(names(23), u"sbslswjgDm"_s);
    QCOMPARE(names(26), u"cmbCarType"_s);
    QCOMPARE(names(29), u"fkfs"_s);
    QCOMPARE(names(0), QString());
    QCOMPARE(names(30), QString());
    QCOMPARE(names(-32768), QString());

    // Overwriting the returned list must not change what later FieldNames() calls return.
    names = FieldNameList(); // a caller's copy is its own
    QCOMPARE(common.FieldNames().toStringList(), names.toStringList());
    QCOMPARE(common.FieldNames().toStringList().size(), 29);
}

void tst_CommonClass::appTitle()
{
    CommonClass common;
    // The title starts empty and belongs to one instance only.
    QCOMPARE(common.AppTitle(), QString());
    common.setAppTitle(u"纳税人申报表生成程序"_s);
    QCOMPARE(common.AppTitle(), u"纳税人申报表生成程序"_s);
    QCOMPARE(CommonClass().AppTitle(), QString()); // instances share nothing
}

void tst_CommonClass::workedSixFieldPayload()
{
    QCOMPARE(SixFieldPayload.size(), 54);
    QCOMPARE(SixFieldPayload.count(u'\n'), 28);
}

void tst_CommonClass::decode_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<qint16>("ifParameter");
    QTest::addColumn<QString>("fixtureName");

    // 1 and -1 give the same full document, while 0 gives the export document.
    QTest::newRow("full form, 1") << SixFieldPayload << qint16(1) << u"six-fields-full.xml"_s;
    QTest::newRow("full form, -1") << SixFieldPayload << qint16(-1) << u"six-fields-full.xml"_s;
    QTest::newRow("export form, 0") << SixFieldPayload << qint16(0) << u"six-fields-export.xml"_s;
    // 28 LFs alone are the all-empty 29-value payload.
    QTest::newRow("all empty, 1") << Lf.repeated(28) << qint16(1) << u"all-empty.xml"_s;
}

void tst_CommonClass::decode()
{
    QFETCH(QString, payload);
    QFETCH(qint16, ifParameter);
    QFETCH(QString, fixtureName);

    const QString expected = fixture(fixtureName);
    QVERIFY2(!expected.isEmpty(), qPrintable(fixtureName));
    QCOMPARE(CommonClass().Decode2DBarCodeToXMLDoc(payload, ifParameter), expected);
}

void tst_CommonClass::decodeRejectsIncompletePayloads_data()
{
    QTest::addColumn<QString>("payload");
    QTest::newRow("empty") << QString();
    // Only exactly 28 LFs decode. One fewer or one more gives an empty result in both the full and
    // export forms.
    QTest::newRow("27 LFs") << Lf.repeated(27);
    QTest::newRow("29 LFs") << Lf.repeated(29);
    QTest::newRow("six fields plus a trailing LF") << SixFieldPayload + Lf;
    QTest::newRow("one value") << u"20070501"_s;
}

void tst_CommonClass::decodeRejectsIncompletePayloads()
{
    QFETCH(QString, payload);
    const CommonClass common;
    QCOMPARE(common.Decode2DBarCodeToXMLDoc(payload, 1), QString());
    QCOMPARE(common.Decode2DBarCodeToXMLDoc(payload, 0), QString());
}

void tst_CommonClass::roundTrip_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<qint16>("ifParameter");
    QTest::addColumn<QString>("expected");

    QTest::newRow("six fields, full") << SixFieldPayload << qint16(1) << SixFieldPayload;
    // In export form, the round trip loses positions 12, 16, 20 to 23, 26 and 28, and position 19
    // comes back as 0.17 whatever it held, 17% here and v19 in the filled row.
    QTest::newRow("six fields, export")
        << SixFieldPayload << qint16(0)
        << payloadWith(SixFieldPayload.split(u'\n'), {12, 16, 20, 21, 22, 23, 26, 28}, {{19, u"0.17"_s}});

    const QStringList filled = filledValues();
    // The full form keeps everything except positions 22 and 23.
    QTest::newRow("filled, full") << filled.join(u'\n') << qint16(1) << payloadWith(filled, {22, 23});
    QTest::newRow("filled, export") << filled.join(u'\n') << qint16(0)
                                    << payloadWith(filled, {12, 16, 20, 21, 22, 23, 26, 28},
                                                   {{19, u"0.17"_s}});

    // Values pass unchanged: no trimming, no escaping; one-character values survive
    // the closing-tag search that starts at the value's second character.
    QStringList odd = filled;
    // The one-character value sits at position 2, the same position as in the comment above.
    odd[1] = u"1"_s;
    odd[3] = u" A & B > C "_s;
    odd[5] = u"a\rb"_s;
    odd[7] = u"&lt;"_s;
    odd[9] = u"  "_s;
    odd[10] = u"LVSHCAMB1CE012345"_s;
    QTest::newRow("odd values, full") << odd.join(u'\n') << qint16(1) << payloadWith(odd, {22, 23});
}

void tst_CommonClass::roundTrip()
{
    QFETCH(QString, payload);
    QFETCH(qint16, ifParameter);
    QFETCH(QString, expected);

    const CommonClass common;
    const QString doc = common.Decode2DBarCodeToXMLDoc(payload, ifParameter);
    QVERIFY(!doc.isEmpty());
    QCOMPARE(common.XMLEncodeTo2DBarCode(doc), expected);
}

void tst_CommonClass::blankDocumentEncodesToEmptyValues()
{
    const CommonClass common;
    // Text without elements encodes to 29 empty values, which is 28 LFs.
    QCOMPARE(common.XMLEncodeTo2DBarCode(QString()), Lf.repeated(28));
    QCOMPARE(common.XMLEncodeTo2DBarCode(u"   "_s), Lf.repeated(28));
    QCOMPARE(common.XMLEncodeTo2DBarCode(u"no tags at all"_s), Lf.repeated(28));
}

void tst_CommonClass::lookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("doc");
    QTest::addColumn<qint16>("startIndex");
    QTest::addColumn<std::optional<QString>>("expected");

    const std::optional<QString> none;
    const auto text = [](const QString& s) { return std::optional<QString>(s); };
    const QString withJshj = u"<jshj>123.00</jshj>"_s;

    // "none" means no value. A document that is empty, blank or only line breaks, or that has an
    // empty element, gives none.
    QTest::newRow("empty document") << u"jshj"_s << QString() << qint16(1) << none;
    QTest::newRow("spaces only") << u"jshj"_s << u"    "_s << qint16(1) << none;
    QTest::newRow("line breaks only") << u"jshj"_s << u"\r\n\r\n"_s << qint16(1) << none;
    QTest::newRow("value") << u"jshj"_s << withJshj << qint16(1) << text(u"123.00"_s);
    QTest::newRow("empty value") << u"jshj"_s << u"<jshj></jshj>"_s << qint16(1) << none;
    QTest::newRow("element missing") << u"jshj"_s << u"<dw>5</dw>"_s << qint16(1) << none;
    QTest::newRow("one character") << u"dw"_s << u"<dw>5</dw>"_s << qint16(1) << text(u"5"_s);
    // The closing-tag search starts one character into the value, so an immediate closing tag is
    // stepped over and the next one ends the value.
    QTest::newRow("empty value, closing tag again later")
        << u"jshj"_s << u"<jshj></jshj><jshj>5</jshj>"_s << qint16(1) << text(u"</jshj><jshj>5"_s);
    QTest::newRow("two elements, index 1")
        << u"cpxh"_s << u"<cpxh>A</cpxh><cpxh>B</cpxh>"_s << qint16(1) << text(u"A"_s);
    // A start index of 2 still returns the first element's value.
    QTest::newRow("two elements, index 2")
        << u"cpxh"_s << u"<cpxh>A</cpxh><cpxh>B</cpxh>"_s << qint16(2) << text(u"A"_s);
    // Start indexes 0, -1 and length + 1 give an empty value rather than none, while an index
    // equal to the length still finds the element.
    QTest::newRow("index 0") << u"jshj"_s << withJshj << qint16(0) << text(QString());
    QTest::newRow("index -1") << u"jshj"_s << withJshj << qint16(-1) << text(QString());
    QTest::newRow("index = length") << u"jshj"_s << withJshj << qint16(withJshj.size()) << text(u"123.00"_s);
    QTest::newRow("index past length")
        << u"jshj"_s << withJshj << qint16(withJshj.size() + 1) << text(QString());
    // When the element is missing, none wins over the empty value a past-length index would give.
    QTest::newRow("index past length, no element") << u"fphm"_s << withJshj << qint16(999) << none;
    QTest::newRow("case matters") << u"zgswjgDm"_s << u"<ZGSWJGDM>1</ZGSWJGDM>"_s << qint16(1) << none;
    // The name is matched as a whole opening tag, so dz is not found inside nsrdz.
    QTest::newRow("dz not inside nsrdz") << u"dz"_s << u"<nsrdz>abc</nsrdz>"_s << qint16(1) << none;
    QTest::newRow("dz after nsrdz") << u"dz"_s << u"<nsrdz>abc</nsrdz><dz>d</dz>"_s << qint16(1)
                                    << text(u"d"_s);
    QTest::newRow("no closing tag") << u"fphm"_s << u"<fphm>123"_s << qint16(1) << none;
    QTest::newRow("opening tag at the end") << u"dw"_s << u"x<dw>"_s << qint16(1) << none;
    // Entities and surrounding blanks are returned as they stand.
    QTest::newRow("not unescaped") << u"ghdw"_s << u"<ghdw> A&amp;B </ghdw>"_s << qint16(1)
                                   << text(u" A&amp;B "_s);
    QTest::newRow("empty name") << QString() << u"<>a</>"_s << qint16(1) << text(u"a"_s);
}

void tst_CommonClass::lookup()
{
    QFETCH(QString, name);
    QFETCH(QString, doc);
    QFETCH(qint16, startIndex);
    QFETCH(std::optional<QString>, expected);

    const std::optional<QString> actual = CommonClass().GetXMLFieldValue(name, doc, startIndex);
    // Presence is compared first, so an empty value and none are told apart.
    QCOMPARE(actual.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*actual, *expected);
}

void tst_CommonClass::exportLookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("doc");
    QTest::addColumn<std::optional<QString>>("expected");

    const std::optional<QString> none;
    const QString example = fixture(u"six-fields-full.xml"_s);

    // In export lookup, fkfs and cmbCarType come back empty even though the fixture fills them,
    // and an absent zypz gives an empty value rather than none.
    QTest::newRow("fkfs holding 现金") << u"fkfs"_s << example << std::optional<QString>(QString());
    QTest::newRow("cmbCarType holding 汽车")
        << u"cmbCarType"_s << example << std::optional<QString>(QString());
    QTest::newRow("zypz absent") << u"zypz"_s << u"<dw>5</dw>"_s << std::optional<QString>(QString());
    QTest::newRow("hydm, document of line breaks")
        << u"hydm"_s << u"\n"_s << std::optional<QString>(QString());
    // A blank document still gives none here, while a document of a single LF gives an empty value
    // for hydm.
    QTest::newRow("fkfs, blank document") << u"fkfs"_s << u"  "_s << none;
    // Names other than those handled above behave as in GetXMLFieldValue. The match is exact, so
    // uppercase FKFS is treated as an ordinary name.
    QTest::newRow("other names as looked up") << u"ghdw"_s << example << std::optional<QString>(u"王五"_s);
    QTest::newRow("other names, empty value") << u"fpdm"_s << example << none;
    QTest::newRow("names compared exactly")
        << u"FKFS"_s << u"<FKFS>1</FKFS>"_s << std::optional<QString>(u"1"_s);
}

void tst_CommonClass::exportLookup()
{
    QFETCH(QString, name);
    QFETCH(QString, doc);
    QFETCH(std::optional<QString>, expected);

    const std::optional<QString> actual = CommonClass().ExportInXMLFieldValue(name, doc, 1);
    QCOMPARE(actual.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*actual, *expected);
}

void tst_CommonClass::validity_data()
{
    QTest::addColumn<QString>("doc");
    QTest::addColumn<bool>("valid");

    // Each emptied name is either dropped entirely (drop) or kept as an empty element.
    const auto without = [](const QStringList& emptied, bool drop) {
        QList<std::pair<QString, QString>> items;
        for (const auto& item : allFieldsFilled()) {
            if (!emptied.contains(item.first))
                items.append(item);
            else if (!drop)
                items.append({item.first, QString()});
        }
        return elements(items);
    };

    QTest::newRow("all filled") << elements(allFieldsFilled()) << true;
    QTest::newRow("zypz and scqymc empty") << without({u"zypz"_s, u"scqymc"_s}, false) << true;
    // The six optional fields may be missing altogether without making the document invalid.
    QTest::newRow("the six missing") << without({u"zclxdm"_s, u"hydm"_s, u"cmbCarType"_s, u"scqymc"_s,
                                                 u"zypz"_s, u"fkfs"_s},
                                                true)
                                     << true;
    // Any other field that is empty or missing makes the document invalid.
    QTest::newRow("nsryb empty") << without({u"nsryb"_s}, false) << false;
    QTest::newRow("kprq missing") << without({u"kprq"_s}, true) << false;
    QTest::newRow("last checked field empty") << without({u"sbslswjgDm"_s}, false) << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("spaces") << u"   "_s << false;
    // A decoded document never holds xcrs or sbslswjgDm, so it never passes.
    QTest::newRow("decoded, all filled")
        << CommonClass().Decode2DBarCodeToXMLDoc(filledValues().join(u'\n'), 1) << false;
}

void tst_CommonClass::validity()
{
    QFETCH(QString, doc);
    QFETCH(bool, valid);
    QCOMPARE(CommonClass().CheckXMLDocValidity(doc), valid);
}

void tst_CommonClass::valueByPosition_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<qint16>("index");
    QTest::addColumn<QString>("expected");

    // GetValueByEncode returns the 1-based LF-separated piece at the index, and an empty string
    // for any index outside 1 to the number of pieces.
    QTest::newRow("ghdw") << SixFieldPayload << qint16(4) << u"王五"_s;
    QTest::newRow("first") << SixFieldPayload << qint16(1) << u"20070501"_s;
    QTest::newRow("last") << SixFieldPayload << qint16(29) << u"现金"_s;
    QTest::newRow("empty value") << SixFieldPayload << qint16(11) << QString();
    QTest::newRow("past the end") << SixFieldPayload << qint16(30) << QString();
    QTest::newRow("empty payload") << QString() << qint16(1) << QString();
    // Without an LF, the whole payload is piece 1.
    QTest::newRow("no LF") << u"abc"_s << qint16(1) << u"abc"_s;
    QTest::newRow("index 0") << SixFieldPayload << qint16(0) << QString();
    QTest::newRow("index -1") << SixFieldPayload << qint16(-1) << QString();
    QTest::newRow("index -32768") << SixFieldPayload << qint16(-32768) << QString();
    QTest::newRow("index 32767") << SixFieldPayload << qint16(32767) << QString();
}

void tst_CommonClass::valueByPosition()
{
    QFETCH(QString, payload);
    QFETCH(qint16, index);
    QFETCH(QString, expected);
    QCOMPARE(CommonClass().GetValueByEncode(index, payload), expected);
}

void tst_CommonClass::vehicleOwner_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("expected");

    QTest::newRow("example") << SixFieldPayload << u"王五"_s;
    // FindVehicleOwner returns the fourth piece, the ghdw position. With fewer than four pieces it
    // returns an empty string.
    QTest::newRow("four pieces") << u"a\nb\nc\nd"_s << u"d"_s;
    QTest::newRow("four pieces, last empty") << u"a\nb\nc\n"_s << QString();
    QTest::newRow("three pieces") << u"a\nb\nc"_s << QString();
    QTest::newRow("one piece") << u"王五"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void tst_CommonClass::vehicleOwner()
{
    QFETCH(QString, payload);
    QFETCH(QString, expected);
    QCOMPARE(CommonClass().FindVehicleOwner(payload), expected);
}

void tst_CommonClass::framing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    const QString bs = u"\b"_s;
    // 24 pieces joined by LF give 23 LFs.
    const QString body23 = filledValues().mid(0, 24).join(u'\n'); // 24 pieces, 23 LFs

    // Only a text that starts with a backspace, has exactly 23 LFs and has a CR as its
    // second-to-last character passes. The worked payload, with 28 LFs and a final CR, fails on
    // both counts.
    QTest::newRow("framed example (28 LFs, CR last)") << bs + SixFieldPayload + u"\r"_s << false;
    QTest::newRow("23 LFs, CR second to last") << bs + body23 + u"\rX"_s << true;
    // With the trailing LF, the 22 LFs of the join become 23, and the CR lands second to last.
    QTest::newRow("23 LFs, ending CR LF") << bs + filledValues().mid(0, 23).join(u'\n') + u"\r\n"_s << true;
    QTest::newRow("23 LFs, CR last") << bs + body23 + u"\r"_s << false;
    QTest::newRow("23 LFs, no backspace") << u"X"_s + body23 + u"\rX"_s << false;
    QTest::newRow("22 LFs") << bs + filledValues().mid(0, 23).join(u'\n') + u"\rX"_s << false;
    QTest::newRow("24 LFs") << bs + filledValues().mid(0, 25).join(u'\n') + u"\rX"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("backspace alone") << bs << false;
    QTest::newRow("CR alone") << u"\r"_s << false;
}

void tst_CommonClass::framing()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(CommonClass().Check2DEncodeValidity(text), valid);
}

void tst_CommonClass::documentsBeyond32767Characters()
{
    const CommonClass common;
    QStringList values = SixFieldPayload.split(u'\n');
    // Index 26 is position 27, scqymc. A 40000-character value pushes the document past the qint16
    // range.
    values[26] = QString(40000, u'B'); // scqymc, late in the document
    const QString payload = values.join(u'\n');

    const QString doc = common.Decode2DBarCodeToXMLDoc(payload, 1);
    QVERIFY(doc.size() > 40000);
    QCOMPARE(common.GetXMLFieldValue(u"scqymc"_s, doc, 1), std::optional<QString>(values[26]));
    // 32767, the largest qint16 start index, still finds fkfs near the end of the long document.
    QCOMPARE(common.GetXMLFieldValue(u"fkfs"_s, doc, 32767), std::optional<QString>(u"现金"_s));
    QCOMPARE(common.XMLEncodeTo2DBarCode(doc), payload);

    QList<std::pair<QString, QString>> items = allFieldsFilled();
    // Index 27 is zypz, position 28. The 33000 characters push fkfs, which follows it, past the
    // qint16 range.
    items[27].second = QString(33000, u'Z'); // zypz, with fkfs after it
    const QString valid = elements(items);
    QVERIFY(valid.size() > 32767);
    QVERIFY(common.CheckXMLDocValidity(valid));
    // The export lookup still empties fkfs in a document this long.
    QCOMPARE(common.ExportInXMLFieldValue(u"fkfs"_s, valid, 1), std::optional<QString>(QString()));
}

// Texts made of tag fragments near the lookup's boundaries: whatever comes in,
// a value found is the text between the first opening tag and a closing tag,
// and only a 29-value payload decodes.
void tst_CommonClass::garbageNeverBreaksTheInvariants()
{
    const QStringList parts = {u"<dw>"_s, u"</dw>"_s, u"<dw"_s, u"/dw>"_s, u"5"_s, u" "_s,
                               u"\n"_s,   u"\r"_s,    u"\b"_s,  u"<"_s,    u">"_s, u"王"_s};
    // A fixed seed makes every run test the same 3000 texts.
    QRandomGenerator random(20070501);
    const CommonClass common;
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int length = int(random.bounded(12));
        for (int i = 0; i < length; ++i)
            text += parts.at(random.bounded(int(parts.size())));
        // Every 50th round adds 28 LFs, so some texts have exactly 28 LFs and must decode.
        if (round % 50 == 0)
            text += Lf.repeated(28);

        const std::optional<QString> value = common.GetXMLFieldValue(u"dw"_s, text, 1);
        if (value) {
            // A value that is found is never empty. It starts right after the first <dw> and is
            // followed by </dw>.
            QVERIFY2(!value->isEmpty(), qPrintable(text));
            const qsizetype open = text.indexOf(u"<dw>"_s);
            QVERIFY2(text.mid(open + 4).startsWith(*value + u"</dw>"_s), qPrintable(text));
        }
        const QString doc = common.Decode2DBarCodeToXMLDoc(text, qint16(round % 2));
        // Decoding succeeds exactly when the text is non-empty and holds 28 LFs, whichever of the
        // two forms is asked for.
        QCOMPARE(doc.isEmpty(), !text.isEmpty() ? text.count(u'\n') != 28 : true);
        // Encoding yields at least 29 pieces whatever the text holds.
        QVERIFY(common.XMLEncodeTo2DBarCode(text).count(u'\n') >= 28);
        // The remaining calls are only required to return, with out-of-range indexes from -3 to 39
        // included.
        common.GetValueByEncode(qint16(random.bounded(-3, 40)), text);
        common.FindVehicleOwner(text);
        common.CheckXMLDocValidity(text);
        common.Check2DEncodeValidity(text);
    }
}

QTEST_APPLESS_MAIN(tst_CommonClass)
#include "tst_commonclass.moc"
