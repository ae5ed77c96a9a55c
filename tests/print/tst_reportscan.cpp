// The printed declaration read back as the tax office reads it: the front
// page rendered to PDF, rasterised, the symbol decoded by an independent
// reader; the bytes must be the GBK barcode text exactly.
#include "platform/GbkCodec.h"
#include "print/BarcodeControl.h"
#include "print/CjkFonts.h"
#include "print/DeclarationLayout.h"
#include "print/ReportPdfWriter.h"
#include "print/rptReport.h"
#include "tests/print/PdfRaster.h"
#include "tests/print/PrintDamage.h"
#include "tests/print/PrintFixture.h"
#include "tests/print/ZxingReader.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestReportScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(CjkFonts::install(), qPrintable(CjkFonts::missingFaces().join(u", "_s))); }

    void sixFieldDeclarationScansBack()
    {
        PrintDesk desk;
        desk.fillSixFields();
        const QString lf = u"\n"_s;
        const QString expected = u"20070501"_s + lf.repeated(3) + u"王五"_s + lf.repeated(8) +
                                 u"150000.00"_s + lf.repeated(7) + u"17%"_s + lf.repeated(7) + u"汽车"_s +
                                 lf.repeated(3) + u"现金"_s;
        QCOMPARE(desk.form.BuildEncodeFromForm(), expected);

        // The window's check refuses this declaration; the page is made the
        // same way once the check has passed.
        QVERIFY(desk.printer.fillReport());
        const QString pdf = desk.dir.filePath(u"worked.pdf"_s);
        ReportPdfWriter writer;
        QVERIFY2(writer.write(pdf, {&desk.printer.report()}), qPrintable(writer.errorString()));
        checkSymbol(pdf, GbkCodec::encode(BarcodeControl::barcodeText(expected)));
    }

    void longestDeclarationScansBack()
    {
        PrintDesk desk;
        QString error;
        QVERIFY2(desk.fillLongest(&error), qPrintable(error));
        QVERIFY2(desk.printer.printDeclaration(), qPrintable(desk.prompt.lastText()));
        QCOMPARE(desk.presenter.shown.size(), 1);
        QCOMPARE(desk.presenter.shown[0].caption, u"VardeckV2.0-打印申报表"_s);

        const QByteArray text =
            GbkCodec::encode(BarcodeControl::barcodeText(desk.form.BuildEncodeFromForm()));
        // What the field limits allow: every limit filled, two bytes a character.
        QVERIFY2(text.size() >= 920, QByteArray::number(text.size()).constData());
        QCOMPARE(desk.printer.barcodePicture().symbol.columns(), 10);
        QVERIFY(desk.printer.barcodePicture().symbol.rows() >= 78);
        checkSymbol(desk.presenter.shown[0].pdf, text);
    }

    // Every declaration at every resolution a scanner or a test may use, with
    // what printing and scanning do to it: each cell must give the exact bytes.
    void everyPrintedSymbolScans_data()
    {
        QTest::addColumn<QString>("declaration");
        QTest::addColumn<int>("dpi");
        for (const QString& declaration : {u"empty"_s, u"typical"_s, u"largest"_s}) {
            for (int dpi = 150; dpi <= 600; dpi += 50)
                QTest::addRow("%s, %d dpi", qPrintable(declaration), dpi) << declaration << dpi;
            QTest::addRow("%s, 1200 dpi", qPrintable(declaration)) << declaration << 1200;
        }
    }
    void everyPrintedSymbolScans()
    {
        QFETCH(QString, declaration);
        QFETCH(int, dpi);

        PrintDesk desk;
        QString error;
        QVERIFY2(desk.fill(declaration, &error), qPrintable(error));
        // The empty declaration does not pass the window's check; its page
        // is made the same way.
        QVERIFY(desk.printer.fillReport());
        const QByteArray expected =
            GbkCodec::encode(BarcodeControl::barcodeText(desk.form.BuildEncodeFromForm()));
        if (declaration == u"empty"_s)
            QCOMPARE(expected.size(), 30);
        if (declaration == u"largest"_s)
            QVERIFY2(expected.size() >= 920, QByteArray::number(expected.size()).constData());
        const QString pdf = desk.dir.filePath(u"front.pdf"_s);
        ReportPdfWriter writer;
        QVERIFY2(writer.write(pdf, {&desk.printer.report()}), qPrintable(writer.errorString()));

        const QImage view = rasterisePdfPage(pdf, dpi, 1, handScannerView(dpi));
        QVERIFY2(!view.isNull(), "pdftoppm could not rasterise the page");
        QStringList failed;
        for (const QString& damage : PrintDamage::kinds()) {
            const std::optional<QByteArray> read =
                ZxingReader::readPdf417(PrintDamage::apply(view, damage, kSpecklePerThousand));
            if (!read)
                failed.append(damage + u": not read"_s);
            else if (*read != expected)
                failed.append(damage + u": read wrong"_s);
        }
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(u", "_s)));
    }

    // A hand scanner held askew, and ink that spreads on the paper: tilts of
    // 1.5 and 2 degrees either way and of 3 degrees at 200, 300 and 400 dpi,
    // a one-pixel ink spread at 400 and 600 dpi. Every cell must give the
    // exact bytes. zxing-cpp finds no symbol tilted by 3 degrees; the
    // JavaScript port of ZXing reads them all, and zxing-cpp must read the
    // ink spread as well.
    void askewAndSpreadScansRead_data()
    {
        QTest::addColumn<QString>("declaration");
        for (const QString& declaration :
             {u"empty"_s, u"typical"_s, u"600 bytes"_s, u"750 bytes"_s, u"largest"_s})
            QTest::newRow(qPrintable(declaration)) << declaration;
    }
    void askewAndSpreadScansRead()
    {
        QFETCH(QString, declaration);
        PrintDesk desk;
        QString error;
        QVERIFY2(desk.fill(declaration, &error), qPrintable(error));
        QVERIFY(desk.printer.fillReport());
        const QByteArray expected =
            GbkCodec::encode(BarcodeControl::barcodeText(desk.form.BuildEncodeFromForm()));
        if (declaration.endsWith(u" bytes"_s))
            QCOMPARE(expected.size(), declaration.section(u' ', 0, 0).toInt());
        const QString pdf = desk.dir.filePath(u"front.pdf"_s);
        ReportPdfWriter writer;
        QVERIFY2(writer.write(pdf, {&desk.printer.report()}), qPrintable(writer.errorString()));

        struct Cell
        {
            QString name;
            QString file;
            bool bothReaders;
        };
        QList<Cell> cells;
        for (int dpi : {200, 300, 400, 600}) {
            const QImage view = rasterisePdfPage(pdf, dpi, 1, handScannerView(dpi));
            QVERIFY2(!view.isNull(), "pdftoppm could not rasterise the page");
            auto add = [&](const QString& name, const QImage& image, bool both) {
                const QString file = desk.dir.filePath(u"cell-%1.png"_s.arg(cells.size()));
                QVERIFY(image.save(file));
                cells.append({u"%1 dpi, %2"_s.arg(dpi).arg(name), file, both});
            };
            if (dpi <= 400) {
                for (double degrees : {-2.0, -1.5, 1.5, 2.0, 3.0})
                    add(u"tilted %1°"_s.arg(degrees), PrintDamage::rotated(view, degrees), false);
            }
            if (dpi >= 400)
                add(u"ink spread"_s, PrintDamage::inkSpread(view, 1), true);
        }

        QStringList files;
        for (const Cell& cell : std::as_const(cells))
            files.append(cell.file);
        QVERIFY2(QFileInfo::exists(QFileInfo(u"" VARDECK_JS_PDF417_READER ""_s)
                                       .dir()
                                       .filePath(u"node_modules/@zxing/library"_s)),
                 "the JavaScript reader's packages are missing: run scripts/setup.sh deps");
        const QList<std::optional<QByteArray>> read = readWithJavaScriptReader(files);
        QCOMPARE(read.size(), cells.size());
        QStringList failed;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (!read[i])
                failed.append(cells[i].name + u": not read"_s);
            else if (*read[i] != expected)
                failed.append(cells[i].name + u": read wrong"_s);
            if (!cells[i].bothReaders)
                continue;
            const std::optional<QByteArray> second = ZxingReader::readPdf417(QImage(cells[i].file));
            if (second != expected)
                failed.append(cells[i].name +
                              (second ? u": zxing-cpp read wrong"_s : u": zxing-cpp read nothing"_s));
        }
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(u", "_s)));
    }

    // A printer that does not anti-alias puts each edge on one side of a
    // dot: at 600 dpi every module must be exactly its 9 dots, in every row,
    // or every bar comes out a dot wider and every space a dot narrower.
    void modulesAreWholeDotsOfAPrinter_data()
    {
        QTest::addColumn<QString>("declaration");
        QTest::newRow("typical") << u"typical"_s;
        QTest::newRow("largest") << u"largest"_s;
    }
    void modulesAreWholeDotsOfAPrinter()
    {
        QFETCH(QString, declaration);
        PrintDesk desk;
        QString error;
        QVERIFY2(desk.fill(declaration, &error), qPrintable(error));
        QVERIFY(desk.printer.fillReport());
        const QString pdf = desk.dir.filePath(u"front.pdf"_s);
        ReportPdfWriter writer;
        QVERIFY2(writer.write(pdf, {&desk.printer.report()}), qPrintable(writer.errorString()));
        const QImage page = rasteriseWithoutAntiAliasing(pdf, 600).convertToFormat(QImage::Format_Grayscale8);
        QVERIFY2(!page.isNull(), "gs could not render the page");

        const rptReport& report = desk.printer.report();
        const Pdf417Symbol& symbol = report.printedSymbol();
        const Pdf417Layout layout = report.symbolLayout();
        // 9 dots, or 8 for a symbol widened to fit.
        const int module = qRound(layout.moduleWidth() * 600 / ReportPage::kTwipsPerInch);
        QVERIFY(module == 9 || (module == 8 && symbol.columns() > 10));
        const int row = qRound(layout.rowHeight() * 600 / ReportPage::kTwipsPerInch);
        const QRect box = handScannerView(600);
        auto dark = [&page](int x, int y) { return page.constScanLine(y)[x] < 128; };
        // The symbol's top, roughly, then the start pattern's first bar,
        // which runs down the whole symbol.
        const double pixelsPerTwip = 600 / ReportPage::kTwipsPerInch;
        const int y0 = int((layout.symbolRect().top() + report.page().margin()) * pixelsPerTwip) + 5;
        int left = box.left();
        while (left < box.right() && !dark(left, y0))
            ++left;
        int top = y0;
        while (top > box.top() && dark(left + 2, top - 1))
            --top;
        // (Rows: Ghostscript lays the page's dots from the bottom of a
        // media box that is not a whole number of dots high, so row edges
        // are not measured here.)

        const QList<int> start = {8, 1, 1, 1, 1, 1, 1, 3};
        for (int r = 0; r < symbol.rows(); ++r) {
            const int y = top + r * row + row / 2;
            QList<int> runs;
            int x = left;
            QVERIFY2(dark(x, y) && !dark(x - 1, y), qPrintable(u"row %1 starts elsewhere"_s.arg(r)));
            while (runs.size() < start.size()) {
                const bool colour = dark(x, y);
                int n = 0;
                while (dark(x, y) == colour) {
                    ++x;
                    ++n;
                }
                runs.append(n / module * 1000 + n % module);
            }
            QList<int> expected;
            for (int m : start)
                expected.append(m * 1000);
            QVERIFY2(runs == expected, qPrintable(u"row %1"_s.arg(r)));
            // The whole row, start to the stop pattern's last bar.
            const int right = left + symbol.moduleWidth() * module;
            QVERIFY2(dark(right - 1, y) && !dark(right, y), qPrintable(u"row %1 ends elsewhere"_s.arg(r)));
        }
    }

private:
    // Pixels in a thousand that speckle turns black or white (half each).
    static constexpr int kSpecklePerThousand = 4;

    // What a hand scanner aimed at the symbol's box sees: the box and a tenth
    // of an inch around it, in pixels of the page at dpi. (On the whole page
    // zxing's detector can settle on the form's ruling and give up.)
    static QRect handScannerView(int dpi)
    {
        const ReportPage layout = DeclarationLayout::page();
        const QRect box = layout.find(DeclarationLayout::requestTableName())->rect;
        const double scale = dpi / ReportPage::kTwipsPerInch;
        const QRectF onPage =
            QRectF(box.translated(layout.margin(), layout.margin())).adjusted(-144, -144, 144, 144);
        return QRect(QPointF(onPage.topLeft() * scale).toPoint(),
                     QPointF(onPage.bottomRight() * scale).toPoint());
    }

    // The symbols of the PNG files as the JavaScript port of ZXing reads
    // them (tests/print/js, installed by scripts/setup.sh), one per file.
    static QList<std::optional<QByteArray>> readWithJavaScriptReader(const QStringList& files)
    {
        QProcess node;
        node.start(u"node"_s, QStringList{u"" VARDECK_JS_PDF417_READER ""_s} + files);
        QList<std::optional<QByteArray>> out;
        if (!node.waitForFinished(600000) || node.exitStatus() != QProcess::NormalExit ||
            node.exitCode() != 0) {
            qWarning("node: %s", node.readAllStandardError().constData());
            return out;
        }
        for (const QByteArray& line : node.readAllStandardOutput().split('\n')) {
            if (line.isEmpty())
                continue;
            out.append(line == "-" ? std::nullopt : std::optional<QByteArray>(QByteArray::fromHex(line)));
        }
        return out;
    }

    void checkSymbol(const QString& pdf, const QByteArray& expected)
    {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The symbol is drawn as rectangles: no picture in the file, so no
        // lossy picture compression on its way to paper.
        const QByteArray content = file.readAll();
        QVERIFY(!content.contains("/DCTDecode"));
        QVERIFY(!content.contains("/Subtype /Image"));

        const int dpi = 300;
        const QImage page = rasterisePdfPage(pdf, dpi);
        QVERIFY2(!page.isNull(), "pdftoppm could not rasterise the page");
        const QRect view = handScannerView(dpi);
        QVERIFY(page.rect().contains(view));
        const std::optional<QByteArray> read = ZxingReader::readPdf417(page.copy(view));
        QVERIFY2(read.has_value(), "no PDF417 symbol found on the page");
        QCOMPARE(read->toHex(' '), expected.toHex(' '));
    }
};

QTEST_MAIN(TestReportScan)
#include "tst_reportscan.moc"
