#pragma once

#include <QString>

// Small rules for the texts the clerk types and the files bring.
namespace PlainText {

// Leading and trailing blanks removed: only U+0020, as the clerk types them;
// a tab or a line break stays part of the text.
QString trimBlanks(const QString& text);

// Where the first C0 control character (U+0000 to U+001F: NUL, backspace,
// tab, …) stands in text; -1 when there is none. With lineBreaksAllowed a line
// feed or carriage return does not count. The payload is framed and split by
// such characters, and a file or database gives NUL its own meaning, so no
// value may hold one.
qsizetype controlCharacterAt(const QString& text, bool lineBreaksAllowed = false);

// How a message names an invisible character: "U+0008", "U+202E".
QString codePointName(QChar c);
QString codePointName(char32_t c);

// A character that shows nothing on the screen or the paper yet changes what
// a value holds: C0 and C1 controls, DEL, the line and paragraph separators,
// the byte order mark, the bidirectional controls and marks, and the
// zero-width characters.
bool isInvisible(char32_t c);

// The text as a message quotes it: every invisible character is written as
// its code point ("U+202E"), so the clerk sees what to delete.
QString shownCharacters(const QString& text);

// The refusals of a typed value; where names the place ("黄色背景", a field's
// caption) and may be empty.
QString controlCharacterText(const QString& where, QChar c);
QString unencodableText(const QString& where, const QString& characters);
// Longer than limit bytes of GBK.
QString tooLongText(const QString& where, int limit);

} // namespace PlainText
