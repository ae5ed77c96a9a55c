#pragma once

#include <QImage>
#include <QRectF>

class Pdf417Symbol;
class QPainter;

// Draws a symbol's modules: into a bitmap at whole pixels per module, or as
// filled rectangles into any painter (a PDF page, a printer, a preview).
class Pdf417Painter
{
public:
    // Black modules on white, with quietModules light modules (of the
    // module width) on every side. A null symbol gives a null image.
    static QImage toImage(const Pdf417Symbol& symbol, int modulePixels, int rowPixels, int quietModules = 2);
    // Draws the symbol's dark modules into an image that is already filled
    // with the background, the symbol's top-left module at (left, top).
    static void drawInto(QImage& image, const Pdf417Symbol& symbol, int left, int top, int modulePixels,
                         int rowPixels);
    // Fills the symbol's dark modules in black, stretched to cover target
    // exactly; the light modules are left unpainted. Each run of dark
    // modules in a row becomes one rectangle of a single filled path.
    static void paint(QPainter& painter, const Pdf417Symbol& symbol, const QRectF& target);
};
