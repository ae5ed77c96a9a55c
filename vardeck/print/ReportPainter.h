#pragma once

#include "print/ReportPage.h"

#include <QHash>
#include <QString>

#include <functional>

class QPainter;

// Draws a report page's items in twips: ruling, fixed texts, the printed
// data labels with their current texts, and pictures through the caller.
class ReportPainter
{
public:
    // One pixel of the form's screen design (1/96 inch): the width of its lines.
    static constexpr double kLineWidthTwips = 15.0;

    using PictureFunction = std::function<void(QPainter&, const ReportItem&)>;

    static void paintItems(QPainter& painter, const ReportPage& page, const QHash<QString, QString>& labels,
                           const PictureFunction& paintPicture = {});
};
