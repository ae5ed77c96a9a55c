#pragma once

#include "print/Pdf417Symbol.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Turns bytes into a PDF417 symbol the way the declaration's barcode needs:
// byte compaction of everything, an error correction level (fixed, or at
// least the recommended one for the amount of data) and a fixed number of
// data columns, raised only when the rows would exceed 90.
class Pdf417Encoder
{
public:
    enum class Error
    {
        None,
        TooManyCodewords,
        InvalidSettings
    };

    static constexpr int kMaxCodewords = 928; // rows * columns, correction included
    static constexpr int kPadCodeword = 900;
    static constexpr int kByteLatch = 901;
    static constexpr int kByteLatchSixes = 924;

    int columns() const { return m_columns; }
    void setColumns(int columns) { m_columns = columns; }
    int minimumRows() const { return m_minimumRows; }
    void setMinimumRows(int rows) { m_minimumRows = rows; }
    int errorCorrectionLevel() const { return m_errorCorrectionLevel; }
    void setErrorCorrectionLevel(int level) { m_errorCorrectionLevel = level; }
    // With this set, errorCorrectionLevel() is the least level: a symbol
    // whose data asks for more correction gets the recommended level.
    bool raisesToRecommendedLevel() const { return m_raiseToRecommendedLevel; }
    void setRaiseToRecommendedLevel(bool raise) { m_raiseToRecommendedLevel = raise; }

    // The least error correction level recommended for a symbol of that
    // many data codewords (length descriptor included): 2 up to 40, 3 up to
    // 160, 4 up to 320, 5 above. Fewer correction codewords let a damaged
    // read be "corrected" into wrong data.
    static int recommendedErrorCorrectionLevel(int dataCodewords);

    // Returns a null symbol and sets error when the bytes do not fit.
    Pdf417Symbol encode(const QByteArray& bytes, Error* error = nullptr) const;
    // The same from codewords already compacted (mode latch first), as
    // dataCodewords() gives them back.
    Pdf417Symbol encodeCodewords(const QList<int>& compacted, Error* error = nullptr) const;
    // The compacted data a symbol carries: without its length descriptor,
    // padding and error correction.
    static QList<int> dataCodewords(const Pdf417Symbol& symbol);

    // The mode latch and the byte compaction codewords of bytes: 924 and
    // 5 codewords per 6 bytes when the count is a multiple of 6, else 901,
    // the full groups of 6 the same way and one codeword per byte left over.
    static QList<int> byteCompaction(const QByteArray& bytes);
    static QString errorString(Error error);

private:
    bool settingsValid() const;
    static Pdf417Symbol failed(Error reason, Error* error);

    int m_columns = 10;
    int m_minimumRows = 10;
    int m_errorCorrectionLevel = 2;
    bool m_raiseToRecommendedLevel = false;
};
