#pragma once

#include <QRectF>

class Pdf417Symbol;

// Where a symbol goes in a printed box, and at which module size. The box's
// units are the caller's (twips, points, device pixels); unitsPerMm ties
// them to paper. The symbol keeps the row height ratio asked for unless the
// box is so low that the modules would get narrower than
// kComfortableModuleWidthMm; then the ratio gives way, down to
// kMinimumRowRatio, because the height of each row is set by the box
// anyway and only the bars get wider.
class Pdf417Layout
{
public:
    static constexpr double kQuietZoneModules = 2.0;
    // 10 mil: six dots of a 600 dpi printer, well within what PDF417
    // scanners resolve.
    static constexpr double kComfortableModuleWidthMm = 0.254;
    static constexpr double kMinimumRowRatio = 2.0;

    // The largest symbol, quiet zone included, that fits box, centred in it,
    // with modules no wider than maxModuleWidthMm.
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
