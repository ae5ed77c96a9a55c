#pragma once

#include <QString>

// What the imports do to every text they put into a declaration. A payload
// is split at line feeds and printed framed by a backspace and a carriage
// return, so no value may hold a control character; and a text that is not
// valid UTF-16 (half a surrogate pair) can be neither stored nor printed.
class ImportText
{
public:
    // The text without CR, LF, NUL and every other character that shows
    // nothing (controls, separators, the byte order mark, direction and
    // zero-width characters), as the window's own fields lose line breaks.
    static QString clean(const QString& text);
    // False when the text holds half a surrogate pair.
    static bool isValid(const QString& text) { return text.isValidUtf16(); }
    // No field of the declaration holds more GBK bytes than this; a longer
    // value is no declaration's and is refused, not stored.
    static int maxValueBytes();
    // Longer than any field can hold; cheap on a text of any length.
    static bool isTooLong(const QString& text);
    // What is wrong with such a value, the field named: "纳税人名称超过 200 个字节".
    static QString tooLongText(const QString& fieldName);
    // The text as a message can show it: each half pair becomes U+FFFD, each
    // invisible character its code point.
    static QString shown(const QString& text);
};
