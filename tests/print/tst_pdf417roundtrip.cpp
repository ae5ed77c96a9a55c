/*
 * Encodes each data row's bytes with the given column count, draws the symbol to an image and
 * checks that zxing decodes exactly the same bytes. The data function supplies declaration
 * fixtures at several widths, short runs of every byte value, and a long run near the symbol's
 * limit, and the test function runs one encode, paint and read per row.
 */
#include "print/Pdf417Encoder.h"
#include "print/Pdf417Painter.h"
#include "tests/print/SymbolFixtures.h"
#include "tests/print/ZxingReader.h"

#include <QFile>
#include <QtTest>

// What we encode and draw, zxing reads back byte for byte.
class TestPdf417RoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
};

void TestPdf417RoundTrip::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("columns");

    // A backspace, 28 line feeds and a carriage return: 30 bytes in all.
    const QByteArray empty = '\b' + QByteArray(28, '\n') + '\r';
    const QByteArray medium = fixture(QStringLiteral("declaration-medium.gbk"));
    const QByteArray longest = fixture(QStringLiteral("declaration-longest.gbk"));

    QTest::newRow("empty declaration") << empty << 10;
    QTest::newRow("empty declaration, 1 column") << empty << 1;
    QTest::newRow("empty declaration, 30 columns") << empty << 30;
    QTest::newRow("560-byte declaration") << medium << 10;
    QTest::newRow("560-byte declaration, 3 columns raised") << medium << 3;
    QTest::newRow("longest declaration") << longest << 10;
    QTest::newRow("longest declaration, 30 columns") << longest << 30;
    // The leftover bytes of latch 901, with and without padding after them.
    for (int length = 31; length <= 35; ++length)
        QTest::addRow("%d bytes", length) << allByteValues(length) << 10;
    // In six-byte groups, 107 bytes are 17 whole groups with five bytes left over, while 108 are
    // exactly 18 groups.
    QTest::newRow("107 bytes, no padding") << allByteValues(107) << 10;
    QTest::newRow("108 bytes, no padding") << allByteValues(108) << 10;
    QTest::newRow("largest that fits, 11 columns") << allByteValues(1096) << 10;
}

void TestPdf417RoundTrip::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, columns);
    Pdf417Encoder encoder;
    encoder.setColumns(columns);
    const Pdf417Symbol symbol = encoder.encode(bytes);
    QVERIFY(!symbol.isNull());
    const auto read = ZxingReader::readPdf417(Pdf417Painter::toImage(symbol, 2, 6));
    QVERIFY(read.has_value());
    // Comparing hex rather than raw bytes lets a failure print the unreadable bytes legibly.
    QCOMPARE(read->toHex(), bytes.toHex());
}

QTEST_GUILESS_MAIN(TestPdf417RoundTrip)
#include "tst_pdf417roundtrip.moc"
