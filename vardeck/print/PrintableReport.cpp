#include "print/PrintableReport.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

double PrintableReport::scaleFor(const QSizeF& paintArea, double dotsPerInch) const
{
    const double trueSize = dotsPerInch / ReportPage::kTwipsPerInch;
    const ReportPage& p = page();
    if (p.width() <= 0 || p.contentBottom() <= 0)
        return trueSize;
    return std::min({trueSize, paintArea.width() / p.width(), paintArea.height() / p.contentBottom()});
}

void PrintableReport::render(QPainter& painter) const
{
    QPaintDevice* device = painter.device();
    if (!device)
        return;
    const double scale = scaleFor(QSizeF(device->width(), device->height()), device->logicalDpiX());
    painter.save();
    painter.scale(scale, scale);
    paint(painter);
    painter.restore();
}

bool PrintableReport::preparePage(QPagedPaintDevice& device) const
{
    return device.setPageLayout(page().pageLayout());
}
