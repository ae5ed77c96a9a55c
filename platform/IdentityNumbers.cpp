#include "platform/IdentityNumbers.h"

using namespace Qt::Literals::StringLiterals;

namespace IdentityNumbers {

namespace {
// The characters of a credit code, in the order of their values; I, O, S, V
// and Z are left out so that they cannot be misread.
const QString kCreditCodeCharacters = u"0123456789ABCDEFGHJKLMNPQRTUWXY"_s;

bool isDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}
} // namespace

QChar identityCheckCharacter(const QString& number)
{
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    const QString first = number.left(17);
    if (first.size() != 17 || !isDigits(first))
        return {};
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (first.at(i).unicode() - u'0') * weights[i];
    static const char16_t checks[11] = {u'1', u'0', u'X', u'9', u'8', u'7', u'6', u'5', u'4', u'3', u'2'};
    return QChar(checks[sum % 11]);
}

bool isValidIdentityNumber(const QString& number, const QDate& today)
{
    if (number.size() != 18)
        return false;
    const QChar check = identityCheckCharacter(number);
    if (check.isNull() || number.at(17).toUpper() != check)
        return false;
    const QDate birth = QDate::fromString(number.mid(6, 8), u"yyyyMMdd"_s);
    return birth.isValid() && birth <= today;
}

bool isAcceptableIdentityNumber(const QString& number, const QDate& today)
{
    if (number.size() == 15)
        return isDigits(number);
    return isValidIdentityNumber(number, today);
}

QChar creditCodeCheckCharacter(const QString& code)
{
    static const int weights[17] = {1, 3, 9, 27, 19, 26, 16, 17, 20, 29, 25, 13, 8, 24, 10, 30, 28};
    const QString first = code.left(17).toUpper();
    if (first.size() != 17)
        return {};
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        const qsizetype value = kCreditCodeCharacters.indexOf(first.at(i));
        if (value < 0)
            return {};
        sum += static_cast<int>(value) * weights[i];
    }
    return kCreditCodeCharacters.at((31 - sum % 31) % 31);
}

bool isValidCreditCode(const QString& code)
{
    if (code.size() != 18)
        return false;
    const QChar check = creditCodeCheckCharacter(code);
    return !check.isNull() && code.at(17).toUpper() == check;
}

} // namespace IdentityNumbers
