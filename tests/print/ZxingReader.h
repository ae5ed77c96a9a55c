#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// Reads a PDF417 symbol out of a picture with zxing-cpp, the independent
// reader the tests hold our symbols against.
class ZxingReader
{
public:
    // The symbol's bytes exactly as encoded, without any character set
    // conversion; nothing when zxing finds no readable PDF417 symbol.
    static std::optional<QByteArray> readPdf417(const QImage& image);
};
