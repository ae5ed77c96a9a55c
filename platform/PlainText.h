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

// How a message names an invisible character: "U+0008".
QString codePointName(QChar c);

} // namespace PlainText
