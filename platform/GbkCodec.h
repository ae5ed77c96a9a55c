#pragma once

#include <QByteArray>
#include <QString>

// GBK (code page 936), the byte form texts take in the databases, files,
// window captions and the barcode. Conversions go through the C library's
// iconv so every program maps the same way; safe to call from any thread.
class GbkCodec
{
public:
    // Characters GBK cannot hold become '?' and are reported through
    // unencodable, each distinct character once, in order of appearance.
    static QByteArray encode(const QString& text, QString* unencodable = nullptr);
    // Bytes that are not GBK become U+FFFD.
    static QString decode(const QByteArray& bytes);
    // Length of encode(text): a Chinese character counts 2, '?' for an
    // unencodable character counts 1.
    static int byteCount(const QString& text);
    static bool canEncode(const QString& text);
    static QString unencodableCharacters(const QString& text);
};
