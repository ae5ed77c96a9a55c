#include "print/Pdf417Symbol.h"

#include "print/Pdf417Patterns.h"

Pdf417Symbol::Pdf417Symbol(int rows, int columns, int errorCorrectionLevel, const QList<int>& codewords)
{
    // Anything the row indicators cannot describe stays a null symbol.
    if (rows < kMinRows || rows > kMaxRows || columns < 1 || columns > kMaxColumns ||
        errorCorrectionLevel < 0 || errorCorrectionLevel > 8 || codewords.size() != qsizetype(rows) * columns)
        return;
    for (int c : codewords) {
        if (c < 0 || c >= Pdf417Patterns::kCodewordCount)
            return;
    }
    m_rows = rows;
    m_columns = columns;
    m_errorCorrectionLevel = errorCorrectionLevel;
    m_codewords = codewords;
    m_modules.assign(std::size_t(rows) * moduleWidth(), 0);
    for (int row = 0; row < rows; ++row)
        drawRow(row);
}

// The row indicators carry, spread over three consecutive rows, the row
// count, the column count and the error correction level, each row adding
// 30 times its group of three.
int Pdf417Symbol::leftRowIndicator(int row) const
{
    const int base = 30 * (row / 3);
    switch (row % 3) {
    case 0:
        return base + (m_rows - 1) / 3;
    case 1:
        return base + m_errorCorrectionLevel * 3 + (m_rows - 1) % 3;
    default:
        return base + m_columns - 1;
    }
}

int Pdf417Symbol::rightRowIndicator(int row) const
{
    const int base = 30 * (row / 3);
    switch (row % 3) {
    case 0:
        return base + m_columns - 1;
    case 1:
        return base + (m_rows - 1) / 3;
    default:
        return base + m_errorCorrectionLevel * 3 + (m_rows - 1) % 3;
    }
}

void Pdf417Symbol::drawRow(int row)
{
    unsigned char* out = m_modules.data() + std::size_t(row) * moduleWidth();
    auto put = [&out](quint32 bits, int count) {
        for (int i = count - 1; i >= 0; --i)
            *out++ = (bits >> i) & 1u;
    };
    const int cluster = row % 3;
    put(Pdf417Patterns::startModules(), Pdf417Patterns::kCodewordModules);
    put(Pdf417Patterns::modules(cluster, leftRowIndicator(row)), Pdf417Patterns::kCodewordModules);
    for (int column = 0; column < m_columns; ++column)
        put(Pdf417Patterns::modules(cluster, m_codewords[row * m_columns + column]),
            Pdf417Patterns::kCodewordModules);
    put(Pdf417Patterns::modules(cluster, rightRowIndicator(row)), Pdf417Patterns::kCodewordModules);
    put(Pdf417Patterns::stopModules(), Pdf417Patterns::kStopModules);
}
