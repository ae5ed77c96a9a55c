#pragma once

#include <QPointF>
#include <QRectF>

class Pdf417Symbol;

// Where a symbol goes in a printed box, and at which module size. The box's
// units are the caller's (twips, points, device pixels); unitsPerMm ties
// them to paper. The symbol keeps the row height ratio asked for unless the
// box is too low for it; then the rows flatten, down to kMinimumRowRatio,
// and only then the modules get narrower: a wide module survives a coarse
// scanner and ink spread, while a reader finds a row by its row indicators
// however low it is.
class Pdf417Layout
{
public:
    static constexpr double kQuietZoneModules = 2.0;
    static constexpr double kMinimumRowRatio = 1.5;

    // Device dots every module edge should fall on. Lengths are whole steps
    // and the symbol's corner sits on a grid point, so that a printer or a
    // scanner at a multiple of the grid's resolution draws every module
    // with the same number of dots instead of rounding each edge its own way.
    struct Grid
    {
        double step = 0; // in the box's units; 0: no grid
        QPointF origin;  // a grid point, in the box's units
    };

    // The largest symbol, quiet zone included, that fits box, centred in it
    // (as near as the grid allows), with modules no wider than maxModuleWidthMm.
    static Pdf417Layout fit(const Pdf417Symbol& symbol, const QRectF& box, double unitsPerMm,
                            double maxModuleWidthMm, double rowRatio, const Grid& grid);
    // Without a grid: any length.
    static Pdf417Layout fit(const Pdf417Symbol& symbol, const QRectF& box, double unitsPerMm,
                            double maxModuleWidthMm, double rowRatio);

    bool isNull() const { return m_moduleWidth <= 0; }
    // In the box's units.
    double moduleWidth() const { return m_moduleWidth; }
    double rowHeight() const { return m_rowHeight; }
    double rowRatio() const { return m_moduleWidth > 0 ? m_rowHeight / m_moduleWidth : 0; }
    // The symbol without its quiet zone, for Pdf417Painter::paint.
    QRectF symbolRect() const { return m_symbolRect; }

private:
    double m_moduleWidth = 0;
    double m_rowHeight = 0;
    QRectF m_symbolRect;
};
