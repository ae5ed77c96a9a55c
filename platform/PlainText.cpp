#include "platform/PlainText.h"

using namespace Qt::Literals::StringLiterals;

namespace PlainText {

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

qsizetype controlCharacterAt(const QString& text, bool lineBreaksAllowed)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() >= 0x20)
            continue;
        if (lineBreaksAllowed && (c == u'\n' || c == u'\r'))
            continue;
        return i;
    }
    return -1;
}

QString codePointName(QChar c)
{
    return codePointName(char32_t(c.unicode()));
}

QString codePointName(char32_t c)
{
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

bool isInvisible(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    switch (c) {
    case 0x061C: // Arabic letter mark
    case 0x180E: // Mongolian vowel separator
    case 0xFEFF: // byte order mark, zero-width no-break space
        return true;
    default:
        break;
    }
    return (c >= 0x200B && c <= 0x200F)     // zero-width space, joiners, direction marks
           || (c >= 0x2028 && c <= 0x202E)  // line and paragraph separators, embeddings, overrides
           || (c >= 0x2060 && c <= 0x2064)  // word joiner, invisible operators
           || (c >= 0x2066 && c <= 0x2069); // isolates
}

QString shownCharacters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isInvisible(c.unicode()))
            out += codePointName(c);
        else
            out += c;
    }
    return out;
}

QString controlCharacterText(const QString& where, QChar c)
{
    return where + u"中含有不可见的控制字符("_s + codePointName(c) + u")，请删除后再保存！"_s;
}

QString unencodableText(const QString& where, const QString& characters)
{
    return where + u"中含有系统无法处理的字符“"_s + shownCharacters(characters) +
           u"”，请删除或改用其他字符！"_s;
}

QString tooLongText(const QString& where, int limit)
{
    return where + u"超过要求最长"_s + QString::number(limit) + u"个字符！\r\n(一个汉字占两个字符)"_s;
}

} // namespace PlainText
