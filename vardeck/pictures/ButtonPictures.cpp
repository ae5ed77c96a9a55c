#include "pictures/ButtonPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
QColor fill(ButtonPictures::State state)
{
    switch (state) {
    case ButtonPictures::State::Hover:
        return {226, 238, 252};
    case ButtonPictures::State::Pressed:
        return {255, 170, 60};
    case ButtonPictures::State::Disabled:
        return {225, 225, 225};
    case ButtonPictures::State::Normal:
        break;
    }
    return {196, 216, 240};
}

void drawGlyph(QPainter& p, ButtonPictures::Glyph glyph, const QRectF& r, const QColor& ink)
{
    using G = ButtonPictures::Glyph;
    p.save();
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    const qreal s = qMin(r.width(), r.height()) / 2.0;
    switch (glyph) {
    case G::Import: // arrow into a tray
    case G::Export: {
        const bool in = glyph == G::Import;
        p.drawPolyline(QPolygonF{
            {c.x() - s, c.y()}, {c.x() - s, c.y() + s}, {c.x() + s, c.y() + s}, {c.x() + s, c.y()}});
        const qreal top = c.y() - s, bottom = c.y() + s * 0.4;
        p.drawLine(QPointF(c.x(), top), QPointF(c.x(), bottom));
        const qreal tip = in ? bottom : top, dir = in ? -1 : 1;
        p.drawLine(QPointF(c.x(), tip), QPointF(c.x() - s * 0.45, tip + dir * s * 0.45));
        p.drawLine(QPointF(c.x(), tip), QPointF(c.x() + s * 0.45, tip + dir * s * 0.45));
        break;
    }
    case G::Fetch: // database cylinder
        p.drawEllipse(QRectF(c.x() - s, c.y() - s, 2 * s, s * 0.6));
        p.drawLine(QPointF(c.x() - s, c.y() - s * 0.7), QPointF(c.x() - s, c.y() + s * 0.7));
        p.drawLine(QPointF(c.x() + s, c.y() - s * 0.7), QPointF(c.x() + s, c.y() + s * 0.7));
        p.drawArc(QRectF(c.x() - s, c.y() + s * 0.4, 2 * s, s * 0.6), 180 * 16, 180 * 16);
        break;
    case G::Save:
        p.drawRect(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s));
        p.drawRect(QRectF(c.x() - s * 0.5, c.y() - s, s, s * 0.7));
        break;
    case G::Modify: // pencil
        p.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s * 0.8, c.y() - s * 0.8));
        p.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() - s * 0.6, c.y() + s * 0.2));
        break;
    case G::Delete:
    case G::Close:
        p.drawLine(QPointF(c.x() - s * 0.8, c.y() - s * 0.8), QPointF(c.x() + s * 0.8, c.y() + s * 0.8));
        p.drawLine(QPointF(c.x() + s * 0.8, c.y() - s * 0.8), QPointF(c.x() - s * 0.8, c.y() + s * 0.8));
        break;
    case G::Refresh:
        p.drawArc(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s), 30 * 16, 280 * 16);
        p.drawLine(QPointF(c.x() + s * 0.87, c.y() - s * 0.5), QPointF(c.x() + s * 0.87, c.y() - s * 1.1));
        break;
    case G::Clear: // blank sheet
        p.drawRect(QRectF(c.x() - s * 0.75, c.y() - s, s * 1.5, 2 * s));
        break;
    case G::Print:
        p.drawRect(QRectF(c.x() - s, c.y() - s * 0.3, 2 * s, s));
        p.drawRect(QRectF(c.x() - s * 0.6, c.y() - s, s * 1.2, s * 0.7));
        p.drawRect(QRectF(c.x() - s * 0.6, c.y() + s * 0.7, s * 1.2, s * 0.4));
        break;
    case G::Help:
        p.drawEllipse(c, s, s);
        p.drawText(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s), Qt::AlignCenter, QStringLiteral("?"));
        break;
    case G::Emblem: { // a round seal with a star
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawEllipse(c, s, s);
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            const qreal rr = (i % 2 ? 0.4 : 0.85) * s * 0.8;
            const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.setBrush(QColor(230, 180, 20));
        p.setPen(Qt::NoPen);
        p.drawPath(star);
        break;
    }
    case G::None:
        break;
    }
    p.restore();
}
} // namespace

QPixmap ButtonPictures::picture(const QString& label, Glyph glyph, State state, const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(pm.rect()).adjusted(1, 1, -1, -1);
    if (glyph != Glyph::Emblem) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        const QColor base = fill(state);
        g.setColorAt(0, base.lighter(112));
        g.setColorAt(1, base);
        p.setBrush(g);
        p.setPen(QPen(base.darker(130), 1));
        p.drawRoundedRect(r, 6, 6);
    }
    const QColor ink = state == State::Disabled ? QColor(150, 150, 150) : QColor(25, 45, 90);
    const bool withLabel = !label.isEmpty();
    const QRectF glyphBox =
        withLabel ? QRectF(r.left(), r.top() + 4, r.width(), r.height() * 0.5) : r.adjusted(4, 4, -4, -4);
    if (glyph != Glyph::None)
        drawGlyph(p, glyph,
                  QRectF(glyphBox.center() - QPointF(glyphBox.height() / 2 - 2, glyphBox.height() / 2 - 2),
                         QSizeF(glyphBox.height() - 4, glyphBox.height() - 4)),
                  ink);
    if (withLabel) {
        QFont f = p.font();
        f.setPixelSize(qMax(11, int(size.height() * (glyph == Glyph::None ? 0.38 : 0.26))));
        f.setBold(true);
        p.setFont(f);
        p.setPen(ink);
        const QRectF textBox = glyph == Glyph::None ? r
                                                    : QRectF(r.left(), r.top() + r.height() * 0.55, r.width(),
                                                             r.height() * 0.42);
        p.drawText(textBox, Qt::AlignCenter, label);
    }
    return pm;
}

QPixmap ButtonPictures::background(const QSize& size, const QString& title)
{
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(236, 243, 251));
    g.setColorAt(1, QColor(214, 228, 244));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(120, 150, 190));
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    if (!title.isEmpty()) {
        QFont f = p.font();
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(25, 45, 90));
        p.drawText(QRect(10, 6, size.width() - 20, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
    }
    return pm;
}
