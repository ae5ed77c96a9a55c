#include "ReportText.h"

#include "ReportPage.h"

#include <QFontMetricsF>
#include <QPainter>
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

// Widths as the form's face would give them: a space half an em, the
// ideographic space a full em, the rest as the Song face draws it.
class Measure
{
public:
    Measure(const QFont& font, double em) : m_metrics(font), m_em(em) {}
    double width(const QString& s) const
    {
        double w = 0;
        qsizetype runStart = 0;
        for (qsizetype i = 0; i <= s.size(); ++i) {
            if (i < s.size() && !isBlank(s[i]))
                continue;
            if (i > runStart)
                w += m_metrics.horizontalAdvance(s.mid(runStart, i - runStart));
            if (i < s.size())
                w += s[i] == u' ' ? m_em / 2 : m_em;
            runStart = i + 1;
        }
        return w;
    }

private:
    QFontMetricsF m_metrics;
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
    const double pitch = emTwips(pointSize) * item.linePitch;
    // A box a little lower than one em still shows its one line.
    return std::max(1, int(std::floor(item.rect.height() / pitch + 0.2)));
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

double ReportText::fittingPointSize(const ReportItem& item, const QString& text)
{
    for (double size = item.pointSize; size >= kMinimumPointSize; size -= 0.25) {
        if (fits(item, text, size))
            return size;
    }
    return kMinimumPointSize;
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
    const double size = shrinkToFit ? fittingPointSize(item, text) : item.pointSize;
    const double em = emTwips(size);
    const QFont font = ReportText::font(item, size);
    const Measure measure(font, em);
    painter.save();
    if (shrinkToFit && !fits(item, text, size))
        painter.setClipRect(item.rect, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const Line& line : lines(item, text, size)) {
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
                painter.drawText(QPointF(x, baseline), run);
                x += measure.width(run);
            }
            if (i < s.size())
                x += measure.width(QString(s[i]));
            runStart = i + 1;
        }
    }
    painter.restore();
}
