#include "pictures/PictureButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

PictureButton::PictureButton(const QString& label, ButtonPictures::Glyph glyph, const QSize& size,
                             QWidget* parent)
    : QWidget(parent), m_label(label), m_glyph(glyph)
{
    setFixedSize(size);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
}

void PictureButton::setKeyboardFocusable(bool on)
{
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void PictureButton::setStates(bool hover, bool pressed, bool disabled)
{
    m_hasHover = hover;
    m_hasPressed = pressed;
    m_hasDisabled = disabled;
}

void PictureButton::setState(ButtonPictures::State state)
{
    using S = ButtonPictures::State;
    if ((state == S::Hover && !m_hasHover) || (state == S::Pressed && !m_hasPressed) ||
        (state == S::Disabled && !m_hasDisabled) || state == m_state)
        return;
    m_state = state;
    update();
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, ButtonPictures::picture(m_label, m_glyph, m_state, size()));
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

void PictureButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_down)
        emit hovered();
    // The move stays here: the window behind would put every picture back.
    event->accept();
}

void PictureButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_down = true;
    setState(ButtonPictures::State::Pressed);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_down)
        return;
    m_down = false;
    if (m_state == ButtonPictures::State::Pressed)
        setState(ButtonPictures::State::Normal);
    // A press released outside the button starts nothing.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

void PictureButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!event->isAutoRepeat())
            emit clicked();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PictureButton::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void PictureButton::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}
