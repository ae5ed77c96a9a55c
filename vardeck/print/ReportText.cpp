#include "print/ReportText.h"

#include "print/ReportPage.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QStringList>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char16_t kIdeographicSpace = 0x3000;

double emTwips(double pointSize)
{
    return pointSize * ReportPage::kTwipsPerPoint;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == QChar(kIdeographicSpace);
}

// Characters that may not begin a line, and those that may not end one.
bool closes(QChar c)
{
    static const QString set = u"，。、；：？！）》」』】〕…”’,.;:!?)]}%·"_s;
    return set.contains(c);
}

bool opens(QChar c)
{
    static const QString set = u"（《「『【〔“‘([{"_s;
    return set.contains(c);
}

// Latin letters and digits run together into words that wrap as a whole.
bool joinsWord(QChar c)
{
    return c.unicode() < 0x2E80 && !isBlank(c) && !c.isSpace() && !closes(c) && !opens(c);
}

// A run of text as the glyphs the face's character map gives, one per
// character, unshaped. Shaping a Latin run swaps the face's digits for
// alternates that no character maps to, and a PDF's text layer then loses
// them ("ENG" for "ENG123456"). Empty when the face lacks a character.
struct Glyphs
{
    QList<quint32> indexes;
    QList<QPointF> advances;
};

Glyphs mappedGlyphs(const QRawFont& raw, const QString& run)
{
    Glyphs g;
    if (!raw.isValid())
        return g;
    g.indexes = raw.glyphIndexesForString(run);
    if (g.indexes.size() != run.size() || g.indexes.contains(0u)) {
        g.indexes.clear();
        return g;
    }
    g.advances = raw.advancesForGlyphIndexes(g.indexes, QRawFont::UseDesignMetrics);
    return g;
}

// Widths as the form's face would give them: a space half an em, the
// ideographic space a full em, the rest as the Song face draws it.
class Measure
{
public:
    Measure(const QFont& font, double em) : m_metrics(font), m_raw(QRawFont::fromFont(font)), m_em(em) {}
    const QRawFont& rawFont() const { return m_raw; }
    double runWidth(const QString& run) const
    {
        const Glyphs g = mappedGlyphs(m_raw, run);
        if (g.indexes.isEmpty())
            return m_metrics.horizontalAdvance(run);
        double w = 0;
        for (const QPointF& a : g.advances)
            w += a.x();
        return w;
    }
    double width(const QString& s) const
    {
        double w = 0;
        qsizetype runStart = 0;
        for (qsizetype i = 0; i <= s.size(); ++i) {
            if (i < s.size() && !isBlank(s[i]))
                continue;
            if (i > runStart)
                w += runWidth(s.mid(runStart, i - runStart));
            if (i < s.size())
                w += s[i] == u' ' ? m_em / 2 : m_em;
            runStart = i + 1;
        }
        return w;
    }

private:
    QFontMetricsF m_metrics;
    QRawFont m_raw;
    double m_em;
};

// Splits a paragraph into the units a line may break between: each
// ideograph and each space alone, Latin words whole, opening punctuation
// kept with what follows and closing punctuation with what precedes.
QStringList units(const QString& paragraph)
{
    QStringList out;
    QString pendingOpen;
    for (qsizetype i = 0; i < paragraph.size();) {
        const QChar c = paragraph[i];
        if (opens(c)) {
            pendingOpen += c;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        if (c.isHighSurrogate() && end < paragraph.size())
            ++end;
        else if (joinsWord(c)) {
            while (end < paragraph.size() && joinsWord(paragraph[end]))
                ++end;
        }
        QString unit = pendingOpen + paragraph.mid(i, end - i);
        pendingOpen.clear();
        if (!isBlank(c)) {
            while (end < paragraph.size() && closes(paragraph[end]))
                unit += paragraph[end++];
        }
        out.append(unit);
        i = end;
    }
    if (!pendingOpen.isEmpty())
        out.append(pendingOpen);
    return out;
}

// Greedy filling as a typewriter does: spaces take their room wherever they
// fall, so the runs of blanks on the form push the texts after them along.
QStringList breakParagraph(const QString& paragraph, const Measure& measure, double width, bool wrap)
{
    if (!wrap)
        return {paragraph};
    QStringList lines;
    QString line;
    double used = 0;
    for (const QString& unit : units(paragraph)) {
        const double w = measure.width(unit);
        if (used + w <= width + 0.5 || line.isEmpty()) {
            if (w > width + 0.5 && line.isEmpty() && unit.size() > 1) {
                // A word longer than the line is cut where the line ends.
                for (const QChar c : unit) {
                    const double cw = measure.width(QString(c));
                    if (!line.isEmpty() && used + cw > width + 0.5) {
                        lines.append(line);
                        line.clear();
                        used = 0;
                    }
                    line += c;
                    used += cw;
                }
                continue;
            }
            line += unit;
            used += w;
            continue;
        }
        lines.append(line);
        line = unit;
        used = w;
    }
    lines.append(line);
    return lines;
}

struct Laid
{
    QStringList lines;
    QList<double> widths;
    double widest = 0;
};

Laid layOut(const ReportItem& item, const QString& text, double pointSize)
{
    const QFont font = ReportText::font(item, pointSize);
    const Measure measure(font, emTwips(pointSize));
    QString normalised = text;
    normalised.replace(u"\r\n"_s, u"\n"_s);
    normalised.replace(QChar(u'\r'), QChar(u'\n'));
    QStringList paragraphs = normalised.split(QChar(u'\n'));
    // A text ended by a line break has no empty last line to show.
    if (paragraphs.size() > 1 && paragraphs.last().isEmpty())
        paragraphs.removeLast();
    Laid laid;
    for (const QString& paragraph : paragraphs) {
        for (const QString& line : breakParagraph(paragraph, measure, item.rect.width(), item.wrap)) {
            const double w = measure.width(line);
            laid.lines.append(line);
            laid.widths.append(w);
            laid.widest = std::max(laid.widest, w);
        }
    }
    return laid;
}

int linesHeld(const ReportItem& item, double pointSize)
{
    const double em = emTwips(pointSize);
    const double pitch = em * item.linePitch;
    // Every line's characters inside the box (they end a little above the
    // em box's foot); one line shows even in a box a little lower than that.
    return std::max(1, int(std::floor((item.rect.height() - ReportText::kEmBoxAscent * em) / pitch)) + 1);
}

void drawRun(QPainter& painter, const QRawFont& raw, const QPointF& baseline, const QString& run)
{
    // Only a PDF keeps a text layer; elsewhere the painter's own text
    // drawing shows the same glyphs' shapes.
    const QPaintEngine* engine = painter.paintEngine();
    const Glyphs g = engine && engine->type() == QPaintEngine::Pdf ? mappedGlyphs(raw, run) : Glyphs();
    if (g.indexes.isEmpty()) {
        // Also where the face lacks a character: the painter finds it elsewhere.
        painter.drawText(baseline, run);
        return;
    }
    QList<QPointF> positions;
    positions.reserve(g.advances.size());
    QPointF at(0, 0);
    for (const QPointF& advance : g.advances) {
        positions.append(at);
        at += advance;
    }
    QGlyphRun glyphs;
    glyphs.setRawFont(raw);
    glyphs.setGlyphIndexes(g.indexes);
    glyphs.setPositions(positions);
    painter.drawGlyphRun(baseline, glyphs);
}

} // namespace

QFont ReportText::font(const ReportItem& item, double pointSize)
{
    QFont f(item.family);
    f.setPixelSize(qRound(emTwips(pointSize)));
    f.setBold(item.bold);
    f.setItalic(item.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

bool ReportText::fits(const ReportItem& item, const QString& text, double pointSize)
{
    const Laid laid = layOut(item, text, pointSize);
    return laid.widest <= item.rect.width() + 0.5 && laid.lines.size() <= linesHeld(item, pointSize);
}

ReportText::Fit ReportText::fitting(const ReportItem& item, const QString& text)
{
    ReportItem wrapped = item;
    wrapped.wrap = true;
    // At each size the text may take more lines of its box before it gets
    // smaller; never below the least size a reader reads.
    for (double size = item.pointSize; size >= kMinimumPointSize - 1e-9; size -= 0.25) {
        if (fits(item, text, size))
            return {size, item.wrap};
        if (!item.wrap && fits(wrapped, text, size))
            return {size, true};
    }
    return {std::min(item.pointSize, kMinimumPointSize), true};
}

QList<ReportText::Line> ReportText::lines(const ReportItem& item, const QString& text, double pointSize)
{
    const Laid laid = layOut(item, text, pointSize);
    const double em = emTwips(pointSize);
    QList<Line> out;
    for (qsizetype i = 0; i < laid.lines.size(); ++i) {
        double x = item.rect.left();
        if (item.alignment & Qt::AlignHCenter)
            x += (item.rect.width() - laid.widths[i]) / 2;
        else if (item.alignment & Qt::AlignRight)
            x += item.rect.width() - laid.widths[i];
        const double top = item.rect.top() + double(i) * em * item.linePitch;
        out.append({laid.lines[i], QRectF(x, top, laid.widths[i], em)});
    }
    return out;
}

void ReportText::draw(QPainter& painter, const ReportItem& item, const QString& text, bool shrinkToFit)
{
    if (text.isEmpty())
        return;
    ReportItem laid = item;
    double size = item.pointSize;
    if (shrinkToFit) {
        const Fit fit = fitting(item, text);
        size = fit.pointSize;
        laid.wrap = fit.wrap;
    }
    const double em = emTwips(size);
    const QFont font = ReportText::font(item, size);
    const Measure measure(font, em);
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const Line& line : lines(laid, text, size)) {
        // Runs of text between the blanks, each at its measured place.
        const double baseline = line.box.top() + kEmBoxAscent * em;
        double x = line.box.left();
        qsizetype runStart = 0;
        const QString& s = line.text;
        for (qsizetype i = 0; i <= s.size(); ++i) {
            if (i < s.size() && !isBlank(s[i]))
                continue;
            if (i > runStart) {
                const QString run = s.mid(runStart, i - runStart);
                drawRun(painter, measure.rawFont(), QPointF(x, baseline), run);
                x += measure.width(run);
            }
            if (i < s.size())
                x += measure.width(QString(s[i]));
            runStart = i + 1;
        }
    }
    painter.restore();
}
