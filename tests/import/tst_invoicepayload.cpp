/*
 * Unit tests for turning one invoice row, a hash from column name to value, into a declaration
 * payload of 29 values joined by newlines and placed by DeclarationFields positions. fullRow gives
 * a complete row with padded text so the tests can see which values are trimmed. Each test changes
 * one column and checks the converted text, the shape of the payload, or the flags badField and
 * tooLong, which InvoiceImport turns into fault text. The converters rateText, vehicleTypeText and
 * dateText are also tested on their own through data tables.
 */
#include "common/DeclarationFields.h"
#include "import/ImportText.h"
#include "import/InvoiceImport.h"
#include "import/InvoicePayload.h"

#include <QDate>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A complete invoice row as the invoice software gives it.
QVariantHash fullRow()
{
    // Blanks around jddm, ghdw, cjhm, jshj, dw and xcrs show which values are trimmed: all of them
    // except dw, as fullRowFillsEveryPlace expects.
    return {
        {u"kprq"_s, QDate(2026, 12, 1)},
        {u"jddm"_s, u" 144001234567 "_s},
        {u"jdhm"_s, u"00012345"_s},
        {u"ghdw"_s, u" 张三 "_s},
        {u"sfzhm"_s, u"440101199001011234"_s},
        {u"fdjhm"_s, u"E12345"_s},
        {u"cjhm"_s, u" LSVAA49J132047951 "_s},
        {u"jshj"_s, u" 150000.00 "_s},
        {u"nsrsbh"_s, u"440100123456789"_s},
        {u"dz"_s, u"广州市天河路1号"_s},
        {u"dh"_s, u"020-12345678"_s},
        {u"zgswjg_dm"_s, u"144010000"_s},
        {u"zzssl"_s, u"0.17"_s},
        {u"cpxh"_s, u"桑塔纳 SVW7182"_s},
        {u"dw"_s, u" 1.5 "_s},
        {u"xcrs"_s, u" 5 "_s},
        {u"cllx"_s, u"轿车"_s},
    };
}

QString place(const QStringList& values, const QString& field)
{
    // Positions are 1-based, hence the minus one; QStringList::value gives an empty string for an
    // index out of range instead of failing.
    return values.value(DeclarationFields::position(field) - 1);
}

} // namespace

class TestInvoicePayload : public QObject
{
    Q_OBJECT

private slots:
    void rateText_data();
    void rateText();
    void vehicleTypeText_data();
    void vehicleTypeText();
    void dateText_data();
    void dateText();
    void fullRowFillsEveryPlace();
    void nullColumns_data();
    void nullColumns();
    void textThatCannotBeStored_data();
    void textThatCannotBeStored();
    void valueLongerThanAnyField_data();
    void valueLongerThanAnyField();
};

void TestInvoicePayload::rateText_data()
{
    QTest::addColumn<QVariant>("zzssl");
    QTest::addColumn<QString>("expected");
    // The fraction is read as a per cent and rounded to a whole number; only 17, 13, 6 and 4 give
    // a per-cent text, e.g. 0.1749 becomes 17.49, which rounds to 17.
    QTest::newRow("0.17") << QVariant(0.17) << u"17%"_s;
    QTest::newRow("0.13") << QVariant(0.13) << u"13%"_s;
    QTest::newRow("0.06") << QVariant(0.06) << u"6%"_s;
    QTest::newRow("0.04") << QVariant(0.04) << u"4%"_s;
    QTest::newRow("0.05 is no item") << QVariant(0.05) << u"不含税"_s;
    // 17.0 reads as 1700 per cent, which is none of the four rates, so the fallback text follows.
    QTest::newRow("17 already per cent") << QVariant(17.0) << u"不含税"_s;
    QTest::newRow("text from the driver") << QVariant(u" 0.13 "_s) << u"13%"_s;
    QTest::newRow("decimal text with trailing zeros") << QVariant(u"0.1700"_s) << u"17%"_s;
    QTest::newRow("just below half rounds to 17") << QVariant(0.1749) << u"17%"_s;
    // 16.5 per cent: a half goes to the even neighbour 16, not up to 17.
    QTest::newRow("half to even") << QVariant(u"0.165"_s) << u"不含税"_s;
    // 12.5 rounds to the even 12, which is no rate, so the fallback follows rather than 13 per
    // cent.
    QTest::newRow("12.5 to even 12, not 13") << QVariant(0.125) << u"不含税"_s;
    QTest::newRow("not a number") << QVariant(u"17%"_s) << u"不含税"_s;
    QTest::newRow("empty text") << QVariant(u""_s) << u"不含税"_s;
    // NULL, empty text and text that is not a number all give the fallback, never an empty value.
    QTest::newRow("NULL") << QVariant() << u"不含税"_s;
}

void TestInvoicePayload::rateText()
{
    QFETCH(QVariant, zzssl);
    QFETCH(QString, expected);
    QCOMPARE(InvoicePayload::rateText(zzssl), expected);
}

void TestInvoicePayload::vehicleTypeText_data()
{
    QTest::addColumn<QVariant>("cllx");
    QTest::addColumn<QString>("expected");
    // The value is trimmed before it is mapped; words outside the mapping pass through trimmed,
    // and NULL gives the same text as a passenger car.
    QTest::newRow("农用车 with blanks") << QVariant(u"  农用车 "_s) << u"农用运输车"_s;
    QTest::newRow("货车") << QVariant(u"货车"_s) << u"汽车"_s;
    QTest::newRow("客车") << QVariant(u"客车"_s) << u"汽车"_s;
    QTest::newRow("轿车 with blanks") << QVariant(u" 轿车 "_s) << u"汽车"_s;
    QTest::newRow("越野车") << QVariant(u"越野车"_s) << u"汽车"_s;
    QTest::newRow("挂车 stays") << QVariant(u"挂车"_s) << u"挂车"_s;
    QTest::newRow("other word trimmed") << QVariant(u" 摩托车 "_s) << u"摩托车"_s;
    QTest::newRow("NULL") << QVariant() << u"汽车"_s;
}

void TestInvoicePayload::vehicleTypeText()
{
    QFETCH(QVariant, cllx);
    QFETCH(QString, expected);
    QCOMPARE(InvoicePayload::vehicleTypeText(cllx), expected);
}

void TestInvoicePayload::dateText_data()
{
    QTest::addColumn<QVariant>("kprq");
    QTest::addColumn<QString>("expected");
    // Always eight digits, year first; a time of day is dropped, and text that is not a date, or
    // NULL, gives an empty string.
    QTest::newRow("date") << QVariant(QDate(2007, 4, 30)) << u"20070430"_s;
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2007, 4, 30), QTime(23, 59))) << u"20070430"_s;
    QTest::newRow("ISO text") << QVariant(u"2007-04-30"_s) << u"20070430"_s;
    QTest::newRow("ISO text with time") << QVariant(u"2007-04-30 08:15:00"_s) << u"20070430"_s;
    QTest::newRow("no date") << QVariant(u"yesterday"_s) << QString();
    QTest::newRow("NULL") << QVariant() << QString();
}

void TestInvoicePayload::dateText()
{
    QFETCH(QVariant, kprq);
    QFETCH(QString, expected);
    QCOMPARE(InvoicePayload::dateText(kprq), expected);
}

void TestInvoicePayload::fullRowFillsEveryPlace()
{
    const ImportedInvoice invoice = InvoicePayload::invoice(fullRow(), u"440100123456789"_s);
    // One entry for each of the 29 places; empty strings mark places the row does not fill, and
    // the last place is always the same fixed text.
    const QStringList expected = {u"20261201"_s,
                                  u"144001234567"_s,
                                  u"00012345"_s,
                                  u"张三"_s,
                                  QString(),
                                  u"440101199001011234"_s,
                                  QString(),
                                  QString(),
                                  QString(),
                                  u"E12345"_s,
                                  u"LSVAA49J132047951"_s,
                                  u"150000.00"_s,
                                  u"440100123456789"_s,
                                  u"广州市天河路1号"_s,
                                  u"020-12345678"_s,
                                  QString(),
                                  QString(),
                                  u"144010000"_s,
                                  u"17%"_s,
                                  u"桑塔纳 SVW7182"_s,
                                  u" 1.5 "_s, // dw as it stands, untrimmed
                                  u"5"_s,
                                  QString(),
                                  QString(),
                                  QString(),
                                  u"汽车"_s,
                                  QString(),
                                  QString(),
                                  u"现金"_s};
    // The payload holds the values in place order, one per line.
    QCOMPARE(invoice.payload.split(u'\n'), expected);
    // The VIN is kept apart, trimmed, for the check against what is already stored.
    QCOMPARE(invoice.vin, u"LSVAA49J132047951"_s);
}

void TestInvoicePayload::nullColumns_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // A missing text value becomes "-", a missing number "0" or "0.00", and a missing rate or
    // vehicle type takes its fallback.
    QTest::newRow("ghdw") << u"ghdw"_s << u"ghdw"_s << u"-"_s;
    QTest::newRow("sfzhm") << u"sfzhm"_s << u"sfzhm"_s << u"-"_s;
    QTest::newRow("fdjhm") << u"fdjhm"_s << u"fdjhm"_s << u"-"_s;
    QTest::newRow("cjhm") << u"cjhm"_s << u"cjhm"_s << u"-"_s;
    QTest::newRow("jshj") << u"jshj"_s << u"jshj"_s << u"0.00"_s;
    QTest::newRow("dz") << u"dz"_s << u"dz"_s << u"-"_s;
    QTest::newRow("dh") << u"dh"_s << u"dh"_s << u"0"_s;
    // Some columns sit at a field of another name (zgswjg_dm at zgswjgDm, cllx at cmbCarType, jddm
    // at fpdm, jdhm at fphm), so the place is looked up by field.
    QTest::newRow("zgswjg_dm") << u"zgswjg_dm"_s << u"zgswjgDm"_s << u"0"_s;
    QTest::newRow("zzssl") << u"zzssl"_s << u"zzssl"_s << u"不含税"_s;
    QTest::newRow("cpxh") << u"cpxh"_s << u"cpxh"_s << u"-"_s;
    QTest::newRow("dw") << u"dw"_s << u"dw"_s << u"0"_s;
    QTest::newRow("xcrs") << u"xcrs"_s << u"xcrs"_s << u"0"_s;
    QTest::newRow("cllx") << u"cllx"_s << u"cmbCarType"_s << u"汽车"_s;
    QTest::newRow("kprq") << u"kprq"_s << u"kprq"_s << QString();
    QTest::newRow("jddm") << u"jddm"_s << u"fpdm"_s << QString();
    QTest::newRow("jdhm") << u"jdhm"_s << u"fphm"_s << QString();
    // With a NULL nsrsbh the place takes the dealer number passed in as the second argument.
    QTest::newRow("nsrsbh is the dealer number") << u"nsrsbh"_s << u"nsrsbh"_s << u"440100999"_s;
}

void TestInvoicePayload::nullColumns()
{
    QFETCH(QString, column);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    // A NULL as the driver gives it and a column the table lacks read the same.
    for (const bool present : {true, false}) {
        QVariantHash row = fullRow();
        if (present)
            row.insert(column, QVariant());
        else
            row.remove(column);
        const QStringList values = InvoicePayload::values(row, u"440100999"_s);
        // Even with a column missing the payload keeps all 29 places, so later places do not
        // shift.
        QCOMPARE(values.size(), 29);
        QCOMPARE(place(values, field), expected);
        QCOMPARE(values.last(), u"现金"_s);
        // 28 newlines means 29 values.
        QCOMPARE(InvoicePayload::invoice(row, u"440100999"_s).payload.count(u'\n'), 28);
    }
}

void TestInvoicePayload::textThatCannotBeStored_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("badField"); // empty: the invoice can be stored
    QTest::addColumn<QString>("number");
    QTest::newRow("buyer") << u"ghdw"_s << u"ghdw"_s << u"00012345"_s;
    QTest::newRow("VIN") << u"cjhm"_s << u"cjhm"_s << u"00012345"_s;
    QTest::newRow("tonnage, not trimmed") << u"dw"_s << u"dw"_s << u"00012345"_s;
    // The damaged number is shown with the replacement character where the lone half was, so it
    // can still be printed in a message.
    QTest::newRow("the invoice number itself") << u"jdhm"_s << u"fphm"_s << u"0001\uFFFD2345"_s;
    // Damage in a column that is not read leaves badField empty: the invoice can still be stored.
    QTest::newRow("a column not read") << u"zfbz"_s << QString() << u"00012345"_s;
}

void TestInvoicePayload::textThatCannotBeStored()
{
    QFETCH(QString, column);
    QFETCH(QString, badField);
    QFETCH(QString, number);
    QVariantHash row = fullRow();
    // Columns absent from fullRow read as "x", so a column the payload never reads still gets
    // damaged text.
    QString text = row.value(column, u"x"_s).toString();
    // A lone low surrogate cannot be encoded for storage, which is what marks the field bad.
    text.insert(4, QChar(0xDC00)); // the second half of a pair, alone
    row[column] = text;
    const ImportedInvoice invoice = InvoicePayload::invoice(row, u"440100123456789"_s);
    QCOMPARE(invoice.badField, badField);
    QCOMPARE(ImportText::shown(invoice.number), number);
    // A bad field does not change the payload's shape; it still has 29 values.
    QCOMPARE(invoice.payload.split(u'\n').size(), 29);
}

void TestInvoicePayload::valueLongerThanAnyField_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fault"); // empty: the invoice can be stored
    // 200 bytes is the most any field of the declaration holds; the input
    // check asks the clerk to shorten what is longer than its own field.
    QTest::newRow("buyer of 200 bytes") << u"ghdw"_s << QString(100, u'张') << QString();
    QTest::newRow("buyer of 202 bytes")
        << u"ghdw"_s << QString(101, u'张') << u"发票号码 00012345:纳税人名称超过 200 个字节"_s;
    QTest::newRow("VIN of 10 MB") << u"cjhm"_s << QString(10'000'000, u'L')
                                  << u"发票号码 00012345:车辆识别代号超过 200 个字节"_s;
    QTest::newRow("model of 10 MB in Chinese")
        << u"cpxh"_s << QString(5'000'000, u'桑') << u"发票号码 00012345:厂牌型号超过 200 个字节"_s;
    // The fault shows only the first 20 characters of an overlong invoice number, followed by an
    // ellipsis.
    QTest::newRow("invoice number of 10 MB")
        << u"jdhm"_s << QString(10'000'000, u'0')
        << u"发票号码 "_s + QString(20, u'0') + u"…:发票号码超过 200 个字节"_s;
}

void TestInvoicePayload::valueLongerThanAnyField()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, fault);
    QVariantHash row = fullRow();
    row[column] = value;
    const ImportedInvoice invoice = InvoicePayload::invoice(row, u"440100123456789"_s);
    // tooLong must be set exactly when a fault text is expected.
    QCOMPARE(invoice.tooLong, !fault.isEmpty());
    if (fault.isEmpty())
        QCOMPARE(invoice.badField, QString());
    else
        QCOMPARE(InvoiceImport::faultText(invoice), fault);
}

QTEST_GUILESS_MAIN(TestInvoicePayload)
#include "tst_invoicepayload.moc"
