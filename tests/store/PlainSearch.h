#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>

// What the payload search must answer, worked out outside the database:
// ASCII letters without regard to case, all else exactly.
namespace PlainSearch {

inline QString asciiLower(const QString& s)
{
    QString out = s;
    for (QChar& c : out) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return out;
}

inline bool anyContains(const QStringList& payloads, const QString& text)
{
    return std::any_of(payloads.begin(), payloads.end(),
                       [&](const QString& p) { return asciiLower(p).contains(asciiLower(text)); });
}

} // namespace PlainSearch
