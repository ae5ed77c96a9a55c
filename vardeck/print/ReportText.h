#pragma once

#include "print/ReportItem.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

// Draws the text of a report item the way the form's labels show it in
// 宋体: from the top of the box, each line one em box high, a space half an
// em wide, lines filled as on a typewriter. The Song face that stands in for
// 宋体 has narrow proportional spaces and taller line metrics, and a text
// layout engine lets spaces hang at line ends; either would shrink or drop
// the blanks the form leaves for signatures and names.
class ReportText
{
public:
    // Font sizes are pixel sizes in twips, the painter's unit.
    static QFont font(const ReportItem& item, double pointSize);

    // Whether text fits the item's box at pointSize: no line wider than the
    // box, and no more lines than its height holds.
    static bool fits(const ReportItem& item, const QString& text, double pointSize);
    struct Fit
    {
        double pointSize;
        bool wrap; // the text takes more lines than the item's one
    };
    // The item's own size, or the largest size down to kMinimumPointSize
    // (in quarter points) at which text fits, on one line or, where that is
    // too long, on as many lines as the box holds; at kMinimumPointSize and
    // wrapped when nothing fits (the text then runs past its box rather
    // than get unreadably small or lose its end).
    static Fit fitting(const ReportItem& item, const QString& text);

    struct Line
    {
        QString text;
        QRectF box; // the line's em box, in twips
    };
    // The lines text takes in the item's box at pointSize, placed by the
    // item's alignment.
    static QList<Line> lines(const ReportItem& item, const QString& text, double pointSize);

    // Draws text in the item's box. shrinkToFit: a data label whose value is
    // longer than its box wraps and gets a smaller font instead of running
    // into the next cell, down to kMinimumPointSize.
    static void draw(QPainter& painter, const ReportItem& item, const QString& text, bool shrinkToFit);

    // Smaller print is not read reliably on a form.
    static constexpr double kMinimumPointSize = 6.0;
    // Where the em box's top lies above the baseline, in ems.
    static constexpr double kEmBoxAscent = 0.88;
};
