// The printed declaration and the instruction sheet: what goes into the data
// labels, where things are drawn, and that every text stays in its box.
#include "print/CjkFonts.h"
#include "print/DataReport1.h"
#include "print/DeclarationLayout.h"
#include "print/InstructionLayout.h"
#include "print/Pdf417Encoder.h"
#include "print/ReportPdfWriter.h"
#include "print/ReportText.h"
#include "print/rptReport.h"
#include "tests/print/PrintFixture.h"
#include "tests/print/RecordingPaintDevice.h"

#include <QFontInfo>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Draws the report at twips, one device unit per twip.
RecordingPaintEngine& paintRecorded(const PrintableReport& report, RecordingPaintDevice& device)
{
    // The painter is ended before the record is returned, so every draw call has reached the
    // engine first. The returned engine belongs to the device, so the caller must keep the device
    // alive while reading it.
    QPainter painter(&device);
    report.paint(painter);
    painter.end();
    return device.recorded();
}

// Collects the drawn strings in drawing order, for checks that care only about what text appears
// and not where it is drawn.
QStringList drawnTexts(const RecordingPaintEngine& engine)
{
    QStringList out;
    for (const RecordingPaintEngine::Text& t : engine.texts)
        out.append(t.text);
    return out;
}

} // namespace

// Each slot builds its own PrintDesk, fills a declaration and then inspects the report's labels,
// what its paint call records at one unit per twip, or the PDF the writer makes from it.
class TestRptReport : public QObject
{
    Q_OBJECT

private:
    // Runs pdftotext on the first page only and reads its output from standard output ("-"); the
    // caller's options come first. If the tool cannot start or takes more than a minute, the
    // result is empty, so the caller's contains checks then fail.
    static QString pdfText(const QString& pdf, const QStringList& options)
    {
        QProcess p;
        p.start(u"pdftotext"_s, options + QStringList{u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, u"-"_s});
        if (!p.waitForFinished(60000))
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    // Fonts are installed once, before any slot, because the face mapping, line breaking and width
    // checks below all measure text.
    void initTestCase() { QVERIFY(CjkFonts::install()); }

    // Both the Chinese and the Latin spelling of each Windows face name must resolve to the
    // installed song or hei face.
    void windowsFacesMapToInstalledCjkFaces_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("face");
        QTest::newRow("宋体") << u"宋体"_s << CjkFonts::songFace();
        QTest::newRow("SimSun") << u"SimSun"_s << CjkFonts::songFace();
        QTest::newRow("黑体") << u"黑体"_s << CjkFonts::heiFace();
        QTest::newRow("SimHei") << u"SimHei"_s << CjkFonts::heiFace();
    }
    void windowsFacesMapToInstalledCjkFaces()
    {
        QFETCH(QString, asked);
        QFETCH(QString, face);
        // Missing faces are checked first, so a failed comparison below points at the name mapping
        // rather than at an absent font.
        QVERIFY(CjkFonts::missingFaces().isEmpty());
        QCOMPARE(QFontInfo(QFont(asked)).family(), face);
    }

    void labelsTakeTheWindowsPrintedTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The trailing space and the lower case survive into the label unchanged.
        QTest::newRow("typed text as typed, lower case kept") << u"ghdw"_s << u"wang wu "_s;
        QTest::newRow("line breaks kept") << u"zypz"_s << u"天窗\r\n真皮座椅"_s;
        QTest::newRow("invoice date spelled out") << u"kprq"_s << u"2007年04月30日"_s;
        QTest::newRow("document kind by its name, not its code") << u"nsrzjzlmc"_s << u"身份证"_s;
        QTest::newRow("list by item text") << u"cmbCarType"_s << u"汽车"_s;
        QTest::newRow("hidden field filled") << u"fkfs"_s << u"现金"_s;
        QTest::newRow("dealer field") << u"dz"_s << sampleDealerRow().value(u"Address"_s);
        QTest::newRow("amount as typed") << u"jshj"_s << u"150000"_s;
    }
    void labelsTakeTheWindowsPrintedTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        PrintDesk desk;
        // The two overrides come after the valid fill, and FillReportFromForm reads the model only
        // when it is called, so the label shows the overridden texts.
        fillValidDeclaration(desk.model());
        desk.model().setText(u"ghdw"_s, u"wang wu "_s);
        desk.model().setText(u"zypz"_s, u"天窗\r\n真皮座椅"_s);
        rptReport& report = desk.printer.report();
        report.FillReportFromForm(desk.model());
        QCOMPARE(report.label(name), expected);
    }

    void fillDateIsTheDayTheReportWasMade_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one-digit month and day") << QDate(2007, 5, 1) << u"2007年05月01日"_s;
        QTest::newRow("two-digit month and day") << QDate(2026, 12, 13) << u"2026年12月13日"_s;
    }
    // The fill date comes from the desk's clock at the first print, in the year, month and day
    // form with two-digit month and day.
    void fillDateIsTheDayTheReportWasMade()
    {
        QFETCH(QDate, day);
        QFETCH(QString, expected);
        PrintDesk desk;
        desk.clock.setToday(day);
        fillValidDeclaration(desk.model());
        QVERIFY(desk.printer.printDeclaration());
        QCOMPARE(desk.printer.report().label(DeclarationLayout::fillDateName()), expected);
        // Not the invoice date, and not today's date at a later print.
        desk.clock.setToday(day.addDays(3));
        // A second print with the clock three days later must leave the label as it was.
        QVERIFY(desk.printer.printDeclaration());
        QCOMPARE(desk.printer.report().label(DeclarationLayout::fillDateName()), expected);
    }

    // The document is made by encoding the form and decoding that text back into XML.
    void documentValuesReachTheReportOnceItExists()
    {
        PrintDesk desk;
        fillValidDeclaration(desk.model());
        const QString doc = desk.form.common().Decode2DBarCodeToXMLDoc(desk.form.BuildEncodeFromForm(), 1);
        // No report exists yet, so the first FillFormFromXML has no report to pass values to; the
        // report created below starts with an empty ghdw label.
        QVERIFY(!desk.printer.hasReport());
        desk.form.FillFormFromXML(doc);
        rptReport& report = desk.printer.report();
        QCOMPARE(report.label(u"ghdw"_s), QString());
        // Once the report exists, the same fill reaches it.
        desk.form.FillFormFromXML(doc);
        QCOMPARE(report.label(u"ghdw"_s), u"王五"_s);
        // Filled from the document, the document kind label holds the code "10"; after
        // FillReportFromForm the same label holds the name (see the data rows above).
        QCOMPARE(report.label(u"nsrzjzlmc"_s), u"10"_s);
        // Setting a label the page does not have stores nothing; reading it back gives an empty
        // string.
        report.SetReportLabel(u"noSuchLabel"_s, u"x"_s);
        QCOMPARE(report.label(u"noSuchLabel"_s), QString());
    }

    void printDeclarationSetsTheSymbolAndShowsThePreview()
    {
        PrintDesk desk;
        fillValidDeclaration(desk.model());
        // One preview is shown, and the barcode data is the form's encode text between a backspace
        // and a carriage return.
        QVERIFY(desk.printer.printDeclaration());
        QCOMPARE(desk.presenter.hows(), QStringList{u"preview"_s});
        QCOMPARE(desk.printer.barcode().Data(),
                 QString(QChar(u'\b') + desk.form.BuildEncodeFromForm() + QChar(u'\r')));
        QVERIFY(!desk.printer.barcodePicture().picture.isNull());

        // A failed check shows its message and no report.
        desk.model().setText(u"ghdw"_s, QString());
        // Clearing a required field makes the check fail: the shown list stays at one and the
        // prompt carries the message.
        QVERIFY(!desk.printer.printDeclaration());
        QCOMPARE(desk.presenter.shown.size(), 1);
        QCOMPARE(desk.prompt.lastText(), u"黄色背景为必填项！"_s);
    }

    void itemsAreDrawnAtTheirPlaces()
    {
        PrintDesk desk;
        fillValidDeclaration(desk.model());
        // prepare makes the report ready for painting without showing it.
        QVERIFY(desk.printer.prepare());
        const rptReport& report = desk.printer.report();
        RecordingPaintDevice device(report.page().width(), report.page().sectionHeight());
        const RecordingPaintEngine& drawn = paintRecorded(report, device);

        // A value starts at its label's left edge, its em box at the top.
        const QRect ghdw = report.page().find(u"ghdw"_s)->rect;
        bool found = false;
        for (const RecordingPaintEngine::Text& t : drawn.texts) {
            if (t.text != u"王五"_s)
                continue;
            found = true;
            QCOMPARE(t.baseline.x(), double(ghdw.left()));
            // At one unit per twip, a 10.5 pt value is 210 units (just as the 15.75 pt title below
            // is 315), so the baseline lies kEmBoxAscent of that size below the label's top.
            QCOMPARE(t.baseline.y(), ghdw.top() + ReportText::kEmBoxAscent * 210);
        }
        QVERIFY(found);
        // The title at its own size (15.75 pt), its characters spaced out.
        QString title;
        for (const RecordingPaintEngine::Text& t : drawn.texts) {
            // The title's characters are drawn separately because they are spaced out, so the
            // texts at that size are joined in drawing order before the comparison.
            if (t.pixelSize == 315)
                title += t.text;
        }
        QCOMPARE(title, u"车辆购置税纳税申报表"_s);
        // Ruling: the frame, a rule across the form, a short one in the agent's block.
        QVERIFY(drawn.rects.contains(QRectF(150, 1770, 10245, 9885)));
        QVERIFY(drawn.lines.contains(QLineF(150, 3105, 10380, 3105)));
        QVERIFY(drawn.lines.contains(QLineF(7515, 9135, 7515, 11640)));
    }

    void hiddenLabelsPrintNothing()
    {
        PrintDesk desk;
        fillValidDeclaration(desk.model());
        QVERIFY(desk.printer.prepare());
        rptReport& report = desk.printer.report();
        QStringList hidden;
        for (const ReportItem& item : report.page().items()) {
            // Each data label that is not printed gets a marker text, so any leak would show in
            // the drawn strings.
            if (item.kind == ReportItem::Kind::DataLabel && !item.printed) {
                hidden.append(item.name);
                report.SetReportLabel(item.name, u"HIDDEN-"_s + item.name);
            }
        }
        // The layout has exactly 13 such hidden labels.
        QCOMPARE(hidden.size(), 13);
        RecordingPaintDevice device(report.page().width(), report.page().sectionHeight());
        const QStringList texts = drawnTexts(paintRecorded(report, device));
        QVERIFY(!texts.join(u' ').contains(u"HIDDEN"_s));
        // Hidden labels still keep their values; they are only left out of the drawing.
        for (const QString& name : hidden)
            QCOMPARE(report.label(name), QString(u"HIDDEN-"_s + name));
    }

    // Every size of declaration: rows three modules high, modules of the
    // control's 0.4 mm as whole dots of 600 dpi (9), more columns where 10
    // would not fit the box (and then modules a dot narrower, rows as high
    // as the box holds), and the symbol with its quiet zone inside the box,
    // clear of everything else printed on the form.
    void symbolKeepsItsRowsAndCoversNothing_data()
    {
        // Columns and error correction level expected for each size, from 10 columns at level 2
        // for the empty declaration up to 17 columns at level 6 for the largest.
        QTest::addColumn<QString>("declaration");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("level");
        QTest::newRow("empty") << u"empty"_s << 10 << 2;
        QTest::newRow("typical") << u"typical"_s << 10 << 4;
        QTest::newRow("600 bytes") << u"600 bytes"_s << 12 << 6;
        QTest::newRow("750 bytes") << u"750 bytes"_s << 14 << 6;
        QTest::newRow("largest") << u"largest"_s << 17 << 6;
    }
    void symbolKeepsItsRowsAndCoversNothing()
    {
        QFETCH(QString, declaration);
        QFETCH(int, columns);
        QFETCH(int, level);
        PrintDesk desk;
        QString error;
        QVERIFY2(desk.fill(declaration, &error), qPrintable(error));
        QVERIFY(desk.printer.fillReport());
        const rptReport& report = desk.printer.report();
        const QRectF box = report.page().find(DeclarationLayout::requestTableName())->rect;

        // The control's own picture is always 10 columns; the printed symbol may be reshaped to
        // fit the box.
        const Pdf417Symbol& control = report.requestTablePicture().symbol;
        const Pdf417Symbol& symbol = report.printedSymbol();
        QCOMPARE(control.columns(), 10);
        QCOMPARE(symbol.columns(), columns);
        QCOMPARE(symbol.errorCorrectionLevel(), level);
        // What fits at 10 columns prints as the control made it.
        if (columns == 10)
            QCOMPARE(symbol.codewords(), control.codewords());
        // The same data, whatever the shape.
        QCOMPARE(Pdf417Encoder::dataCodewords(symbol), Pdf417Encoder::dataCodewords(control));

        const Pdf417Layout layout = report.symbolLayout();
        // One 600 dpi dot in twips: 1440 / 600 = 2.4.
        const double dot = ReportPage::kTwipsPerInch / 600;
        const double moduleDots = layout.moduleWidth() / dot;
        const double rowDots = layout.rowHeight() / dot;
        // Comparing the value times 1000 checks to three decimals: a 10-column symbol's module is
        // 9 dots (21.6 twips), a widened one's is 8.
        QCOMPARE(qRound(moduleDots * 1000), columns == 10 ? 9000 : 8000);
        // Whole dots; a widened symbol's rows as high as the box holds.
        QCOMPARE(qRound(rowDots * 1000) % 1000, 0);
        if (columns == 10)
            QCOMPARE(qRound(rowDots), 27);
        else
            QVERIFY2(rowDots > 3 * moduleDots &&
                         (layout.rowHeight() + dot) * symbol.rows() > box.height() - 4 * layout.moduleWidth(),
                     qPrintable(QString::number(rowDots)));
        // On the 600 dpi grid of the paper: the corner on a dot.
        auto onGrid = [dot](double twips) { return qAbs(twips / dot - std::round(twips / dot)) < 1e-6; };
        // Layout rectangles are relative to the margin, so the margin is added to get the place on
        // the paper.
        QVERIFY(onGrid(layout.symbolRect().left() + report.page().margin()));
        QVERIFY(onGrid(layout.symbolRect().top() + report.page().margin()));

        const QRectF quiet = layout.quietZoneRect();
        // The quiet zone is four modules wider than the symbol, two on each side.
        QVERIFY(qAbs(quiet.width() - layout.symbolRect().width() - 4 * layout.moduleWidth()) < 1e-6);
        QVERIFY(box.contains(quiet));
        for (const ReportItem& item : report.page().items()) {
            if (!item.printed || item.name == DeclarationLayout::requestTableName())
                continue;
            // An item's rect is normalized because it may have a negative width or height, and it
            // is widened by 8 twips on every side so that near misses also fail.
            const QRectF r = QRectF(item.rect).normalized().adjusted(-8, -8, 8, 8);
            QVERIFY2(!r.intersects(quiet), qPrintable(item.name + item.text));
        }

        // What is drawn is that symbol, whole, where the layout puts it.
        RecordingPaintDevice device(report.page().width(), report.page().sectionHeight());
        const RecordingPaintEngine& drawn = paintRecorded(report, device);
        QRectF modules;
        // Rectangles that start inside the box and are shorter than it are the symbol's modules;
        // the frame around the form is taller, so it is left out.
        for (const QRectF& r : drawn.rects) {
            if (r.top() >= box.top() && r.height() < box.height())
                modules |= r;
        }
        QVERIFY(!modules.isEmpty());
        QCOMPARE(modules.left(), layout.symbolRect().left());
        // The drawn width is the symbol's module count per row times the module width, and the
        // height is rows times row height.
        QVERIFY(qAbs(modules.width() - symbol.moduleWidth() * layout.moduleWidth()) < 1e-6);
        QVERIFY(qAbs(modules.height() - symbol.rows() * layout.rowHeight()) < 1e-6);
        // The symbol is drawn as rectangles only, with no picture.
        QVERIFY(drawn.pictures.isEmpty());
    }

    // The PDF's text layer: what a reader copies or searches is what the
    // form shows, ideographs and all digits included.
    void pdfTextIsTheDeclaration_data()
    {
        QTest::addColumn<QString>("declaration");
        QTest::newRow("typical") << u"typical"_s;
        QTest::newRow("largest") << u"largest"_s;
    }
    void pdfTextIsTheDeclaration()
    {
        QFETCH(QString, declaration);
        PrintDesk desk;
        QString error;
        QVERIFY2(desk.fill(declaration, &error), qPrintable(error));
        QVERIFY(desk.printer.prepare());
        const rptReport& report = desk.printer.report();
        const QString pdf = desk.dir.filePath(u"front.pdf"_s);
        ReportPdfWriter writer;
        QVERIFY(writer.write(pdf, {&report}));

        // In drawing order, so that a wrapped value reads on; blanks aside.
        QString text = pdfText(pdf, {u"-raw"_s});
        // All whitespace is removed, so line breaks and wrapping cannot split a value.
        text.remove(QRegularExpression(u"\\s"_s));
        // No character from the CJK Radicals Supplement or Kangxi Radicals blocks may appear, only
        // ordinary ideographs.
        QVERIFY2(!text.contains(QRegularExpression(u"[\\x{2E80}-\\x{2FDF}]"_s)), qPrintable(text));
        QVERIFY(text.contains(u"V2.0"_s));
        QVERIFY(text.contains(u"车辆购置税纳税申报表"_s));
        QVERIFY(text.contains(u"填表日期：2007年05月01日"_s));
        for (const ReportItem& item : report.page().items()) {
            if (item.kind != ReportItem::Kind::DataLabel || !item.printed)
                continue;
            QString value = report.label(item.name);
            value.remove(QRegularExpression(u"\\s"_s));
            // Every printed data label's value, with its whitespace removed, must appear somewhere
            // in the text layer.
            QVERIFY2(text.contains(value), qPrintable(item.name + u": "_s + value));
        }
        if (declaration == u"typical"_s) {
            QCOMPARE(report.label(u"nsrzjzlmc"_s), u"身份证"_s);
            QVERIFY(text.contains(u"LSVAU033612345678"_s) && text.contains(u"E123456"_s));
        }
    }

    // Long values wrap and shrink, but no word on the page is set below
    // 6 pt: pdftotext's word boxes are about 1.44 times the size high.
    void nothingPrintsBelowSixPoints()
    {
        PrintDesk desk;
        QString error;
        QVERIFY2(desk.fillLongest(&error), qPrintable(error));
        QVERIFY(desk.printer.prepare());
        const QString pdf = desk.dir.filePath(u"front.pdf"_s);
        ReportPdfWriter writer;
        QVERIFY(writer.write(pdf, {&desk.printer.report()}));
        // pdftotext -bbox gives one word element per word, with its box in points.
        const QString boxes = pdfText(pdf, {u"-bbox"_s});
        static const QRegularExpression word(
            u"<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"_s);
        int words = 0;
        for (auto it = word.globalMatch(boxes); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const double height = m.captured(4).toDouble() - m.captured(2).toDouble();
            // The threshold is 6 × 1.44 = 8.64 points, less 0.05 for rounding.
            QVERIFY2(height >= 6 * 1.44 - 0.05, qPrintable(m.captured(5) + u" " + QString::number(height)));
            ++words;
        }
        // More than 100 words shows the pattern actually matched the output, so the loop's checks
        // ran.
        QVERIFY(words > 100);
    }

    void longValuesStayInTheirBoxes()
    {
        PrintDesk desk;
        QString error;
        QVERIFY2(desk.fillLongest(&error), qPrintable(error));
        QVERIFY(desk.printer.prepare());
        const rptReport& report = desk.printer.report();
        for (const ReportItem& item : report.page().items()) {
            if (item.kind != ReportItem::Kind::DataLabel || !item.printed)
                continue;
            const QString value = report.label(item.name);
            QVERIFY(!value.trimmed().isEmpty());
            RecordingPaintDevice device(report.page().width(), report.page().sectionHeight());
            QPainter painter(&device);
            // Each label is drawn alone, so every recorded text belongs to this item.
            ReportText::draw(painter, item, value, true);
            painter.end();
            QVERIFY(!device.recorded().texts.isEmpty());
            for (const RecordingPaintEngine::Text& t : device.recorded().texts) {
                // The ink box runs from the baseline up by kEmBoxAscent of the size and is one
                // size high; its bottom 0.12 of the size is left out, and the item's rect grows by
                // one twip on each side.
                const QRectF ink(t.baseline.x(), t.baseline.y() - ReportText::kEmBoxAscent * t.pixelSize,
                                 t.width, t.pixelSize);
                QVERIFY2(QRectF(item.rect)
                             .adjusted(-1, -1, 1, 1)
                             .contains(ink.adjusted(0, 0, 0, -t.pixelSize * 0.12)),
                         qPrintable(item.name + u": "_s + t.text + u" "_s + QString::number(ink.x()) +
                                    u","_s + QString::number(ink.y()) + u" "_s +
                                    QString::number(ink.width()) + u"x"_s + QString::number(ink.height())));
            }
        }
    }

    void bothPagesPrintAtTrueSizeOnA4()
    {
        const rptReport front(MockClock{});
        const DataReport1 back;
        for (const PrintableReport* report :
             {static_cast<const PrintableReport*>(&front), static_cast<const PrintableReport*>(&back)}) {
            const QPageLayout page = report->page().pageLayout();
            QCOMPARE(page.pageSize().id(), QPageSize::A4);
            // At 1200 dpi on A4, the scale is 1200 device pixels per 1440 twips, which is true
            // size.
            const QRect area = page.paintRectPixels(1200);
            QCOMPARE(report->scaleFor(area.size(), 1200), 1200 / 1440.0);
        }
        // Paper with less room: scaled down to fit, never cut off.
        QVERIFY(front.scaleFor(QSizeF(5000, 5000), 1200) < 1200 / 1440.0);
    }

    // The page numbers of the two sides at the same place of the paper.
    void pageNumbersAgreeOnBothSides()
    {
        const rptReport front(MockClock{});
        const DataReport1 back;
        auto pageNumber = [](const ReportPage& page, const QString& text) -> const ReportItem* {
            for (const ReportItem& item : page.items()) {
                if (item.kind == ReportItem::Kind::FixedText && item.text == text)
                    return &item;
            }
            return nullptr;
        };
        const ReportItem* one = pageNumber(front.page(), u"第 1 页"_s);
        const ReportItem* two = pageNumber(back.page(), u"第 2 页"_s);
        QVERIFY(one && two);
        // Same rect, same point size and same page layout put both numbers at one place on the
        // paper.
        QCOMPARE(two->rect, one->rect);
        QCOMPARE(two->pointSize, one->pointSize);
        QCOMPARE(back.page().pageLayout(), front.page().pageLayout());
    }

    void instructionSheetHoldsItsFifteenItemsAboveTheRubbingBox()
    {
        const QString text = InstructionLayout::instructionText();
        QVERIFY(text.endsWith(u"\r\n"_s));
        // The final CRLF is removed before splitting, so there is no empty sixteenth item.
        const QStringList items = text.chopped(2).split(u"\r\n"_s);
        QCOMPARE(items.size(), 15);
        for (int i = 0; i < items.size(); ++i)
            QVERIFY2(items[i].startsWith(QString::number(i + 1) + u"、"_s), qPrintable(items[i]));
        // Item 10 (index 9) holds the sub-items A to F.
        QVERIFY(items[9].contains(QRegularExpression(u"A、.*B、.*C、.*D、.*E、.*F、"_s)));
        for (int i : {10, 11, 12})
            QVERIFY(items[i].contains(QRegularExpression(u"（1）.*（2）"_s)));
        QVERIFY(items[11].contains(u"（3）"_s) && items[12].contains(u"（3）"_s));

        const DataReport1 sheet;
        const ReportItem* body = nullptr;
        // The rubbing box's top is the smallest top among the sheet's line items.
        int rubbingTop = INT_MAX;
        for (const ReportItem& item : sheet.page().items()) {
            if (item.kind == ReportItem::Kind::FixedText && item.text == text)
                body = &item;
            if (item.kind == ReportItem::Kind::Line)
                rubbingTop = std::min(rubbingTop, item.rect.top());
        }
        QVERIFY(body);
        // The body must fit at its own point size, start no higher than its rect and end above the
        // rubbing box.
        QVERIFY(ReportText::fits(*body, text, body->pointSize));
        const QList<ReportText::Line> lines = ReportText::lines(*body, text, body->pointSize);
        QVERIFY(lines.last().box.bottom() < rubbingTop);
        QVERIFY(lines.first().box.top() >= body->rect.top());
    }

    void blanksOfTheFormKeepTheirWidth()
    {
        // The declaration's signature prompt is pushed right along its line
        // by the blanks before it, as on the form.
        const ReportPage page = DeclarationLayout::page();
        const ReportItem* declaration = nullptr;
        for (const ReportItem& item : page.items()) {
            if (item.text == DeclarationLayout::declarationText())
                declaration = &item;
        }
        QVERIFY(declaration);
        const QList<ReportText::Line> lines =
            ReportText::lines(*declaration, declaration->text, declaration->pointSize);
        // The blanks before the prompt push it past the middle of its box, yet it stays within the
        // right edge, with half a twip of tolerance.
        QVERIFY(lines.last().text.endsWith(u"声明人签字："_s));
        QVERIFY(lines.last().box.right() > declaration->rect.center().x());
        QVERIFY(lines.last().box.right() <= declaration->rect.right() + 0.5);
        // One line of the agent's address: a space is half an ideograph wide.
        const QString address = DeclarationLayout::authorisationLine2();
        ReportItem probe;
        // The probe is 100000 twips wide, so the address stays on one line.
        probe.rect = QRect(0, 0, 100000, 300);
        const double width = ReportText::lines(probe, address, 10.5).first().box.width();
        // 13 ideographs at 210 twips and 24 spaces at 105: 2730 + 2520 = 5250 twips.
        QCOMPARE(width, 13 * 210.0 + 24 * 105.0);
    }
};

QTEST_MAIN(TestRptReport)
#include "tst_rptreport.moc"
