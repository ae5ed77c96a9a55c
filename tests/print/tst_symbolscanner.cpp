// Reading a declaration back from a picture or a PDF page: finding the
// symbol on a whole form, and the framing check on whatever was read.
#include "platform/GbkCodec.h"
#include "print/BarcodeControl.h"
#include "print/CjkFonts.h"
#include "print/DataReport1.h"
#include "print/Pdf417Encoder.h"
#include "print/Pdf417Painter.h"
#include "print/ReportPdfWriter.h"
#include "print/SymbolScanner.h"
#include "print/rptReport.h"
#include "tests/print/PdfRaster.h"
#include "tests/print/PrintFixture.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Wraps a payload the way printing frames it, through BarcodeControl::barcodeText, and encodes it
// as GBK, giving the exact bytes a scanner reads out of a printed symbol.
QByteArray framed(const QString& payload)
{
    return GbkCodec::encode(BarcodeControl::barcodeText(payload));
}

} // namespace

class TestSymbolScanner : public QObject
{
    Q_OBJECT

private slots:
    // The CJK fonts must be present before any test draws or rasterises a form; a false return
    // here fails the run before the scanning tests start.
    void initTestCase() { QVERIFY(CjkFonts::install()); }

    void framingCheck_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("declaration");
        // Twenty-eight line feeds separate twenty-nine empty values. Generally n values need n - 1
        // separators, so the 27 and 29 line feeds below give 28 and 30 values.
        const QString empty29 = QString(28, u'\n');
        QTest::newRow("29 empty values") << framed(empty29) << true;
        // Three line feeds inside the literal plus 25 more make 28 separators, so this is again 29
        // values, four of them filled.
        QTest::newRow("Chinese values") << framed(u"20070501\n\n\n王五"_s + QString(25, u'\n')) << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("backspace alone") << QByteArray("\b") << false;
        QTest::newRow("backspace and carriage return") << QByteArray("\b\r") << false;
        QTest::newRow("28 values") << framed(QString(27, u'\n')) << false;
        QTest::newRow("30 values") << framed(QString(29, u'\n')) << false;
        // The payload and closing carriage return are present, but the leading backspace that the
        // accepted rows all start with is not.
        QTest::newRow("no backspace") << GbkCodec::encode(empty29 + u'\r') << false;
        QTest::newRow("CR LF at the end") << QByteArray(framed(empty29) + '\n') << false;
        // The carriage return here is the second to last byte, followed by "x", so a declaration
        // must end on that byte exactly.
        QTest::newRow("carriage return second to last")
            << QByteArray(QByteArray("\b") + QByteArray(23, '\n') + "\rx") << false;
        // Accepted even though the first value cannot be decoded as GBK: the check weighs the
        // framing and the count of 29 values (28 line feeds here), not whether each value is valid
        // text.
        QTest::newRow("bytes that are not GBK")
            << QByteArray("\b\xff\xfe\x80" + QByteArray(28, '\n') + "\r") << true;
    }
    void framingCheck()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, declaration);
        QStringList values;
        // On refusal the out list must stay empty, which the next comparison checks; on acceptance
        // it holds exactly 29 values.
        QCOMPARE(SymbolScanner::declarationValues(bytes, &values), declaration);
        QCOMPARE(values.size(), declaration ? 29 : 0);
    }

    // Two sweeps. Every proper prefix of a good declaration must be refused. Then 2000 random byte
    // strings go through the check only to prove it returns; their result is ignored.
    void framingCheckSurvivesAnyBytes()
    {
        const QByteArray good = framed(u"20070501\n\n\n王五"_s + QString(25, u'\n'));
        // n stops one short of the full size, so no prefix is whole. A null values pointer shows
        // the out-parameter may be left out.
        for (qsizetype n = 0; n < good.size(); ++n)
            QVERIFY(!SymbolScanner::declarationValues(good.left(n), nullptr));
        // A fixed seed makes the noise the same on every run, so a failure can be repeated.
        QRandomGenerator random(4711);
        for (int i = 0; i < 2000; ++i) {
            // bounded(0, 64) excludes its upper end, so lengths run from 0 to 63 bytes, and an
            // empty string is among the inputs.
            QByteArray noise(random.bounded(0, 64), Qt::Uninitialized);
            for (char& c : noise)
                c = char(random.bounded(0, 256));
            // About half the non-empty strings are given a leading backspace, so more noise starts
            // the way a framed declaration does.
            if (!noise.isEmpty() && random.bounded(2))
                noise.front() = '\b';
            SymbolScanner::declarationValues(noise, nullptr);
        }
    }

    void declarationFoundOnAWholeFormPage_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("pdf") << u"pdf"_s;
        QTest::newRow("png") << u"png"_s;
        QTest::newRow("jpeg") << u"jpg"_s;
    }
    // One filled form goes through the whole path: prepare the report, write it to a PDF,
    // rasterise it at 300 dpi for the picture formats, then scan the file. The values joined by
    // line feeds must equal the form's own encoding.
    void declarationFoundOnAWholeFormPage()
    {
        QFETCH(QString, format);
        PrintDesk desk;
        QString error;
        QVERIFY2(desk.fillLongest(&error), qPrintable(error));
        QVERIFY(desk.printer.prepare());
        const QString pdf = desk.dir.filePath(u"front.pdf"_s);
        ReportPdfWriter writer;
        QVERIFY(writer.write(pdf, {&desk.printer.report()}));
        QString file = pdf;
        if (format != u"pdf"_s) {
            file = desk.dir.filePath(u"front."_s + format);
            // A null format makes QImage::save choose from the file suffix, so "jpg" gives a JPEG;
            // 95 is the quality, which matters only for the lossy format.
            QVERIFY(rasterisePdfPage(pdf, 300).save(file, nullptr, 95));
        }
        SymbolScanner scanner;
        QCOMPARE(scanner.scanFile(file), SymbolScanner::Outcome::Declaration);
        QCOMPARE(scanner.values().join(u'\n'), desk.form.BuildEncodeFromForm());
    }

    // What `vardeck-cli print-pdf` writes, `scan` reads back whole, from
    // the smallest declaration to the largest.
    void everyPrintedDeclarationScansFromItsPdf_data()
    {
        QTest::addColumn<QString>("declaration");
        QTest::newRow("empty") << u"empty"_s;
        QTest::newRow("typical") << u"typical"_s;
        QTest::newRow("600 bytes") << u"600 bytes"_s;
        QTest::newRow("750 bytes") << u"750 bytes"_s;
        QTest::newRow("largest") << u"largest"_s;
    }
    void everyPrintedDeclarationScansFromItsPdf()
    {
        QFETCH(QString, declaration);
        PrintDesk desk;
        QString error;
        // The row name picks one of the fixture's declarations, from the smallest to the largest
        // payload.
        QVERIFY2(desk.fill(declaration, &error), qPrintable(error));
        QVERIFY(desk.printer.fillReport());
        const QString pdf = desk.dir.filePath(u"front.pdf"_s);
        ReportPdfWriter writer;
        DataReport1 back;
        // The PDF holds two pages, the filled front and a DataReport1 back, so the scanner must
        // still find the symbol in a file with more than one page.
        QVERIFY(writer.write(pdf, {&desk.printer.report(), &back}));
        SymbolScanner scanner;
        QCOMPARE(scanner.scanFile(pdf), SymbolScanner::Outcome::Declaration);
        QCOMPARE(scanner.values().join(u'\n'), desk.form.BuildEncodeFromForm());
    }

    // A clerk's scanner saves the whole page, at up to 1200 dpi; beyond
    // that the picture is refused with its size named.
    void wholePageScansAreRead_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::newRow("600 dpi") << 600;
        QTest::newRow("1200 dpi") << 1200;
    }
    void wholePageScansAreRead()
    {
        QFETCH(int, dpi);
        PrintDesk desk;
        QString error;
        QVERIFY2(desk.fillLongest(&error), qPrintable(error));
        QVERIFY(desk.printer.fillReport());
        const QString pdf = desk.dir.filePath(u"front.pdf"_s);
        ReportPdfWriter writer;
        QVERIFY(writer.write(pdf, {&desk.printer.report()}));
        const QString png = desk.dir.filePath(u"scan.png"_s);
        // This writes the rasterised page straight to the PNG file; at 1200 dpi the picture is the
        // largest the scanner is expected to accept.
        QVERIFY(rasterisePdfPageToFile(pdf, dpi, png));
        SymbolScanner scanner;
        QCOMPARE(scanner.scanFile(png), SymbolScanner::Outcome::Declaration);
        QCOMPARE(scanner.values().join(u'\n'), desk.form.BuildEncodeFromForm());
    }

    // Forges a PNG that stays valid in every byte but claims a huge size, so the scanner must
    // refuse it from its header size rather than from a decoding failure.
    void pictureTooLargeIsRefusedWithItsSize()
    {
        // A PNG whose header claims 12000 x 16000 pixels.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"huge.png"_s);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImage one(1, 1, QImage::Format_Grayscale8);
            one.fill(255);
            QVERIFY(one.save(&buffer, "PNG"));
        }
        // The PNG layout is an 8-byte signature, the 4-byte chunk length and then "IHDR" at offset
        // 12. Width follows at 16 and height at 20, both big-endian. The chunk's CRC sits at 29,
        // after the 13 data bytes.
        QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
        // Writes v big-endian, most significant byte first: 12000 becomes the bytes 00 00 2E E0.
        auto put32 = [&png](int at, quint32 v) {
            for (int i = 0; i < 4; ++i)
                png[at + i] = char(v >> (24 - 8 * i));
        };
        put32(16, 12000);
        put32(20, 16000);
        // This is CRC-32 over the 17 bytes of the chunk type and data: start from all ones, use
        // the reflected polynomial 0xEDB88320, and complement the result. Subtracting the low bit
        // from zero gives a mask of all ones or all zeros, so the polynomial is applied without a
        // branch.
        quint32 crc = 0xFFFFFFFFu;
        for (char c : png.mid(12, 17)) {
            crc ^= quint8(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        put32(29, ~crc);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(png) == png.size());
        file.close();
        // Confirms that Qt's own reader accepts the forged header, so the refusal below comes from
        // the size and not from a broken file.
        QCOMPARE(QImageReader(path).size(), QSize(12000, 16000));

        SymbolScanner scanner;
        QCOMPARE(scanner.scanFile(path), SymbolScanner::Outcome::Unreadable);
        // The message must name both dimensions, and the next check requires the path too.
        QVERIFY2(scanner.errorString().contains(u"图片太大（12000×16000 像素）"_s),
                 qPrintable(scanner.errorString()));
        QVERIFY(scanner.errorString().contains(path));
    }

    // A sheet printed before the symbol got more columns: 10 columns, rows
    // flattened to fit the box.
    void olderPrintedDeclarationStillScans()
    {
        PrintDesk desk;
        QString error;
        QVERIFY2(desk.fillLongest(&error), qPrintable(error));
        SymbolScanner scanner;
        // A fixture PDF of the earlier 10-column layout; its values must still equal those of the
        // longest declaration filled today.
        QCOMPARE(scanner.scanFile(u"" VARDECK_TEST_DATA_DIR "/print/declaration-longest-10-columns.pdf"_s),
                 SymbolScanner::Outcome::Declaration);
        QCOMPARE(scanner.values().join(u'\n'), desk.form.BuildEncodeFromForm());
    }

    void whatIsNotADeclarationIsToldApart()
    {
        QTemporaryDir dir;
        SymbolScanner scanner;

        QImage blank(800, 600, QImage::Format_RGB32);
        blank.fill(Qt::white);
        // A picture with no symbol at all is told apart from one whose symbol is not a
        // declaration.
        QCOMPARE(scanner.scanImage(blank), SymbolScanner::Outcome::NoSymbol);

        // A well-formed PDF417 symbol whose bytes lack the declaration framing.
        const Pdf417Symbol other = Pdf417Encoder().encode("not a declaration");
        QCOMPARE(scanner.scanImage(Pdf417Painter::toImage(other, 3, 9, 4)),
                 SymbolScanner::Outcome::NotDeclaration);
        // Even when the scan is refused as not a declaration, bytes() still holds what the symbol
        // decoded to.
        QCOMPARE(scanner.bytes(), QByteArray("not a declaration"));

        // A missing file, a text file with a picture suffix and a PDF with only a header all end
        // as Unreadable. For the missing file, the error names that file.
        QCOMPARE(scanner.scanFile(dir.filePath(u"missing.png"_s)), SymbolScanner::Outcome::Unreadable);
        QVERIFY(scanner.errorString().contains(u"missing.png"_s));
        QFile text(dir.filePath(u"fake.png"_s));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("no picture") > 0);
        text.close();
        QCOMPARE(scanner.scanFile(text.fileName()), SymbolScanner::Outcome::Unreadable);
        QFile fakePdf(dir.filePath(u"fake.pdf"_s));
        QVERIFY(fakePdf.open(QIODevice::WriteOnly) && fakePdf.write("%PDF-1.4 broken") > 0);
        fakePdf.close();
        QCOMPARE(scanner.scanFile(fakePdf.fileName()), SymbolScanner::Outcome::Unreadable);
    }
};

QTEST_MAIN(TestSymbolScanner)
#include "tst_symbolscanner.moc"
