#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>

// The text layer of our PDF files. Qt's PDF writer tells a reader which
// character each glyph shows by looking the glyph up in the font's
// character map and taking the lowest character that maps to it. The CJK
// faces draw a radical and the ideograph it comes from with one glyph
// (U+2ECB and 车 U+8F66, U+2F47 and 日), so the lowest, the radical, is what
// a reader copies or searches. The forms print ideographs, never radicals:
// this puts the ideograph back into each map.
class PdfTextMap
{
public:
    // Radical -> the ideograph drawn with the same glyph, in the faces given
    // (the first face that has a pair wins).
    static QHash<char32_t, char32_t> radicalIdeographs(const QStringList& families);
    // The same for the faces the reports print in; worked out once.
    static const QHash<char32_t, char32_t>& reportRadicalIdeographs();

    // The PDF with every radical in its character maps (ToUnicode CMaps)
    // replaced by its ideograph. The maps are uncompressed streams of
    // four-digit codes, so each code keeps its length and nothing else of
    // the file moves.
    static QByteArray withIdeographs(const QByteArray& pdf, const QHash<char32_t, char32_t>& map);
};
