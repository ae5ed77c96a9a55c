#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

class Pdf417Symbol;

// Where a symbol goes in a printed box, and at which module size. The box's
// units are the caller's (twips, points, device pixels); unitsPerMm ties
// them to paper. Rows keep the row height ratio asked for: a low row is
// what a tilted scan line crosses before it reaches the row's end, so when
// the box is too small the modules get narrower instead, or (widenedToFit)
// the symbol gets more columns.
class Pdf417Layout
{
public:
    static constexpr double kQuietZoneModules = 2.0;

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
    // In a box parts of which hold other things (keepClear): centred in the
    // box when the symbol and its quiet zone stay clear of them there, else
    // centred in the free part of the box that takes the widest modules.
    static Pdf417Layout fit(const Pdf417Symbol& symbol, const QRectF& box, const QList<QRectF>& keepClear,
                            double unitsPerMm, double maxModuleWidthMm, double rowRatio, const Grid& grid);

    // The symbol to print in that box: symbol itself when it fits with
    // modules of maxModuleWidthMm (as whole grid steps) and rows of
    // rowRatio; else the same data in as few more columns as make it fit,
    // with one error correction level more than symbol's when that fits
    // too; else the shape that takes the widest modules. Readers take any
    // column count: the data is the same.
    static Pdf417Symbol widenedToFit(const Pdf417Symbol& symbol, const QRectF& box,
                                     const QList<QRectF>& keepClear, double unitsPerMm,
                                     double maxModuleWidthMm, double rowRatio, const Grid& grid);

    // The largest rectangles of box that overlap none of taken.
    static QList<QRectF> freeAreas(const QRectF& box, const QList<QRectF>& taken);

    bool isNull() const { return m_moduleWidth <= 0; }
    // In the box's units.
    double moduleWidth() const { return m_moduleWidth; }
    double rowHeight() const { return m_rowHeight; }
    double rowRatio() const { return m_moduleWidth > 0 ? m_rowHeight / m_moduleWidth : 0; }
    // The symbol without its quiet zone, for Pdf417Painter::paint.
    QRectF symbolRect() const { return m_symbolRect; }
    // The symbol with its quiet zone: what nothing else may cover.
    QRectF quietZoneRect() const;

private:
    double m_moduleWidth = 0;
    double m_rowHeight = 0;
    QRectF m_symbolRect;
};
