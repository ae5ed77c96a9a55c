#include "print/SymbolScanner.h"

#include "common/DeclarationFields.h"
#include "platform/GbkCodec.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include <ZXing/ReadBarcode.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString unreadablePdfText(const QString& path)
{
    return u"无法读取PDF文件 "_s + path;
}

QList<QByteArray> readRegion(const QImage& gray, const QRect& region, ZXing::Binarizer binarizer)
{
    const QImage part = gray.copy(region);
    const ZXing::ImageView view(part.constBits(), part.width(), part.height(), ZXing::ImageFormat::Lum,
                                int(part.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::PDF417);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setBinarizer(binarizer);
    QList<QByteArray> found;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        // bytes(): the content as the symbol carries it, with no guess at
        // its character set.
        const ZXing::ByteArray& b = result.bytes();
        found.append(QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())));
    }
    return found;
}

} // namespace

bool SymbolScanner::declarationValues(const QByteArray& bytes, QStringList* values)
{
    if (bytes.size() < 2 || bytes.front() != '\b' || bytes.back() != '\r')
        return false;
    const QString payload = GbkCodec::decode(bytes.mid(1, bytes.size() - 2));
    const QStringList parts = payload.split(QChar(u'\n'));
    if (parts.size() != DeclarationFields::FieldCount)
        return false;
    if (values)
        *values = parts;
    return true;
}

QList<QByteArray> SymbolScanner::readSymbols(const QImage& image)
{
    QList<QByteArray> found;
    if (image.isNull())
        return found;
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const int w = gray.width();
    const int h = gray.height();
    // The whole picture first; then parts of it, because on a full form
    // page the detector can settle on the ruling and miss the symbol.
    QList<QRect> regions = {gray.rect(), QRect(0, h / 2, w, h - h / 2), QRect(0, 0, w, h / 2)};
    for (int sixth = 0; sixth + 2 <= 6; ++sixth)
        regions.append(QRect(0, h * sixth / 6, w, h * 2 / 6));
    for (const QRect& region : std::as_const(regions)) {
        for (ZXing::Binarizer binarizer :
             {ZXing::Binarizer::LocalAverage, ZXing::Binarizer::GlobalHistogram}) {
            const QList<QByteArray> read = readRegion(gray, region, binarizer);
            for (const QByteArray& bytes : read) {
                if (!found.contains(bytes))
                    found.append(bytes);
            }
            // A declaration ends the search; anything else may be a misread.
            for (const QByteArray& bytes : read) {
                if (declarationValues(bytes, nullptr))
                    return found;
            }
        }
    }
    return found;
}

QImage SymbolScanner::rasterisePdf(const QString& path)
{
    QTemporaryDir dir;
    const QString prefix = QDir(dir.path()).filePath(u"page"_s);
    QProcess pdftoppm;
    pdftoppm.start(u"pdftoppm"_s, {u"-r"_s, QString::number(kPdfDotsPerInch), u"-f"_s, u"1"_s, u"-l"_s,
                                   u"1"_s, u"-singlefile"_s, u"-png"_s, path, prefix});
    if (!pdftoppm.waitForStarted()) {
        m_errorString = u"无法启动 pdftoppm（poppler-utils）"_s;
        return QImage();
    }
    if (!pdftoppm.waitForFinished(120000) || pdftoppm.exitStatus() != QProcess::NormalExit ||
        pdftoppm.exitCode() != 0) {
        m_errorString = unreadablePdfText(path) + u"："_s +
                        QString::fromLocal8Bit(pdftoppm.readAllStandardError()).trimmed();
        return QImage();
    }
    QImage page(prefix + u".png"_s);
    if (page.isNull())
        m_errorString = unreadablePdfText(path);
    return page;
}

QImage SymbolScanner::readPicture(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
    if (pixels > kMaxPixels) {
        m_errorString = u"图片太大（%1×%2 像素），无法读取："_s.arg(size.width()).arg(size.height()) + path +
                        u"。请以不超过 1200 dpi 的分辨率扫描 A4 页面。"_s;
        return QImage();
    }
    // Qt's default limit (128 MB, counted at 4 bytes a pixel) stops at
    // about 550 dpi for an A4 page; the check above bounds what is read.
    const int defaultLimit = QImageReader::allocationLimit();
    const qint64 neededMegabytes = (std::max(pixels, qint64(1)) * 4 >> 20) + 1;
    QImageReader::setAllocationLimit(int(std::max<qint64>(defaultLimit, neededMegabytes)));
    QImage image = reader.read();
    QImageReader::setAllocationLimit(defaultLimit);
    if (image.isNull()) {
        m_errorString = u"无法读取图片 "_s + path + u"："_s + reader.errorString();
        return image;
    }
    image = image.convertToFormat(QImage::Format_Grayscale8);
    const qint64 read = qint64(image.width()) * image.height();
    if (read > kScanPixels) {
        const double scale = std::sqrt(double(kScanPixels) / double(read));
        image = image.scaled(QSize(int(image.width() * scale), int(image.height() * scale)),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

SymbolScanner::Outcome SymbolScanner::scanFile(const QString& path)
{
    m_values.clear();
    m_bytes.clear();
    m_errorString.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorString = RegularFile::unreadableText(path, file.errorString());
        return Outcome::Unreadable;
    }
    const bool pdf = file.peek(5) == "%PDF-";
    file.close();
    QImage image;
    if (pdf) {
        image = rasterisePdf(path);
    } else {
        image = readPicture(path);
    }
    if (image.isNull())
        return Outcome::Unreadable;
    return scanImage(image);
}

SymbolScanner::Outcome SymbolScanner::scanImage(const QImage& image)
{
    m_values.clear();
    m_bytes.clear();
    const QList<QByteArray> symbols = readSymbols(image);
    if (symbols.isEmpty())
        return Outcome::NoSymbol;
    for (const QByteArray& bytes : symbols) {
        if (declarationValues(bytes, &m_values)) {
            m_bytes = bytes;
            return Outcome::Declaration;
        }
    }
    m_bytes = symbols.first();
    return Outcome::NotDeclaration;
}
