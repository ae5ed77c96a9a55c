#pragma once

#include "pictures/ButtonPictures.h"

#include <QWidget>

// A picture used as a button: its label is part of the picture. The window
// decides which picture it shows on hover (see hovered); a press shows the
// pressed picture and a click counts only when the mouse comes up inside.
class PictureButton : public QWidget
{
    Q_OBJECT

public:
    PictureButton(const QString& label, ButtonPictures::Glyph glyph, const QSize& size,
                  QWidget* parent = nullptr);

    ButtonPictures::State state() const { return m_state; }
    void setState(ButtonPictures::State state);
    // Which states this button has pictures for; a missing one leaves the picture as it is.
    void setStates(bool hover, bool pressed, bool disabled);
    QString label() const { return m_label; }
    // Lets Tab reach the button; Enter and Space then click it.
    void setKeyboardFocusable(bool on);

signals:
    void clicked();
    // The mouse moved over the button; the window shows the hover picture.
    void hovered();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_label;
    ButtonPictures::Glyph m_glyph;
    ButtonPictures::State m_state = ButtonPictures::State::Normal;
    bool m_hasHover = true;
    bool m_hasPressed = true;
    bool m_hasDisabled = false;
    bool m_down = false;
};
