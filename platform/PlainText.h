#pragma once

#include <QString>

// Small rules for the texts the clerk types and the files bring.
namespace PlainText {

// Leading and trailing blanks removed: only U+0020, as the clerk types them;
// a tab or a line break stays part of the text.
QString trimBlanks(const QString& text);

} // namespace PlainText
