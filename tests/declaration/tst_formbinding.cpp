/*
 * Checks FormBinding in both directions. BuildEncodeFromForm turns a DeclarationModel into a
 * payload of 29 values joined by newlines. FillFormFromXML fills a model from the XML document
 * that CommonClass::Decode2DBarCodeToXMLDoc makes from such a payload, and sends each value it
 * applies to an optional report sink. The tests cover how typed text is normalised in the payload,
 * and what the window's defaults encode to. They check that a payload survives the trip through
 * the document unchanged. They check which dealer fields a document may overwrite, and that empty,
 * impossible or unlisted values leave fields or selections alone or cleared as intended.
 */
#include "common/CommonClass.h"
#include "common/DeclarationFields.h"
#include "declaration/FormBinding.h"
#include "declaration/ReportLabelSink.h"
#include "tests/declaration/DeclarationFixture.h"

#include <QTest>

namespace {
// Keeps the last value sent for each name, so tests can check what the report received or that a
// name was never sent.
class RecordingReport : public ReportLabelSink
{
public:
    void SetReportLabel(const QString& name, const QString& value) override { labels.insert(name, value); }
    QHash<QString, QString> labels;
};

QString valueAt(const QString& payload, int position)
{
    // Positions are 1-based, as DeclarationFields::position gives them. A position past the end
    // yields an empty string.
    return payload.split(u'\n').value(position - 1);
}
} // namespace

class TestFormBinding : public QObject
{
    Q_OBJECT

private slots:
    void payloadFormats_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Every value is upper-cased, even a non-numeric amount ("abc" becomes "ABC"). Line breaks
        // are removed, outer spaces trimmed, and a lone space becomes empty. An amount gets two
        // decimals, rounding half up: 1.005 becomes 1.01 and 99.995 becomes 100.00. Grouping
        // commas are dropped.
        QTest::newRow("lower-case buyer upper-cased") << u"ghdw"_s << u"li lei"_s << u"LI LEI"_s;
        QTest::newRow("line break removed") << u"zypz"_s << u"ABS\r\n安全气囊"_s << u"ABS安全气囊"_s;
        QTest::newRow("spaces trimmed, inner kept") << u"cpxh"_s << u"  SVW 7182  "_s << u"SVW 7182"_s;
        QTest::newRow("single space becomes empty") << u"scqymc"_s << u" "_s << QString();
        QTest::newRow("amount whole") << u"jshj"_s << u"150000"_s << u"150000.00"_s;
        QTest::newRow("amount one decimal") << u"jshj"_s << u"1234.5"_s << u"1234.50"_s;
        QTest::newRow("amount rounded up") << u"jshj"_s << u"1.005"_s << u"1.01"_s;
        QTest::newRow("amount rounded carry") << u"jshj"_s << u"99.995"_s << u"100.00"_s;
        QTest::newRow("amount rounded down") << u"jshj"_s << u"2.344"_s << u"2.34"_s;
        QTest::newRow("amount grouping dropped") << u"jshj"_s << u"1,234,567"_s << u"1234567.00"_s;
        QTest::newRow("amount leading point") << u"jshj"_s << u".5"_s << u"0.50"_s;
        QTest::newRow("amount negative") << u"jshj"_s << u"-3.1"_s << u"-3.10"_s;
        QTest::newRow("amount not a number unchanged") << u"jshj"_s << u"abc"_s << u"ABC"_s;
    }

    void payloadFormats()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        DeclarationModel model;
        fillValidDeclaration(model);
        model.setText(field, typed);
        CommonClass common;
        const QString payload = FormBinding(model, common).BuildEncodeFromForm();
        // 28 separators mean 29 values. This also shows that line breaks removed from a value add
        // no extra values.
        QCOMPARE(payload.count(u'\n'), 28);
        QCOMPARE(valueAt(payload, DeclarationFields::position(field)), stored);
    }

    void payloadOfWindowDefaults()
    {
        // Only the defaults of a freshly opened window, with no dealer and no typed fields. The
        // indexes below are 0-based.
        DeclarationModel model;
        model.fillLists();
        model.setInitialTexts();
        model.setInvoiceDate(QDate(2007, 4, 30));
        CommonClass common;
        const QStringList values = FormBinding(model, common).BuildEncodeFromForm().split(u'\n');
        QCOMPARE(values.size(), 29);
        QCOMPARE(values.at(0), u"20070430"_s);
        QCOMPARE(values.at(4), u"10"_s); // nsrzjzlmc holds the code
        QCOMPARE(values.at(18), u"17%"_s);
        QCOMPARE(values.at(20), u"0"_s); // dw starts as "0"
        QCOMPARE(values.at(25), u"汽车"_s);
        QCOMPARE(values.at(28), u"现金"_s);
    }

    void roundTripThroughTheDocument()
    {
        // Every list is moved off its default, and bank details are added, so the round trip
        // covers each list and the bank fields.
        DeclarationModel source;
        fillValidDeclaration(source);
        source.selectListText(u"fkfs"_s, u"银行转帐"_s);
        source.setText(u"khyh"_s, u"工商银行"_s);
        source.setText(u"zh"_s, u"6222020200001234567"_s);
        source.selectCardCode(90);
        source.selectListText(u"zzssl"_s, u"13%"_s);
        source.selectListText(u"cmbCarType"_s, u"摩托车"_s);
        CommonClass common;
        const QString payload = FormBinding(source, common).BuildEncodeFromForm();

        DeclarationModel target;
        // The target starts like a fresh window with the same dealer, so the dealer fields already
        // match the source.
        target.fillLists();
        target.setInitialTexts();
        target.setDealer(sampleDealerRow());
        RecordingReport report;
        FormBinding(target, common).FillFormFromXML(common.Decode2DBarCodeToXMLDoc(payload, 1), &report);

        // Filling from the document and encoding again gives back the same payload.
        QCOMPARE(FormBinding(target, common).BuildEncodeFromForm(), payload);
        QCOMPARE(target.invoiceDate(), QDate(2007, 4, 30));
        QVERIFY(target.bankFieldsVisible());
        QCOMPARE(target.text(u"khyh"_s), u"工商银行"_s);
        // The report receives the document kind as its code and the date as yyyyMMdd.
        QCOMPARE(report.labels.value(u"nsrzjzlmc"_s), u"90"_s);
        QCOMPARE(report.labels.value(u"kprq"_s), u"20070430"_s);
    }

    void otherDealersDeclarationKeepsCurrentDealer()
    {
        CommonClass common;
        DeclarationModel other;
        fillValidDeclaration(other);
        other.setDealer({{u"Address"_s, u"上海"_s},
                         {u"Telephone"_s, u"021"_s},
                         {u"TaxerNo"_s, u"310000000000000"_s},
                         {u"DirectorNo"_s, u"131000000"_s},
                         {u"RegistNo"_s, u"999"_s},
                         {u"TradeNo"_s, u"888"_s}});
        const QString doc =
            common.Decode2DBarCodeToXMLDoc(FormBinding(other, common).BuildEncodeFromForm(), 1);

        DeclarationModel mine;
        fillValidDeclaration(mine);
        RecordingReport report;
        FormBinding(mine, common).FillFormFromXML(doc, &report);
        // nsrsbh, dz, zgswjgDm and dh keep the current dealer's values.
        for (const QString& kept : {u"nsrsbh"_s, u"dz"_s, u"zgswjgDm"_s, u"dh"_s})
            QCOMPARE(mine.text(kept), sampleDealerRowValue(kept));
        // hydm and zclxdm do take the document's values, 888 and 999.
        QCOMPARE(mine.text(u"hydm"_s), u"888"_s);
        QCOMPARE(mine.text(u"zclxdm"_s), u"999"_s);
        // The report still receives the document's values for the kept fields.
        QCOMPARE(report.labels.value(u"dz"_s), u"上海"_s);
    }

    void absentEmptyAndUnknownTextsAndDatesLeaveFields()
    {
        CommonClass common;
        DeclarationModel model;
        fillValidDeclaration(model);
        model.selectListText(u"fkfs"_s, u"银行转帐"_s);
        // The payload upper-cases this, so the document holds PREVIOUS, which the replace below
        // relies on.
        model.setText(u"zh"_s, u"previous"_s);
        model.selectListText(u"zzssl"_s, u"6%"_s);
        model.selectCardCode(30);

        QString doc = common.Decode2DBarCodeToXMLDoc(FormBinding(model, common).BuildEncodeFromForm(), 1);
        doc.replace(u"<zh>PREVIOUS</zh>"_s, u"<zh></zh>"_s);
        // 31 February is not a valid date.
        doc.replace(u"<kprq>20070430</kprq>"_s, u"<kprq>20070231</kprq>"_s);
        // The form's date is moved to 2008, so a date the document overwrote would show.
        model.setInvoiceDate(QDate(2008, 1, 1));
        RecordingReport report;
        FormBinding(model, common).FillFormFromXML(doc, &report);

        QCOMPARE(model.text(u"zh"_s), u"previous"_s);
        QCOMPARE(model.invoiceDate(), QDate(2008, 1, 1));
        // An empty element is not passed on to the report either.
        QVERIFY(!report.labels.contains(u"zh"_s));
    }

    void listValueOutsideTheListShowsNoSelection_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("element");
        // stored is the item the previous declaration showed. element is the value the document
        // carries instead.
        QTest::newRow("rate no longer listed") << u"zzssl"_s << u"6%"_s << u"3%"_s;
        QTest::newRow("rate empty") << u"zzssl"_s << u"6%"_s << QString();
        QTest::newRow("document code 80") << u"nsrzjzlmc"_s << u"30"_s << u"80"_s;
        QTest::newRow("document kind empty") << u"nsrzjzlmc"_s << u"30"_s << QString();
        QTest::newRow("document code not a number") << u"nsrzjzlmc"_s << u"30"_s << u"x"_s;
        QTest::newRow("payment empty") << u"fkfs"_s << u"现金"_s << QString();
        QTest::newRow("vehicle kind unknown") << u"cmbCarType"_s << u"汽车"_s << u"飞机"_s;
    }

    // An imported declaration may hold a value the list does not offer. The
    // window must not keep the previous declaration's item in its place: a
    // modify would store that item as this declaration's.
    void listValueOutsideTheListShowsNoSelection()
    {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(QString, element);
        CommonClass common;
        DeclarationModel model;
        fillValidDeclaration(model);
        QString doc = common.Decode2DBarCodeToXMLDoc(FormBinding(model, common).BuildEncodeFromForm(), 1);
        // The document gives the document kind as its code, 10, not as the item's text.
        const QString shown = field == u"nsrzjzlmc"_s ? u"10"_s : model.listText(field);
        const QString from = u"<%1>%2</%1>"_s.arg(field, shown);
        // Ensures the replace below actually finds the element it is meant to change.
        QVERIFY2(doc.contains(from), qPrintable(from));
        doc.replace(from, u"<%1>%2</%1>"_s.arg(field, element));
        // The previous declaration showed another item.
        if (field == u"nsrzjzlmc"_s)
            model.selectCardCode(stored.toInt());
        else
            model.selectListText(field, stored);
        // The document's payment is cash, the same as stored, so bank transfer is selected to make
        // the previous item differ.
        if (field == u"fkfs"_s)
            model.selectListText(field, u"银行转帐"_s);

        // A null report is accepted.
        FormBinding(model, common).FillFormFromXML(doc, nullptr);
        // -1 means no item is selected.
        QCOMPARE(model.listIndex(field), -1);
        QCOMPARE(model.listText(field), QString());
        // The payload carries the declaration's own empty value, not an item.
        const QString payload = FormBinding(model, common).BuildEncodeFromForm();
        QCOMPARE(valueAt(payload, DeclarationFields::position(field)), QString());
    }

    void cashDocumentHidesBankFields()
    {
        CommonClass common;
        DeclarationModel model;
        fillValidDeclaration(model);
        const QString doc =
            common.Decode2DBarCodeToXMLDoc(FormBinding(model, common).BuildEncodeFromForm(), 1);
        // Changed after the document was built, so the document still says cash.
        model.selectListText(u"fkfs"_s, u"银行转帐"_s);
        model.setText(u"khyh"_s, u"工商银行"_s);
        FormBinding(model, common).FillFormFromXML(doc, nullptr);
        QVERIFY(!model.bankFieldsVisible());
        // Applying the cash document hides the bank fields and empties khyh.
        QCOMPARE(model.text(u"khyh"_s), QString());
    }

private:
    // Finds the sample dealer value behind a declaration field. DeclarationFields::dealerField
    // gives the field's column, which is matched against the sample row's keys regardless of case.
    // Returns an empty string when no key matches.
    static QString sampleDealerRowValue(const QString& field)
    {
        const QHash<QString, QString> row = sampleDealerRow();
        const DeclarationFields::DealerField* d = DeclarationFields::dealerField(field);
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            if (it.key().compare(d->column, Qt::CaseInsensitive) == 0)
                return it.value();
        }
        return {};
    }
};

QTEST_GUILESS_MAIN(TestFormBinding)
#include "tst_formbinding.moc"
