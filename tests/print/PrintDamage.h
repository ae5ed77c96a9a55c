#pragma once

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cmath>

// What paper, toner and a scanner do to a printed symbol, done in memory to
// a rasterised page: a 1-bit threshold at 55 %, a light Gaussian blur
// (sigma 0.8 pixel), a 1 degree rotation, and speckle (a share of the
// pixels turned black or white at random).
namespace PrintDamage {

inline QStringList kinds()
{
    return {QStringLiteral("none"), QStringLiteral("threshold"), QStringLiteral("blur"),
            QStringLiteral("rotation"), QStringLiteral("speckle")};
}

inline QImage threshold(QImage gray)
{
    for (int y = 0; y < gray.height(); ++y) {
        uchar* line = gray.scanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            line[x] = line[x] < 140 ? 0 : 255;
    }
    return gray;
}

inline QImage blur(const QImage& gray)
{
    // Separable Gaussian, sigma 0.8, five taps.
    double w[3];
    for (int i = 0; i < 3; ++i)
        w[i] = std::exp(-(i * i) / (2 * 0.8 * 0.8));
    const double sum = w[0] + 2 * (w[1] + w[2]);
    auto pass = [&](const QImage& in, bool horizontal) {
        QImage out(in.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < in.height(); ++y) {
            uchar* o = out.scanLine(y);
            for (int x = 0; x < in.width(); ++x) {
                double v = 0;
                for (int k = -2; k <= 2; ++k) {
                    const int xx = horizontal ? std::clamp(x + k, 0, in.width() - 1) : x;
                    const int yy = horizontal ? y : std::clamp(y + k, 0, in.height() - 1);
                    v += w[std::abs(k)] * in.constScanLine(yy)[xx];
                }
                o[x] = uchar(std::lround(v / sum));
            }
        }
        return out;
    };
    return pass(pass(gray, true), false);
}

// Turned by degrees (clockwise), as a scanner held askew sees it.
inline QImage rotated(const QImage& gray, double degrees = 1.0)
{
    const QImage turned = gray.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    QImage out(turned.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, turned);
    painter.end();
    return out.convertToFormat(QImage::Format_Grayscale8);
}

inline QImage speckled(QImage gray, int perThousand)
{
    QRandomGenerator random(15438);
    for (int y = 0; y < gray.height(); ++y) {
        uchar* line = gray.scanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            const quint32 r = random.bounded(2000u);
            if (r < quint32(perThousand))
                line[x] = 0;
            else if (r < quint32(2 * perThousand))
                line[x] = 255;
        }
    }
    return gray;
}

// Ink spread (print gain): every dark edge moves out by pixels, so bars
// get 2 * pixels wider and spaces as much narrower.
inline QImage inkSpread(const QImage& gray, int pixels)
{
    auto pass = [pixels](const QImage& in, bool horizontal) {
        QImage out(in.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < in.height(); ++y) {
            uchar* o = out.scanLine(y);
            for (int x = 0; x < in.width(); ++x) {
                uchar v = 255;
                for (int k = -pixels; k <= pixels; ++k) {
                    const int xx = horizontal ? std::clamp(x + k, 0, in.width() - 1) : x;
                    const int yy = horizontal ? y : std::clamp(y + k, 0, in.height() - 1);
                    v = std::min(v, in.constScanLine(yy)[xx]);
                }
                o[x] = v;
            }
        }
        return out;
    };
    return pass(pass(gray.convertToFormat(QImage::Format_Grayscale8), true), false);
}

// The page with one kind of damage (one of kinds()).
inline QImage apply(const QImage& page, const QString& kind, int specklePerThousand)
{
    const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
    if (kind == QStringLiteral("threshold"))
        return threshold(gray);
    if (kind == QStringLiteral("blur"))
        return blur(gray);
    if (kind == QStringLiteral("rotation"))
        return rotated(gray);
    if (kind == QStringLiteral("speckle"))
        return speckled(gray, specklePerThousand);
    return gray;
}

} // namespace PrintDamage
