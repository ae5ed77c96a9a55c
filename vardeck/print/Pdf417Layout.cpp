#include "Pdf417Layout.h"

#include "Pdf417Symbol.h"

#include <algorithm>

Pdf417Layout Pdf417Layout::fit(const Pdf417Symbol& symbol, const QRectF& box, double unitsPerMm,
                               double maxModuleWidthMm, double rowRatio)
{
    Pdf417Layout layout;
    if (symbol.isNull() || box.isEmpty() || unitsPerMm <= 0 || maxModuleWidthMm <= 0 || rowRatio <= 0)
        return layout;
    const double quiet = 2 * kQuietZoneModules;
    const double byWidth =
        std::min(maxModuleWidthMm * unitsPerMm, box.width() / (symbol.moduleWidth() + quiet));
    auto byHeight = [&](double ratio) { return box.height() / (symbol.rows() * ratio + quiet); };

    double ratio = rowRatio;
    double width = std::min(byWidth, byHeight(ratio));
    const double comfortable = kComfortableModuleWidthMm * unitsPerMm;
    if (width < comfortable && byHeight(ratio) < byWidth) {
        // Rows as high as the box allows, bars as wide as comfortable.
        const double wanted = (box.height() / comfortable - quiet) / symbol.rows();
        ratio = std::clamp(wanted, std::min(kMinimumRowRatio, rowRatio), rowRatio);
        width = std::min(byWidth, byHeight(ratio));
    }
    layout.m_moduleWidth = width;
    layout.m_rowHeight = width * ratio;
    const QSizeF size(symbol.moduleWidth() * width, symbol.rows() * layout.m_rowHeight);
    layout.m_symbolRect = QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    return layout;
}
