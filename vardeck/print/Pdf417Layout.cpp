#include "print/Pdf417Layout.h"

#include "print/Pdf417Encoder.h"
#include "print/Pdf417ErrorCorrection.h"
#include "print/Pdf417Symbol.h"

#include <algorithm>
#include <cmath>

namespace {

// Allowance for lengths that are whole steps on paper but not quite in
// floating point.
constexpr double kEpsilon = 1e-9;

// Whole grid steps, never fewer than one.
double wholeSteps(double length, double step)
{
    return step > 0 ? std::max(1.0, std::floor(length / step + 1e-6)) * step : length;
}

double toGrid(double coordinate, double origin, double step)
{
    return step > 0 ? origin + std::round((coordinate - origin) / step) * step : coordinate;
}

// The grid point nearest to the centred position that keeps [at, at + size]
// inside [low, high] when one does.
double placeOnGrid(double centred, double size, double low, double high, double origin, double step)
{
    double at = toGrid(centred, origin, step);
    if (step <= 0)
        return at;
    if (at < low - kEpsilon)
        at = origin + std::ceil((low - origin) / step - 1e-6) * step;
    else if (at + size > high + kEpsilon)
        at = origin + std::floor((high - size - origin) / step + 1e-6) * step;
    return at;
}

bool overlaps(const QRectF& a, const QRectF& b)
{
    // Strict: touching edges do not overlap; a line (no width) still can.
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

double moduleWidthIn(const Pdf417Symbol& symbol, const QSizeF& area, double maxModuleWidth, double rowRatio,
                     double step)
{
    const double quiet = 2 * Pdf417Layout::kQuietZoneModules;
    const double width = std::min({maxModuleWidth, area.width() / (symbol.moduleWidth() + quiet),
                                   area.height() / (symbol.rows() * rowRatio + quiet)});
    return wholeSteps(width, step);
}

void centredIn(const Pdf417Symbol& symbol, const QRectF& area, double maxModuleWidth, double rowRatio,
               const Pdf417Layout::Grid& grid, double* moduleWidth, double* rowHeight, QRectF* rect)
{
    *moduleWidth = moduleWidthIn(symbol, area.size(), maxModuleWidth, rowRatio, grid.step);
    *rowHeight = wholeSteps(rowRatio * *moduleWidth, grid.step);
    const QSizeF size(symbol.moduleWidth() * *moduleWidth, symbol.rows() * *rowHeight);
    const double quiet = Pdf417Layout::kQuietZoneModules * *moduleWidth;
    const QPointF centred = area.center() - QPointF(size.width() / 2, size.height() / 2);
    *rect = QRectF(QPointF(placeOnGrid(centred.x(), size.width(), area.left() + quiet, area.right() - quiet,
                                       grid.origin.x(), grid.step),
                           placeOnGrid(centred.y(), size.height(), area.top() + quiet, area.bottom() - quiet,
                                       grid.origin.y(), grid.step)),
                   size);
}

} // namespace

QRectF Pdf417Layout::quietZoneRect() const
{
    const double quiet = kQuietZoneModules * m_moduleWidth;
    return m_symbolRect.adjusted(-quiet, -quiet, quiet, quiet);
}

Pdf417Layout Pdf417Layout::fit(const Pdf417Symbol& symbol, const QRectF& box, double unitsPerMm,
                               double maxModuleWidthMm, double rowRatio)
{
    return fit(symbol, box, unitsPerMm, maxModuleWidthMm, rowRatio, Grid());
}

Pdf417Layout Pdf417Layout::fit(const Pdf417Symbol& symbol, const QRectF& box, double unitsPerMm,
                               double maxModuleWidthMm, double rowRatio, const Grid& grid)
{
    return fit(symbol, box, {}, unitsPerMm, maxModuleWidthMm, rowRatio, grid);
}

Pdf417Layout Pdf417Layout::fit(const Pdf417Symbol& symbol, const QRectF& box, const QList<QRectF>& keepClear,
                               double unitsPerMm, double maxModuleWidthMm, double rowRatio, const Grid& grid)
{
    Pdf417Layout layout;
    if (symbol.isNull() || box.isEmpty() || unitsPerMm <= 0 || maxModuleWidthMm <= 0 || rowRatio <= 0 ||
        grid.step < 0)
        return layout;
    const double maxModuleWidth = maxModuleWidthMm * unitsPerMm;
    auto place = [&](const QRectF& area) {
        Pdf417Layout l;
        centredIn(symbol, area, maxModuleWidth, rowRatio, grid, &l.m_moduleWidth, &l.m_rowHeight,
                  &l.m_symbolRect);
        return l;
    };
    auto clear = [&keepClear](const Pdf417Layout& l) {
        const QRectF taken = l.quietZoneRect();
        return std::none_of(keepClear.begin(), keepClear.end(),
                            [&taken](const QRectF& r) { return overlaps(taken, r); });
    };

    layout = place(box);
    if (clear(layout))
        return layout;
    // The free part with the widest modules; of equal ones the first.
    Pdf417Layout best;
    for (const QRectF& area : freeAreas(box, keepClear)) {
        const Pdf417Layout candidate = place(area);
        if (clear(candidate) && candidate.m_moduleWidth > best.m_moduleWidth + kEpsilon)
            best = candidate;
    }
    // Nothing clears: the symbol is printed all the same, centred.
    return best.isNull() ? layout : best;
}

Pdf417Symbol Pdf417Layout::widenedToFit(const Pdf417Symbol& symbol, const QRectF& box,
                                        const QList<QRectF>& keepClear, double unitsPerMm,
                                        double maxModuleWidthMm, double rowRatio, const Grid& grid)
{
    auto widthOf = [&](const Pdf417Symbol& s) {
        return fit(s, box, keepClear, unitsPerMm, maxModuleWidthMm, rowRatio, grid).moduleWidth();
    };
    const double wanted = wholeSteps(maxModuleWidthMm * unitsPerMm, grid.step);
    if (symbol.isNull() || widthOf(symbol) >= wanted - kEpsilon)
        return symbol;

    const QList<int> data = Pdf417Encoder::dataCodewords(symbol);
    auto shaped = [&data](int columns, int level) {
        Pdf417Encoder encoder;
        encoder.setColumns(columns);
        encoder.setMinimumRows(Pdf417Symbol::kMinRows);
        encoder.setErrorCorrectionLevel(level);
        return encoder.encodeCodewords(data);
    };
    const int level = symbol.errorCorrectionLevel();
    for (int stronger = std::min(level + 1, Pdf417ErrorCorrection::kMaxLevel); stronger >= level;
         --stronger) {
        for (int columns = symbol.columns() + 1; columns <= Pdf417Symbol::kMaxColumns; ++columns) {
            const Pdf417Symbol candidate = shaped(columns, stronger);
            if (!candidate.isNull() && widthOf(candidate) >= wanted - kEpsilon)
                return candidate;
        }
        if (stronger == level)
            break;
    }
    // No shape takes the modules asked for: the one with the widest.
    Pdf417Symbol best = symbol;
    double bestWidth = widthOf(symbol);
    for (int columns = symbol.columns() + 1; columns <= Pdf417Symbol::kMaxColumns; ++columns) {
        const Pdf417Symbol candidate = shaped(columns, level);
        if (candidate.isNull())
            continue;
        const double width = widthOf(candidate);
        if (width > bestWidth + kEpsilon) {
            best = candidate;
            bestWidth = width;
        }
    }
    return best;
}

QList<QRectF> Pdf417Layout::freeAreas(const QRectF& box, const QList<QRectF>& taken)
{
    QList<QRectF> areas = {box};
    for (const QRectF& t : taken) {
        QList<QRectF> next;
        for (const QRectF& a : std::as_const(areas)) {
            if (!overlaps(a, t)) {
                next.append(a);
                continue;
            }
            const QRectF parts[] = {QRectF(QPointF(a.left(), a.top()), QPointF(t.left(), a.bottom())),
                                    QRectF(QPointF(t.right(), a.top()), QPointF(a.right(), a.bottom())),
                                    QRectF(QPointF(a.left(), a.top()), QPointF(a.right(), t.top())),
                                    QRectF(QPointF(a.left(), t.bottom()), QPointF(a.right(), a.bottom()))};
            for (const QRectF& p : parts) {
                if (p.width() > kEpsilon && p.height() > kEpsilon)
                    next.append(p);
            }
        }
        // Keep only the largest: a part inside another adds nothing.
        areas.clear();
        for (qsizetype i = 0; i < next.size(); ++i) {
            bool inside = false;
            for (qsizetype j = 0; j < next.size() && !inside; ++j)
                inside = j != i && next[j].contains(next[i]) && (next[i] != next[j] || j < i);
            if (!inside)
                areas.append(next[i]);
        }
    }
    return areas;
}
