#pragma once

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

// One page of a PDF as a picture, through poppler's pdftoppm, the way a
// scanner would see the printed sheet; with a crop (in pixels at that
// resolution) only that part of the page. A null image when it failed.
inline QImage rasterisePdfPage(const QString& pdf, int dotsPerInch, int page = 1, const QRect& crop = QRect())
{
    QTemporaryDir dir;
    const QString prefix = QDir(dir.path()).filePath(QStringLiteral("page"));
    QStringList args = {QStringLiteral("-r"),          QString::number(dotsPerInch), QStringLiteral("-f"),
                        QString::number(page),         QStringLiteral("-l"),         QString::number(page),
                        QStringLiteral("-singlefile"), QStringLiteral("-png")};
    if (crop.isValid())
        args << QStringLiteral("-x") << QString::number(crop.x()) << QStringLiteral("-y")
             << QString::number(crop.y()) << QStringLiteral("-W") << QString::number(crop.width())
             << QStringLiteral("-H") << QString::number(crop.height());
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), args << pdf << prefix);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QImage();
    return QImage(prefix + QStringLiteral(".png"));
}

// One page of a PDF as a grey PNG file, as a scanner saves a page; false
// when pdftoppm failed.
inline bool rasterisePdfPageToFile(const QString& pdf, int dotsPerInch, const QString& png)
{
    const QString prefix = png.endsWith(QStringLiteral(".png")) ? png.chopped(4) : png;
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dotsPerInch), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-gray"),
             QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
           QFileInfo::exists(prefix + QStringLiteral(".png"));
}

// One page of a PDF rendered by Ghostscript in grey without anti-aliasing,
// as a printer's own raster does it: every edge goes to one side of a dot.
inline QImage rasteriseWithoutAntiAliasing(const QString& pdf, int dotsPerInch, int page = 1)
{
    QTemporaryDir dir;
    const QString out = QDir(dir.path()).filePath(QStringLiteral("page.png"));
    QProcess p;
    p.start(QStringLiteral("gs"),
            {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
             QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=pnggray"),
             QStringLiteral("-r%1").arg(dotsPerInch), QStringLiteral("-dTextAlphaBits=1"),
             QStringLiteral("-dGraphicsAlphaBits=1"), QStringLiteral("-dFirstPage=%1").arg(page),
             QStringLiteral("-dLastPage=%1").arg(page), QStringLiteral("-sOutputFile=") + out, pdf});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QImage();
    // A whole page at 600 dpi is more than Qt reads by default.
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1024);
    QImage image(out);
    QImageReader::setAllocationLimit(limit);
    return image;
}
