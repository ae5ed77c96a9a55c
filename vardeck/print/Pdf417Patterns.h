#pragma once

#include <QtGlobal>

// The bar and space patterns of PDF417: the start and stop patterns and the
// 929 codeword patterns of each of the three clusters (0, 3 and 6). Rows use
// cluster index row % 3, that is clusters 0, 3, 6 in turn.
class Pdf417Patterns
{
public:
    static constexpr int kCodewordCount = 929;
    static constexpr int kCodewordModules = 17;
    static constexpr int kStopModules = 18;
    static constexpr quint32 kStartSequence = 81111113;
    static constexpr quint32 kStopSequence = 711311121;

    // Widths of the eight elements as decimal digits, bar first (31111136).
    static quint32 barSpaceSequence(int clusterIndex, int codeword);
    // The 17 modules, the leftmost in bit 16; a set bit is a dark module.
    static quint32 modules(int clusterIndex, int codeword);
    static quint32 startModules();
    // 18 modules, the leftmost in bit 17.
    static quint32 stopModules();
};
