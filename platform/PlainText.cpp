#include "PlainText.h"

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
    return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace PlainText
