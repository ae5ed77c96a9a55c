#include "import/ImportText.h"

#include "common/DeclarationFields.h"
#include "platform/GbkCodec.h"
#include "platform/PlainText.h"

#include <algorithm>

int ImportText::maxValueBytes()
{
    static const int most = [] {
        int m = 0;
        for (const DeclarationFields::Field& f : DeclarationFields::fields())
            m = std::max(m, f.limit);
        return m;
    }();
    return most;
}

bool ImportText::isTooLong(const QString& text)
{
    // Every character takes at least one byte: only a short text is encoded.
    return text.size() > maxValueBytes() || GbkCodec::byteCount(text) > maxValueBytes();
}

QString ImportText::tooLongText(const QString& fieldName)
{
    return fieldName + QStringLiteral("超过 %1 个字节").arg(maxValueBytes());
}

QString ImportText::clean(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!PlainText::isInvisible(c.unicode()))
            out.append(c);
    }
    return out;
}

QString ImportText::shown(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
        } else if (c.isSurrogate()) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else {
            out.append(c);
        }
    }
    return PlainText::shownCharacters(out);
}
