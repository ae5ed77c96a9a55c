#pragma once

#include <QChar>
#include <QDate>
#include <QString>

// The check characters of the two numbers a Chinese buyer or dealer is known
// by: the citizen identity number and the unified social credit code. A
// number that fails them is most often mistyped, but old and foreign
// documents exist, so callers ask rather than refuse.
namespace IdentityNumbers {

// Check character (ISO 7064 MOD 11-2: '0'-'9' or 'X') of the first 17
// characters of an 18-character identity number; a null character when they
// are not 17 digits.
QChar identityCheckCharacter(const QString& number);

// An 18-character identity number: 17 digits, the right check character
// (a lower-case x counts as X) and a birth date (characters 7 to 14,
// yyyyMMdd) that is a real date no later than today.
bool isValidIdentityNumber(const QString& number, const QDate& today);

// An identity number as the clerk may store it without a question: the old
// 15-digit numbers pass, 18-character ones must be valid, other lengths fail.
bool isAcceptableIdentityNumber(const QString& number, const QDate& today);

// Check character of the first 17 characters of a unified social credit code
// (weights 3^i mod 31 over the 31 code characters); a null character when one
// of them is not a code character.
QChar creditCodeCheckCharacter(const QString& code);

// An 18-character unified social credit code with the right check character;
// lower-case letters count as their capitals.
bool isValidCreditCode(const QString& code);

} // namespace IdentityNumbers
