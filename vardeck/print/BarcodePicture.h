#pragma once

#include "print/Pdf417Symbol.h"

#include <QImage>

// The picture holder between the barcode control and the report. Besides
// the control's bitmap it keeps the symbol the bitmap shows, so that the
// report can print the modules as filled rectangles: sharp at the printer's
// resolution and never recompressed.
struct BarcodePicture
{
    QImage picture;
    Pdf417Symbol symbol;
    // The control's module width and row height ratio: the report prints
    // modules no wider than this and rows this high when the box allows.
    double moduleWidthMm = 0.4;
    double rowRatio = 3.0;

    bool isNull() const { return picture.isNull() && symbol.isNull(); }
};
