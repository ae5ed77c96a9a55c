#pragma once

#include <QList>

#include <vector>

// One PDF417 symbol: its codewords laid out in rows and the dark and light
// modules that draw it. Each row is start pattern, left row indicator, the
// data columns, right row indicator and stop pattern: 17 * columns + 69
// modules. A default-constructed symbol is null (nothing could be encoded).
class Pdf417Symbol
{
public:
    static constexpr int kMinRows = 3;
    static constexpr int kMaxRows = 90;
    static constexpr int kMaxColumns = 30;

    Pdf417Symbol() = default;
    // codewords: rows * columns values, symbol length descriptor first and
    // the error correction codewords last, each below 929. Sizes or values
    // out of range give a null symbol.
    Pdf417Symbol(int rows, int columns, int errorCorrectionLevel, const QList<int>& codewords);

    bool isNull() const { return m_rows == 0; }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    int errorCorrectionLevel() const { return m_errorCorrectionLevel; }
    const QList<int>& codewords() const { return m_codewords; }

    // Width of every row in modules.
    int moduleWidth() const { return 17 * m_columns + 69; }
    int leftRowIndicator(int row) const;
    int rightRowIndicator(int row) const;
    // True for a dark module; x counts from the left edge of the start pattern.
    bool module(int row, int x) const { return m_modules[std::size_t(row) * moduleWidth() + x] != 0; }

private:
    void drawRow(int row);

    int m_rows = 0;
    int m_columns = 0;
    int m_errorCorrectionLevel = 0;
    QList<int> m_codewords;
    std::vector<unsigned char> m_modules;
};
