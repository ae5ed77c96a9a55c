#include "print/PdfTextMap.h"

#include "print/CjkFonts.h"

#include <QFont>
#include <QRawFont>
#include <QRegularExpression>

namespace {

QString ideographs()
{
    QString all;
    // Extension A and the unified ideographs.
    for (char16_t c = 0x3400; c <= 0x4DBF; ++c)
        all.append(QChar(c));
    for (char16_t c = 0x4E00; c <= 0x9FFF; ++c)
        all.append(QChar(c));
    return all;
}

// Rewrites the destination codes of one CMap's bfchar and bfrange lines.
QByteArray fixCMap(const QByteArray& cmap, const QHash<char32_t, char32_t>& map)
{
    static const QRegularExpression code(QStringLiteral("<([0-9A-Fa-f]{4})>"));
    QList<QByteArray> lines = cmap.split('\n');
    bool inChars = false;
    bool inRanges = false;
    for (QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.endsWith("beginbfchar"))
            inChars = true;
        else if (trimmed.endsWith("beginbfrange"))
            inRanges = true;
        else if (trimmed == "endbfchar")
            inChars = false;
        else if (trimmed == "endbfrange")
            inRanges = false;
        if (!inChars && !inRanges)
            continue;
        const QString text = QString::fromLatin1(line);
        QList<QRegularExpressionMatch> codes;
        for (auto it = code.globalMatch(text); it.hasNext();)
            codes.append(it.next());
        // bfchar: <glyph> <char>. bfrange: <first> <last> <char> counts up
        // from char, so only a range of one glyph may change there;
        // <first> <last> [<char> ...] lists each glyph's character.
        qsizetype firstDestination = -1;
        if (inChars && codes.size() == 2)
            firstDestination = 1;
        else if (inRanges && text.contains(u'['))
            firstDestination = 2;
        else if (inRanges && codes.size() == 3 && codes[0].captured(1) == codes[1].captured(1))
            firstDestination = 2;
        if (firstDestination < 0)
            continue;
        for (qsizetype i = firstDestination; i < codes.size(); ++i) {
            const char32_t c = codes[i].captured(1).toUInt(nullptr, 16);
            const auto found = map.constFind(c);
            if (found == map.constEnd())
                continue;
            const QByteArray replacement =
                QByteArray::number(uint(*found), 16).toUpper().rightJustified(4, '0');
            line.replace(codes[i].capturedStart(1), 4, replacement);
        }
    }
    return lines.join('\n');
}

} // namespace

QHash<char32_t, char32_t> PdfTextMap::radicalIdeographs(const QStringList& families)
{
    QHash<char32_t, char32_t> map;
    const QString all = ideographs();
    QString radicals;
    for (char16_t c = 0x2E80; c <= 0x2FDF; ++c)
        radicals.append(QChar(c));
    for (const QString& family : families) {
        QFont font(family);
        font.setPixelSize(100);
        const QRawFont raw = QRawFont::fromFont(font);
        if (!raw.isValid())
            continue;
        const QList<quint32> ideographGlyphs = raw.glyphIndexesForString(all);
        QHash<quint32, char32_t> byGlyph;
        for (qsizetype i = 0; i < ideographGlyphs.size(); ++i) {
            if (ideographGlyphs[i] != 0 && !byGlyph.contains(ideographGlyphs[i]))
                byGlyph.insert(ideographGlyphs[i], all[i].unicode());
        }
        const QList<quint32> radicalGlyphs = raw.glyphIndexesForString(radicals);
        for (qsizetype i = 0; i < radicalGlyphs.size(); ++i) {
            const char32_t radical = radicals[i].unicode();
            const auto ideograph = byGlyph.constFind(radicalGlyphs[i]);
            if (radicalGlyphs[i] != 0 && ideograph != byGlyph.constEnd() && !map.contains(radical))
                map.insert(radical, *ideograph);
        }
    }
    return map;
}

const QHash<char32_t, char32_t>& PdfTextMap::reportRadicalIdeographs()
{
    static const QHash<char32_t, char32_t> map =
        radicalIdeographs({CjkFonts::songFace(), CjkFonts::heiFace()});
    return map;
}

QByteArray PdfTextMap::withIdeographs(const QByteArray& pdf, const QHash<char32_t, char32_t>& map)
{
    if (map.isEmpty())
        return pdf;
    QByteArray out = pdf;
    qsizetype from = 0;
    while (true) {
        const qsizetype begin = out.indexOf("begincmap", from);
        if (begin < 0)
            break;
        const qsizetype end = out.indexOf("endcmap", begin);
        if (end < 0)
            break;
        const QByteArray fixed = fixCMap(out.mid(begin, end - begin), map);
        Q_ASSERT(fixed.size() == end - begin);
        out.replace(begin, end - begin, fixed);
        from = end;
    }
    return out;
}
