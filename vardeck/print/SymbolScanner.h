#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// Reads the declaration back from a printed or rendered form, as the tax
// office's scanner does: finds the PDF417 symbol in a picture (a PNG or
// JPEG file, or a page of a PDF rasterised at 300 dpi by pdftoppm), decodes
// it, and checks that it holds a declaration: a backspace, the 29 values
// separated by line feeds, a carriage return.
class SymbolScanner
{
public:
    static constexpr int kPdfDotsPerInch = 300;
    // The largest picture read: an A4 page scanned at 1200 dpi (9921 x 14031
    // pixels), with room for a scanner bed's margins.
    static constexpr qint64 kMaxPixels = 150'000'000;
    // Pictures above an A4 page at 600 dpi are read at that size: the
    // symbol's modules are still 9 pixels wide there, and the reader's
    // time grows with the pixels.
    static constexpr qint64 kScanPixels = 4961LL * 7016;

    enum class Outcome
    {
        Declaration,    // values() holds the 29 values
        NotDeclaration, // a symbol was read, but its text is not a declaration
        NoSymbol,       // no readable PDF417 symbol
        Unreadable      // the file could not be read or rasterised
    };

    Outcome scanFile(const QString& path);
    Outcome scanImage(const QImage& image);

    QStringList values() const { return m_values; }
    // The symbol's bytes as read, before any check.
    QByteArray bytes() const { return m_bytes; }
    // Why the file could not be read, for Unreadable.
    QString errorString() const { return m_errorString; }

    // The framing check on a symbol's bytes (GBK): true with the 29 values
    // when they are a backspace, 29 values joined by 28 line feeds and a
    // carriage return. Safe on any bytes, empty ones included.
    static bool declarationValues(const QByteArray& bytes, QStringList* values);

    // Every PDF417 symbol zxing finds in the image, most likely first.
    static QList<QByteArray> readSymbols(const QImage& image);

private:
    QImage rasterisePdf(const QString& path);
    QImage readPicture(const QString& path);

    QStringList m_values;
    QByteArray m_bytes;
    QString m_errorString;
};
