#pragma once

#include "ReportItem.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Draws the text of a report item the way the form's labels show it in
// 宋体: from the top of the box, each line one em box high, a space half an
// em wide. The Song face that stands in for 宋体 has narrow proportional
// spaces and taller line metrics; without this the spaced-out texts of the
// form (the blanks left for signatures and names) would shrink and the
// wrapped texts would run out of their boxes.
class ReportText
{
public:
    // Font sizes are pixel sizes in twips, the painter's unit.
    static QFont font(const ReportItem& item, double pointSize);

    // Whether text fits the item's box at pointSize: no line wider than the
    // box, and no more lines than its height holds.
    static bool fits(const ReportItem& item, const QString& text, double pointSize);
    // The item's own size, or the largest size down to kMinimumPointSize
    // (in quarter points) at which text fits; kMinimumPointSize when none does.
    static double fittingPointSize(const ReportItem& item, const QString& text);

    // Draws text in the item's box. shrinkToFit: a data label whose value is
    // longer than its box gets a smaller font instead of running into the
    // next cell; what still does not fit is clipped to the box.
    static void draw(QPainter& painter, const ReportItem& item, const QString& text, bool shrinkToFit);

    static constexpr double kMinimumPointSize = 4.0;
    // Where the em box's top lies above the baseline, in ems.
    static constexpr double kEmBoxAscent = 0.88;
};
