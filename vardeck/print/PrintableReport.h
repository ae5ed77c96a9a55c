#pragma once

#include "print/ReportPage.h"

class QPagedPaintDevice;
class QPainter;

// A one-page report that a preview, a printer or a PDF file shows.
class PrintableReport
{
public:
    virtual ~PrintableReport() = default;

    virtual const ReportPage& page() const = 0;
    QString caption() const { return page().caption(); }
    // Which side of the sheet this is, as a file name of it begins.
    virtual QString sideName() const { return caption(); }

    // Draws the page in twips from the section's top-left corner; the
    // painter's transform maps twips to the device.
    virtual void paint(QPainter& painter) const = 0;

    // Draws the page onto the painter's device (a printer, a PDF writer, a
    // preview page), whose origin is the top-left of the area inside the
    // margins: at true size when it fits there, else scaled down to fit.
    void render(QPainter& painter) const;
    // Device units per twip for a paint area of that size at that resolution.
    double scaleFor(const QSizeF& paintArea, double dotsPerInch) const;
    // Sets the device's paper (A4) and margins; false when it refuses them.
    bool preparePage(QPagedPaintDevice& device) const;
};
