#pragma once

#include <QDir>
#include <QFileInfo>
#include <QImage>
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
