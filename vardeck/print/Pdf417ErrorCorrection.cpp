#include "print/Pdf417ErrorCorrection.h"

#include <array>

namespace {

QList<int> buildGenerator(int level)
{
    const int k = Pdf417ErrorCorrection::codewordCount(level);
    const int p = Pdf417ErrorCorrection::kModulus;
    // g holds the full monic polynomial, lowest degree first.
    QList<int> g{1};
    int root = 1;
    for (int i = 1; i <= k; ++i) {
        root = root * 3 % p;
        QList<int> next(g.size() + 1, 0);
        for (int j = 0; j < g.size(); ++j) {
            next[j + 1] = (next[j + 1] + g[j]) % p;
            next[j] = (next[j] + (p - g[j]) * root) % p;
        }
        g = next;
    }
    g.removeLast();
    return g;
}

} // namespace

QList<int> Pdf417ErrorCorrection::generator(int level)
{
    static const std::array<QList<int>, kMaxLevel + 1> generators = [] {
        std::array<QList<int>, kMaxLevel + 1> all;
        for (int l = 0; l <= kMaxLevel; ++l)
            all[l] = buildGenerator(l);
        return all;
    }();
    return generators.at(level);
}

QList<int> Pdf417ErrorCorrection::compute(const QList<int>& data, int level)
{
    const QList<int> g = generator(level);
    const int k = g.size();
    // Long division of data(x) * x^k by g(x); r holds the running remainder,
    // r[k - 1] its highest-degree coefficient.
    QList<int> r(k, 0);
    int* rr = r.data();
    const int* gg = g.constData();
    // One reduction a step: factor * g[j] is below kModulus squared.
    constexpr int square = kModulus * kModulus;
    for (int d : data) {
        const int factor = (d + rr[k - 1]) % kModulus;
        for (int j = k - 1; j > 0; --j)
            rr[j] = (rr[j - 1] + square - factor * gg[j]) % kModulus;
        rr[0] = (square - factor * gg[0]) % kModulus;
    }
    QList<int> result;
    result.reserve(k);
    for (int j = k - 1; j >= 0; --j)
        result.append((kModulus - r[j]) % kModulus);
    return result;
}
