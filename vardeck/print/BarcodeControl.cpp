#include "print/BarcodeControl.h"

#include "platform/GbkCodec.h"
#include "print/Pdf417Encoder.h"
#include "print/Pdf417Painter.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Whole pixels of a length; the tiny allowance keeps a value that is exact
// on paper (1.0) from being cut to 0 by single-precision rounding.
int wholePixels(double pixels)
{
    return std::isfinite(pixels) && pixels > 0 ? int(pixels + 1e-6) : 0;
}

} // namespace

void BarcodeControl::setColumns(int columns)
{
    m_columns = columns >= 1 && columns <= Pdf417Symbol::kMaxColumns ? columns : 3;
}

Pdf417Symbol BarcodeControl::symbol()
{
    m_unencodable.clear();
    const QByteArray bytes = GbkCodec::encode(m_data, &m_unencodable);
    Pdf417Encoder encoder;
    encoder.setColumns(m_columns);
    encoder.setMinimumRows(m_rows);
    encoder.setErrorCorrectionLevel(m_errorCorrectionLevel);
    encoder.setRaiseToRecommendedLevel(true);
    Pdf417Encoder::Error error = Pdf417Encoder::Error::None;
    Pdf417Symbol result = encoder.encode(bytes, &error);
    m_errorString = Pdf417Encoder::errorString(error);
    if (!result.isNull())
        m_columns = result.columns();
    m_lastSymbol = result;
    return result;
}

QImage BarcodeControl::GetImage()
{
    const Pdf417Symbol sym = symbol();
    if (sym.isNull())
        return QImage();
    if (m_screenDpi <= 0) {
        m_errorString = u"The screen resolution must be positive."_s;
        return QImage();
    }

    const double dpi = m_screenDpi;
    const double exactModule = double(m_narrowBarWidth) * dpi / 2.54;
    const int modulePixels = std::max(1, wholePixels(exactModule));
    const int rowPixels = std::max(1, wholePixels(double(m_xToYRatio) * exactModule));
    const int symbolWidth = sym.moduleWidth() * modulePixels;
    const int symbolHeight = sym.rows() * rowPixels;

    int width = qRound(kAreaWidthTwips * dpi / 1440.0);
    int height = qRound(kAreaHeightTwips * dpi / 1440.0);
    if (symbolWidth > width || symbolHeight > height) {
        const int quiet = 2 * 2 * modulePixels;
        width = std::max(width, symbolWidth + quiet);
        height = std::max(height, symbolHeight + quiet);
    }

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    Pdf417Painter::drawInto(image, sym, std::max(0, (width - symbolWidth) / 2),
                            std::max(0, (height - symbolHeight) / 2), modulePixels, rowPixels);
    return image;
}

QString BarcodeControl::barcodeText(const QString& payload)
{
    return QChar(u'\b') + payload + QChar(u'\r');
}
