#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The state pictures of the window's picture buttons, drawn by code so they
// stay sharp at any scale: normal, hover (lighter), pressed (orange) and
// disabled (greyed label).
class ButtonPictures
{
public:
    enum class State
    {
        Normal,
        Hover,
        Pressed,
        Disabled
    };
    enum class Glyph
    {
        None,
        Import,
        Fetch,
        Save,
        Modify,
        Delete,
        Refresh,
        Clear,
        Print,
        Export,
        Help,
        Close,
        Emblem
    };

    static QPixmap picture(const QString& label, Glyph glyph, State state, const QSize& size);
    // A background for a group of fields or a dialog: a soft gradient with a frame.
    static QPixmap background(const QSize& size, const QString& title = QString());
};
