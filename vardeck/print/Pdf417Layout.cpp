#include "Pdf417Layout.h"

#include "Pdf417Symbol.h"

#include <algorithm>
#include <cmath>

namespace {

// Whole grid steps, never fewer than one; the allowance keeps a length that
// is a whole number of steps on paper from losing one to rounding.
double wholeSteps(double length, double step)
{
    return step > 0 ? std::max(1.0, std::floor(length / step + 1e-9)) * step : length;
}

double toGrid(double coordinate, double origin, double step)
{
    return step > 0 ? origin + std::round((coordinate - origin) / step) * step : coordinate;
}

} // namespace

Pdf417Layout Pdf417Layout::fit(const Pdf417Symbol& symbol, const QRectF& box, double unitsPerMm,
                               double maxModuleWidthMm, double rowRatio)
{
    return fit(symbol, box, unitsPerMm, maxModuleWidthMm, rowRatio, Grid());
}

Pdf417Layout Pdf417Layout::fit(const Pdf417Symbol& symbol, const QRectF& box, double unitsPerMm,
                               double maxModuleWidthMm, double rowRatio, const Grid& grid)
{
    Pdf417Layout layout;
    if (symbol.isNull() || box.isEmpty() || unitsPerMm <= 0 || maxModuleWidthMm <= 0 || rowRatio <= 0 ||
        grid.step < 0)
        return layout;
    const double quiet = 2 * kQuietZoneModules;
    const int rows = symbol.rows();
    const double minimumRatio = std::min(kMinimumRowRatio, rowRatio);
    double width = std::min({maxModuleWidthMm * unitsPerMm, box.width() / (symbol.moduleWidth() + quiet),
                             box.height() / (rows * minimumRatio + quiet)});
    width = wholeSteps(width, grid.step);
    const double height =
        wholeSteps(std::min(rowRatio * width, (box.height() - quiet * width) / rows), grid.step);

    layout.m_moduleWidth = width;
    layout.m_rowHeight = height;
    const QSizeF size(symbol.moduleWidth() * width, rows * height);
    const QPointF centred = box.center() - QPointF(size.width() / 2, size.height() / 2);
    layout.m_symbolRect = QRectF(QPointF(toGrid(centred.x(), grid.origin.x(), grid.step),
                                         toGrid(centred.y(), grid.origin.y(), grid.step)),
                                 size);
    return layout;
}
