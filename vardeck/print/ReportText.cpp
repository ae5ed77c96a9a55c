#include "ReportText.h"

#include "ReportPage.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Laid
{
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    int lines = 0;
    double widest = 0;
};

double emTwips(double pointSize)
{
    return pointSize * ReportPage::kTwipsPerPoint;
}

// Lays the paragraphs (CR LF or LF ends one) out in a box of the given width,
// lines em * pitch apart, the em box of the first line at the top.
Laid layOut(const ReportItem& item, const QString& text, double pointSize)
{
    Laid laid;
    const QFont font = ReportText::font(item, pointSize);
    const double em = emTwips(pointSize);
    const double pitch = em * item.linePitch;
    QTextOption option(item.alignment);
    option.setWrapMode(item.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    QString normalised = text;
    normalised.replace(u"\r\n"_s, u"\n"_s);
    normalised.replace(QChar(u'\r'), QChar(u'\n'));
    const QStringList paragraphs = normalised.split(QChar(u'\n'));
    double y = 0;
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        // A text ended by a line break has no empty last line to show.
        if (p == paragraphs.size() - 1 && paragraphs[p].isEmpty() && p > 0)
            break;
        auto layout = std::make_unique<QTextLayout>(paragraphs[p], font);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(item.rect.width());
            line.setPosition(QPointF(0, y + ReportText::kEmBoxAscent * em - line.ascent()));
            laid.widest = std::max(laid.widest, line.naturalTextWidth());
            y += pitch;
            ++laid.lines;
        }
        layout->endLayout();
        laid.paragraphs.push_back(std::move(layout));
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
    const QFontMetricsF metrics(f);
    f.setWordSpacing(f.pixelSize() / 2.0 - metrics.horizontalAdvance(QChar(u' ')));
    return f;
}

bool ReportText::fits(const ReportItem& item, const QString& text, double pointSize)
{
    const Laid laid = layOut(item, text, pointSize);
    if (laid.widest > item.rect.width() + 0.5)
        return false;
    return laid.lines <= linesHeld(item, pointSize);
}

double ReportText::fittingPointSize(const ReportItem& item, const QString& text)
{
    for (double size = item.pointSize; size >= kMinimumPointSize; size -= 0.25) {
        if (fits(item, text, size))
            return size;
    }
    return kMinimumPointSize;
}

void ReportText::draw(QPainter& painter, const ReportItem& item, const QString& text, bool shrinkToFit)
{
    if (text.isEmpty())
        return;
    const double size = shrinkToFit ? fittingPointSize(item, text) : item.pointSize;
    const Laid laid = layOut(item, text, size);
    painter.save();
    if (shrinkToFit && !fits(item, text, size))
        painter.setClipRect(item.rect, Qt::IntersectClip);
    painter.setPen(Qt::black);
    for (const auto& layout : laid.paragraphs)
        layout->draw(&painter, item.rect.topLeft());
    painter.restore();
}
