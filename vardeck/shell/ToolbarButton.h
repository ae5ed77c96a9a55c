#pragma once

#include "pictures/ButtonPictures.h"

#include <QKeySequence>
#include <QList>
#include <QString>

// The buttons along the top edge of the main window, left to right.
enum class ToolbarButton
{
    Import,
    Fetch,
    Save,
    Modify,
    Delete,
    Refresh,
    Clear,
    Print,
    Export,
    Help
};

// One row of the toolbar table: everything the window needs to build a button.
struct ToolbarButtonInfo
{
    ToolbarButton id;
    QString objectName; // tests and the window's own lookups find the button by it
    QString label;      // drawn into the picture
    ButtonPictures::Glyph glyph;
    int leftTwips;
    QString tip;
    // The keys that run the button's command; the tooltip names them.
    QList<QKeySequence> keys;
};

// The one table of the toolbar's buttons, in their order on the window.
const QList<ToolbarButtonInfo>& toolbarButtons();
