#include "print/Pdf417Encoder.h"

#include "print/Pdf417ErrorCorrection.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

int ceilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

} // namespace

QList<int> Pdf417Encoder::byteCompaction(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    QList<int> codewords;
    codewords.reserve(1 + n / 6 * 5 + n % 6);
    codewords.append(n % 6 == 0 ? kByteLatchSixes : kByteLatch);
    qsizetype i = 0;
    for (; i + 6 <= n; i += 6) {
        quint64 value = 0;
        for (int j = 0; j < 6; ++j)
            value = (value << 8) | quint8(bytes[i + j]);
        int digits[5];
        for (int d = 4; d >= 0; --d) {
            digits[d] = int(value % 900);
            value /= 900;
        }
        codewords.append(QList<int>(std::begin(digits), std::end(digits)));
    }
    for (; i < n; ++i)
        codewords.append(quint8(bytes[i]));
    return codewords;
}

bool Pdf417Encoder::settingsValid() const
{
    return m_columns >= 1 && m_columns <= Pdf417Symbol::kMaxColumns &&
           m_minimumRows <= Pdf417Symbol::kMaxRows && m_errorCorrectionLevel >= 0 &&
           m_errorCorrectionLevel <= Pdf417ErrorCorrection::kMaxLevel;
}

Pdf417Symbol Pdf417Encoder::failed(Error reason, Error* error)
{
    if (error)
        *error = reason;
    return Pdf417Symbol();
}

Pdf417Symbol Pdf417Encoder::encode(const QByteArray& bytes, Error* error) const
{
    const auto fail = [error](Error reason) { return failed(reason, error); };
    if (!settingsValid())
        return fail(Error::InvalidSettings);

    // Guard before building anything: a text far too long must not cost
    // a full compaction.
    const qsizetype n = bytes.size();
    if (n > 6 * kMaxCodewords)
        return fail(Error::TooManyCodewords);
    return encodeCodewords(byteCompaction(bytes), error);
}

Pdf417Symbol Pdf417Encoder::encodeCodewords(const QList<int>& compacted, Error* error) const
{
    const auto fail = [error](Error reason) { return failed(reason, error); };
    if (!settingsValid())
        return fail(Error::InvalidSettings);
    if (compacted.size() >= kMaxCodewords)
        return fail(Error::TooManyCodewords);
    for (int c : compacted) {
        if (c < 0 || c >= Pdf417ErrorCorrection::kModulus)
            return fail(Error::InvalidSettings);
    }
    const int dataCount = 1 + int(compacted.size()); // with the length descriptor
    int level = m_errorCorrectionLevel;
    if (m_raiseToRecommendedLevel) {
        // As high as recommended, as far as the symbol still holds the data.
        level = std::max(level, recommendedErrorCorrectionLevel(dataCount));
        while (level > m_errorCorrectionLevel &&
               dataCount + Pdf417ErrorCorrection::codewordCount(level) > kMaxCodewords)
            --level;
    }
    const int correction = Pdf417ErrorCorrection::codewordCount(level);
    if (dataCount + correction > kMaxCodewords)
        return fail(Error::TooManyCodewords);

    int columns = m_columns;
    int rows = std::max(Pdf417Symbol::kMinRows, ceilDiv(dataCount + correction, columns));
    while (rows > Pdf417Symbol::kMaxRows) {
        ++columns;
        rows = ceilDiv(dataCount + correction, columns);
    }
    rows = std::max(rows, m_minimumRows);
    // Padding can push the grid past what a symbol may hold (and what a
    // reader accepts) even when the data alone fits.
    if (columns > Pdf417Symbol::kMaxColumns || rows * columns > kMaxCodewords)
        return fail(Error::TooManyCodewords);

    const int lengthDescriptor = rows * columns - correction;
    QList<int> codewords;
    codewords.reserve(rows * columns);
    codewords.append(lengthDescriptor);
    codewords.append(compacted);
    codewords.append(QList<int>(lengthDescriptor - dataCount, kPadCodeword));
    codewords.append(Pdf417ErrorCorrection::compute(codewords, level));
    if (error)
        *error = Error::None;
    return Pdf417Symbol(rows, columns, level, codewords);
}

QList<int> Pdf417Encoder::dataCodewords(const Pdf417Symbol& symbol)
{
    if (symbol.isNull())
        return {};
    const QList<int>& all = symbol.codewords();
    qsizetype end = std::clamp<qsizetype>(all.front(), 1, all.size());
    // Compacted data never ends in the pad codeword: values of a group
    // are below 900 and single bytes below 256.
    while (end > 1 && all[end - 1] == kPadCodeword)
        --end;
    return all.mid(1, end - 1);
}

int Pdf417Encoder::recommendedErrorCorrectionLevel(int dataCodewords)
{
    // The recommended minimum levels of ISO/IEC 15438 (Table 3 there).
    if (dataCodewords <= 40)
        return 2;
    if (dataCodewords <= 160)
        return 3;
    if (dataCodewords <= 320)
        return 4;
    return 5;
}

QString Pdf417Encoder::errorString(Error error)
{
    switch (error) {
    case Error::None:
        return QString();
    case Error::TooManyCodewords:
        return u"The data needs more codewords than one PDF417 symbol holds (928)."_s;
    case Error::InvalidSettings:
        return u"The PDF417 settings are out of range (1 to 30 columns, at most 90 rows, "
               u"error correction level 0 to 8)."_s;
    }
    return QString();
}
