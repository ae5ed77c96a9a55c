#include "tests/print/ZxingReader.h"

#include <ZXing/ReadBarcode.h>

std::optional<QByteArray> ZxingReader::readPdf417(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::PDF417);
    hints.setTryHarder(true);
    // Every symbol the detector finds, not only its first candidate: a text
    // line near the symbol can pass for a start pattern.
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        // bytes() is the content as the symbol carries it; text() would
        // guess a character set and convert.
        const ZXing::ByteArray& bytes = result.bytes();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    return std::nullopt;
}
