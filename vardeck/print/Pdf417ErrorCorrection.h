#pragma once

#include <QList>

// Reed-Solomon error correction of PDF417 over GF(929): level L adds
// 2^(L+1) codewords, the remainder of the data (times x^k) divided by the
// generator (x - 3)(x - 3^2)...(x - 3^k), negated.
class Pdf417ErrorCorrection
{
public:
    static constexpr int kModulus = 929;
    static constexpr int kMaxLevel = 8;

    static int codewordCount(int level) { return 2 << level; }
    // Coefficients of the generator polynomial without its leading 1,
    // lowest degree first, as the standard tabulates them.
    static QList<int> generator(int level);
    // The correction codewords for data (symbol length descriptor first),
    // in the order they follow the data in the symbol.
    static QList<int> compute(const QList<int>& data, int level);
};
