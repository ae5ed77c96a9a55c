#pragma once

#include <QList>
#include <QString>

#include <optional>

// The owner selection after a search of the declaration lists: the clerk picks
// one of the found declarations. The window shows frmSelectName; tests preset
// the choice.
class OwnerChooser
{
public:
    // One found declaration: "buyer name TAB VIN" and its row ID.
    struct Line
    {
        QString text;
        qint64 id = 0;
    };

    virtual ~OwnerChooser() = default;
    // The chosen line's ID, or no value when the selection was closed without a choice.
    virtual std::optional<qint64> chooseOwner(const QList<Line>& lines) = 0;
};
