#include "common/DeclarationFields.h"
#include "platform/GbkCodec.h"
#include "print/BarcodeControl.h"
#include "print/Pdf417Encoder.h"
#include "tests/print/SymbolFixtures.h"
#include "tests/print/ZxingReader.h"

#include <QFile>
#include <QtTest>

namespace {

// A payload with only the buyer's name filled.
QString payloadWithName(const QString& name)
{
    QStringList values(DeclarationFields::FieldCount);
    values[DeclarationFields::position(QStringLiteral("ghdw")) - 1] = name;
    return values.join(u'\n');
}

// The control as the main window sets it up.
void setUpAsMainWindow(BarcodeControl& control)
{
    control.setColumns(10);
    control.setNarrowBarWidth(0.04f);
}

// The smallest rectangle holding all dark pixels.
QRect darkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// zxing wants more than one pixel per module; enlarging by whole pixels
// keeps every module exactly as drawn.
std::optional<QByteArray> scan(const QImage& picture)
{
    return ZxingReader::readPdf417(
        picture.scaled(picture.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

} // namespace

class TestBarcodeControl : public QObject
{
    Q_OBJECT

private slots:
    void columnsOutOfRange_data();
    void columnsOutOfRange();
    void emptyDeclaration();
    void chineseTakesTwoBytes();
    void picture_data();
    void picture();
    void pictureOfTheLongestDeclaration();
    void newDataNewSymbol();
    void raisedColumnsStay();
    void tooMuchDataGivesNoPicture();
};

void TestBarcodeControl::columnsOutOfRange_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("kept");
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("30") << 30 << 30;
    QTest::newRow("0") << 0 << 3;
    QTest::newRow("31") << 31 << 3;
    QTest::newRow("-5") << -5 << 3;
}

void TestBarcodeControl::columnsOutOfRange()
{
    QFETCH(int, set);
    QFETCH(int, kept);
    BarcodeControl control;
    control.setColumns(set);
    QCOMPARE(control.Columns(), kept);
    control.setData(BarcodeControl::barcodeText(payloadWithName(QString())));
    QCOMPARE(control.symbol().columns(), kept);
}

// Backspace, 28 line feeds, carriage return: 30 bytes, latch 924, 25 data
// codewords, the least 10 rows, padded with 900.
void TestBarcodeControl::emptyDeclaration()
{
    BarcodeControl control;
    setUpAsMainWindow(control);
    control.setData(BarcodeControl::barcodeText(QString(28, u'\n')));
    QCOMPARE(control.Data().size(), 30);
    const Pdf417Symbol symbol = control.symbol();
    QCOMPARE(symbol.rows(), 10);
    QCOMPARE(symbol.columns(), 10);
    QCOMPARE(symbol.errorCorrectionLevel(), 2);
    const QList<int>& codewords = symbol.codewords();
    QCOMPARE(codewords[0], 92);
    QCOMPARE(codewords[1], 924);
    QCOMPARE(codewords.mid(27, 65), QList<int>(65, 900));
    QVERIFY(control.errorString().isEmpty());
}

void TestBarcodeControl::chineseTakesTwoBytes()
{
    BarcodeControl control;
    setUpAsMainWindow(control);
    control.setData(BarcodeControl::barcodeText(payloadWithName(QStringLiteral("张三丰"))));
    const QByteArray expected =
        '\b' + QByteArray(3, '\n') + QByteArray("\xd5\xc5\xc8\xfd\xb7\xe1") + QByteArray(25, '\n') + '\r';
    QCOMPARE(expected.size(), 36);
    QCOMPARE(control.symbol().codewords().mid(1, 31), Pdf417Encoder::byteCompaction(expected));
    QVERIFY(control.unencodableCharacters().isEmpty());
}

void TestBarcodeControl::picture_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("modulePixels");
    QTest::addColumn<int>("rowPixels");

    // 0.04 cm and 3 x 0.04 cm in pixels, cut to whole pixels.
    QTest::newRow("96 dpi") << 96 << QSize(357, 192) << 1 << 4;
    QTest::newRow("120 dpi") << 120 << QSize(446, 240) << 1 << 5;
    QTest::newRow("144 dpi") << 144 << QSize(536, 288) << 2 << 6;
    // 239 modules of 3 pixels exceed the 714-pixel area: the picture widens
    // to hold them and a quiet zone of 2 modules on each side.
    QTest::newRow("192 dpi") << 192 << QSize(729, 384) << 3 << 9;
}

// The empty declaration in the control's area: 239 modules by 10 rows,
// centred, on white.
void TestBarcodeControl::picture()
{
    QFETCH(int, dpi);
    QFETCH(QSize, size);
    QFETCH(int, modulePixels);
    QFETCH(int, rowPixels);

    BarcodeControl control;
    setUpAsMainWindow(control);
    control.setScreenDpi(dpi);
    control.setData(BarcodeControl::barcodeText(QString(28, u'\n')));
    const QImage picture = control.GetImage();
    QCOMPARE(picture.size(), size);
    QCOMPARE(picture.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(qRound(picture.dotsPerMeterX() * 0.0254), dpi);

    const QSize symbolSize(239 * modulePixels, 10 * rowPixels);
    const QPoint offset((size.width() - symbolSize.width()) / 2, (size.height() - symbolSize.height()) / 2);
    QCOMPARE(darkBounds(picture), QRect(offset, symbolSize));
    // The start pattern's first bar is 8 modules wide.
    const QRgb black = qRgb(0, 0, 0);
    QCOMPARE(picture.pixel(offset.x() + 8 * modulePixels - 1, offset.y()), black);
    QCOMPARE(picture.pixel(offset.x() + 8 * modulePixels, offset.y()), qRgb(255, 255, 255));

    const auto read = scan(picture);
    QVERIFY(read.has_value());
    QCOMPARE(*read, '\b' + QByteArray(28, '\n') + '\r');
}

// 85 rows of 4 pixels do not fit the 192-pixel area: the picture grows to
// show the whole symbol with a quiet zone instead of cutting it off.
void TestBarcodeControl::pictureOfTheLongestDeclaration()
{
    const QByteArray bytes = fixture(QStringLiteral("declaration-longest.gbk"));
    BarcodeControl control;
    setUpAsMainWindow(control);
    control.setData(GbkCodec::decode(bytes));
    const QImage picture = control.GetImage();
    // 777 data codewords get error correction level 5 (64 codewords): 85 rows.
    QCOMPARE(control.symbol().errorCorrectionLevel(), 5);
    QCOMPARE(picture.size(), QSize(357, 85 * 4 + 2 * 2));
    QCOMPARE(darkBounds(picture), QRect(59, 2, 239, 85 * 4));
    const auto read = scan(picture);
    QVERIFY(read.has_value());
    QCOMPARE(read->toHex(), bytes.toHex());
}

void TestBarcodeControl::newDataNewSymbol()
{
    BarcodeControl control;
    setUpAsMainWindow(control);
    control.setData(BarcodeControl::barcodeText(payloadWithName(QStringLiteral("张三丰"))));
    const QImage first = control.GetImage();
    control.setData(BarcodeControl::barcodeText(payloadWithName(QStringLiteral("李四"))));
    const QImage second = control.GetImage();
    QVERIFY(first != second);
    QCOMPARE(GbkCodec::decode(scan(second).value_or(QByteArray())),
             BarcodeControl::barcodeText(payloadWithName(QStringLiteral("李四"))));
    QCOMPARE(control.Columns(), 10);
}

// 1074 bytes need 91 rows of 10 columns; the control goes to 11 columns and
// keeps them for the next, short text.
void TestBarcodeControl::raisedColumnsStay()
{
    BarcodeControl control;
    setUpAsMainWindow(control);
    control.setData(QString(1074, u'x'));
    const Pdf417Symbol raised = control.symbol();
    QCOMPARE(raised.columns(), 11);
    QCOMPARE(raised.rows(), 83);
    QCOMPARE(control.Columns(), 11);

    control.setData(BarcodeControl::barcodeText(QString(28, u'\n')));
    QCOMPARE(control.symbol().columns(), 11);
}

void TestBarcodeControl::tooMuchDataGivesNoPicture()
{
    BarcodeControl control;
    setUpAsMainWindow(control);
    control.setData(QString(600, u'汉'));
    QVERIFY(control.GetImage().isNull());
    QVERIFY(control.symbol().isNull());
    QVERIFY(!control.errorString().isEmpty());
    QCOMPARE(control.Columns(), 10);

    // The next text that fits draws again.
    control.setData(BarcodeControl::barcodeText(QString(28, u'\n')));
    QVERIFY(!control.GetImage().isNull());
    QVERIFY(control.errorString().isEmpty());
}

QTEST_GUILESS_MAIN(TestBarcodeControl)
#include "tst_barcodecontrol.moc"
