// Time to encode and draw the symbol of the longest declaration the field
// limits allow (929 bytes of GBK, 85 rows of 10 columns at the recommended
// error correction level 5).
#include "platform/GbkCodec.h"
#include "print/BarcodeControl.h"
#include "print/Pdf417Encoder.h"
#include "print/Pdf417Layout.h"
#include "print/Pdf417Painter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>

#include <cstdio>
#include <functional>

namespace {

// Runs work until half a second has passed; microseconds per run.
double microsecondsPerRun(const std::function<void()>& work)
{
    work(); // warm up
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    while (timer.nsecsElapsed() < 500'000'000LL) {
        work();
        ++runs;
    }
    return timer.nsecsElapsed() / 1000.0 / runs;
}

} // namespace

int main()
{
    QFile file(QStringLiteral(VARDECK_BENCH_SAMPLE));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", VARDECK_BENCH_SAMPLE);
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const QString text = GbkCodec::decode(bytes);

    Pdf417Encoder encoder;
    encoder.setRaiseToRecommendedLevel(true);
    const Pdf417Symbol symbol = encoder.encode(bytes);
    std::printf("longest declaration: %d bytes, %d rows x %d columns, error correction level %d\n",
                int(bytes.size()), symbol.rows(), symbol.columns(), symbol.errorCorrectionLevel());

    const double encode = microsecondsPerRun([&] { encoder.encode(bytes); });
    std::printf("encode, bytes to modules:                   %8.1f us per symbol\n", encode);

    BarcodeControl control;
    control.setColumns(10);
    control.setNarrowBarWidth(0.04f);
    control.setData(text);
    const double picture = microsecondsPerRun([&] { control.GetImage(); });
    std::printf("GetImage, GBK + encode + 96 dpi picture:    %8.1f us per symbol\n", picture);

    // A box as wide as the report's (9345 x 2643 twips) at 600 dpi, modules as one path.
    const double dotsPerMm = 600 / 25.4;
    const QRectF box(0, 0, 9345 * 25.4 / 1440 * dotsPerMm, 2643 * 25.4 / 1440 * dotsPerMm);
    QImage page(box.size().toSize(), QImage::Format_RGB32);
    const double report = microsecondsPerRun([&] {
        const Pdf417Symbol s = encoder.encode(bytes);
        const Pdf417Layout layout = Pdf417Layout::fit(s, box, dotsPerMm, 0.4, 3.0);
        page.fill(Qt::white);
        QPainter painter(&page);
        Pdf417Painter::paint(painter, s, layout.symbolRect());
    });
    std::printf("encode + paint the report box at 600 dpi:   %8.1f us per symbol\n", report);
    return 0;
}
