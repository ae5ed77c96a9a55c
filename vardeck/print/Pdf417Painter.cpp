#include "print/Pdf417Painter.h"

#include "print/Pdf417Symbol.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstring>

QImage Pdf417Painter::toImage(const Pdf417Symbol& symbol, int modulePixels, int rowPixels, int quietModules)
{
    if (symbol.isNull() || modulePixels < 1 || rowPixels < 1 || quietModules < 0)
        return QImage();
    const int quiet = quietModules * modulePixels;
    QImage image(symbol.moduleWidth() * modulePixels + 2 * quiet, symbol.rows() * rowPixels + 2 * quiet,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    drawInto(image, symbol, quiet, quiet, modulePixels, rowPixels);
    return image;
}

void Pdf417Painter::drawInto(QImage& image, const Pdf417Symbol& symbol, int left, int top, int modulePixels,
                             int rowPixels)
{
    Q_ASSERT(image.depth() == 32);
    const int width = symbol.moduleWidth();
    const QRgb black = qRgb(0, 0, 0);
    for (int row = 0; row < symbol.rows(); ++row) {
        const int y0 = top + row * rowPixels;
        if (y0 >= image.height())
            break;
        if (y0 + rowPixels <= 0)
            continue;
        // Draw one pixel line of the row, then copy it to the row's other lines.
        const int first = std::max(y0, 0);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(first));
        for (int x = 0; x < width; ++x) {
            if (!symbol.module(row, x))
                continue;
            const int px0 = std::max(left + x * modulePixels, 0);
            const int px1 = std::min(left + (x + 1) * modulePixels, image.width());
            for (int px = px0; px < px1; ++px)
                line[px] = black;
        }
        const int spanLeft = std::max(left, 0);
        const int spanRight = std::min(left + width * modulePixels, image.width());
        if (spanRight <= spanLeft)
            continue;
        const int last = std::min(y0 + rowPixels, image.height());
        for (int y = first + 1; y < last; ++y)
            std::memcpy(reinterpret_cast<QRgb*>(image.scanLine(y)) + spanLeft, line + spanLeft,
                        sizeof(QRgb) * std::size_t(spanRight - spanLeft));
    }
}

void Pdf417Painter::paint(QPainter& painter, const Pdf417Symbol& symbol, const QRectF& target)
{
    if (symbol.isNull() || target.isEmpty())
        return;
    const double moduleWidth = target.width() / symbol.moduleWidth();
    const double rowHeight = target.height() / symbol.rows();
    // One path for the whole symbol. Filled rectangle by rectangle, a PDF
    // renderer snaps each one's edges to its pixels on its own, so bars of one
    // width come out a pixel wider or narrower by where they fall, and
    // anti-aliased seams show between rows; a single fill keeps the geometry.
    // Into a bitmap without anti-aliasing each edge is rounded where it
    // falls anyway, and rectangles fill much faster than a path.
    const QPaintEngine* engine = painter.paintEngine();
    const bool bitmap =
        engine && engine->type() == QPaintEngine::Raster && !painter.testRenderHint(QPainter::Antialiasing);
    QList<QRectF> rects;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int row = 0; row < symbol.rows(); ++row) {
        const double y = target.top() + row * rowHeight;
        int x = 0;
        while (x < symbol.moduleWidth()) {
            if (!symbol.module(row, x)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < symbol.moduleWidth() && symbol.module(row, x))
                ++x;
            const QRectF bar(target.left() + start * moduleWidth, y, (x - start) * moduleWidth, rowHeight);
            if (bitmap)
                rects.append(bar);
            else
                path.addRect(bar);
        }
    }
    if (!bitmap) {
        painter.fillPath(path, Qt::black);
        return;
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRects(rects.constData(), int(rects.size()));
    painter.restore();
}
