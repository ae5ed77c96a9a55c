// Time to encode and draw the symbol of the longest declaration the field
// limits allow, and to render the printed declaration to PDF.
//
//   bench_report [DIR]   also leaves front.pdf and back.pdf in DIR
#include "common/DeclarationFields.h"
#include "platform/Clock.h"
#include "platform/GbkCodec.h"
#include "print/BarcodeControl.h"
#include "print/CjkFonts.h"
#include "print/DataReport1.h"
#include "print/DeclarationLayout.h"
#include "print/Pdf417Painter.h"
#include "print/ReportPdfWriter.h"
#include "print/rptReport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A Clock pinned to one day, handed to rptReport so every run renders the report with the same
// date.
class FixedClock : public Clock
{
public:
    QDate today() const override { return QDate(2024, 3, 15); }
};

// Runs work until a second has passed; milliseconds per run.
double millisecondsPerRun(const std::function<void()>& work)
{
    // The untimed first call keeps one-time costs, such as first font and cache use, out of the
    // average.
    work(); // warm up
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    // The timer starts after the warm-up, so the loop runs at least once and runs is never zero in
    // the division; 250 runs in 1.002 s give about 4.008 ms.
    while (timer.nsecsElapsed() < 1'000'000'000LL) {
        work();
        ++runs;
    }
    return timer.nsecsElapsed() / 1e6 / runs;
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen rendering lets the benchmark run without a display; a platform the caller already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Missing fonts only produce a warning; the timings still run with whatever faces are present.
    if (!CjkFonts::install())
        std::fprintf(stderr, "missing fonts: %s\n", qPrintable(CjkFonts::missingFaces().join(u", "_s)));

    QFile file(QStringLiteral(VARDECK_BENCH_SAMPLE));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", VARDECK_BENCH_SAMPLE);
        return 1;
    }
    const QString barcodeText = GbkCodec::decode(file.readAll());
    // The sample is a barcode text: backspace, the 29 values, carriage return.
    const QStringList values = barcodeText.mid(1, barcodeText.size() - 2).split(QChar(u'\n'));
    if (values.size() != DeclarationFields::FieldCount) {
        std::fprintf(stderr, "the sample does not hold 29 values\n");
        return 1;
    }

    FixedClock clock;
    rptReport report(clock);
    const QStringList names = DeclarationFields::names();
    // names() and the sample are in the same field order, so label i receives value i.
    for (int i = 0; i < names.size(); ++i)
        report.SetReportLabel(names[i], values[i]);
    // Printed from the window, the document kind shows its name.
    report.SetReportLabel(
        u"nsrzjzlmc"_s,
        DeclarationFields::cardText(values[DeclarationFields::position(u"nsrzjzlmc"_s) - 1].toInt()));

    BarcodeControl control;
    control.setColumns(10);
    control.setNarrowBarWidth(0.04f);
    control.setData(barcodeText);
    // Each call renders a fresh picture from the control and copies its sizing; with the narrow
    // bar width of 0.04 set above, moduleWidthMm comes to 0.4.
    auto takePicture = [&] {
        BarcodePicture holder;
        holder.picture = control.GetImage();
        holder.symbol = control.lastSymbol();
        holder.moduleWidthMm = control.NarrowBarWidth() * 10.0;
        holder.rowRatio = control.XtoYRatio();
        return holder;
    };
    // The report is given a picture before symbolLayout() and printedSymbol() are read on the
    // following lines.
    report.RequestTablePicture(takePicture());
    const Pdf417Layout layout = report.symbolLayout();
    const Pdf417Symbol& printed = report.printedSymbol();
    std::printf("longest declaration: %d bytes; the control's symbol %d rows x %d columns\n",
                int(GbkCodec::byteCount(barcodeText)), report.requestTablePicture().symbol.rows(),
                report.requestTablePicture().symbol.columns());
    // The first codeword holds the data codeword count, so subtracting it from the total leaves
    // the error correction codewords.
    std::printf("printed: %d rows x %d columns, error correction level %d (%d data + %d correction "
                "codewords)\n",
                printed.rows(), printed.columns(), printed.errorCorrectionLevel(),
                printed.codewords().front(), int(printed.codewords().size()) - printed.codewords().front());
    // The layout works in twips, so each length is divided by twips per millimetre before
    // printing.
    std::printf("on paper: module %.3f mm wide, rows %.2f modules high, symbol %.1f x %.1f mm\n",
                layout.moduleWidth() / ReportPage::kTwipsPerMm, layout.rowRatio(),
                layout.symbolRect().width() / ReportPage::kTwipsPerMm,
                layout.symbolRect().height() / ReportPage::kTwipsPerMm);

    const double picture = millisecondsPerRun([&] { report.RequestTablePicture(takePicture()); });
    std::printf("symbol: GBK, encode, 96 dpi picture and modules:   %8.3f ms\n", picture);

    // The symbol's box alone, at 600 dpi, modules as rectangles.
    const double dotsPerTwip = 600.0 / 1440.0;
    const QRect boxRect = report.page().find(DeclarationLayout::requestTableName())->rect;
    // The box's size in twips times 600/1440 (1440 twips to the inch) gives its size in dots; a
    // box 9345 twips wide becomes about 3894 dots.
    QImage box(QSizeF(boxRect.size() * dotsPerTwip).toSize(), QImage::Format_RGB32);
    const double draw = millisecondsPerRun([&] {
        box.fill(Qt::white);
        QPainter painter(&box);
        // Scaling first means the translation is given in twips, placing the box's top-left corner
        // at the image origin.
        painter.scale(dotsPerTwip, dotsPerTwip);
        painter.translate(-boxRect.topLeft());
        Pdf417Painter::paint(painter, report.printedSymbol(), layout.symbolRect());
    });
    std::printf("symbol: draw into its box at 600 dpi:             %8.3f ms\n", draw);

    QTemporaryDir scratch;
    // Without a directory argument the PDFs go to a temporary folder that is deleted on exit.
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    QDir().mkpath(outDir);
    const QString front = QDir(outDir).filePath(u"front.pdf"_s);
    ReportPdfWriter writer;
    const double pdf = millisecondsPerRun([&] {
        // A failed write is reported on every run but does not stop the timing.
        if (!writer.write(front, {&report}))
            std::fprintf(stderr, "%s\n", qPrintable(writer.errorString()));
    });
    std::printf("front page: render to PDF (fonts, form, symbol):   %8.3f ms\n", pdf);

    // The back page is rendered as constructed, with no labels set on it.
    DataReport1 back;
    const QString backFile = QDir(outDir).filePath(u"back.pdf"_s);
    const double backPdf = millisecondsPerRun([&] { writer.write(backFile, {&back}); });
    std::printf("back page: render to PDF:                          %8.3f ms\n", backPdf);
    return 0;
}
