#pragma once

#include <QString>

// Check characters reckoned the long way, as the two standards describe
// them, so that the tests do not share the program's weight tables.
namespace IdentityNumberOracle {

// ISO 7064 MOD 11-2 in its recursive form: p := (p + digit) * 2 mod 11 over
// the 17 digits; the check value c makes (p + c) mod 11 equal 1.
inline QString identityNumber(const QString& first17)
{
    int p = 0;
    for (const QChar d : first17)
        p = ((p + d.digitValue()) * 2) % 11;
    const int c = (12 - p) % 11;
    return first17 + (c == 10 ? QStringLiteral("X") : QString::number(c));
}

// Unified social credit code: character values 0..30, weight of position i
// (from 0) is 3^i mod 31, the check value makes the weighted sum plus it a
// multiple of 31.
inline QString creditCode(const QString& first17)
{
    const QString alphabet = QStringLiteral("0123456789ABCDEFGHJKLMNPQRTUWXY");
    int sum = 0;
    int weight = 1;
    for (const QChar c : first17) {
        sum += static_cast<int>(alphabet.indexOf(c)) * weight;
        weight = weight * 3 % 31;
    }
    return first17 + alphabet.at((31 - sum % 31) % 31);
}

// The same number with its last character replaced by another valid one.
inline QString withWrongCheck(const QString& number)
{
    QString out = number;
    out[out.size() - 1] = number.endsWith(u'1') ? u'2' : u'1';
    return out;
}

} // namespace IdentityNumberOracle
