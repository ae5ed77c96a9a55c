#pragma once

#include "startup/CurrentDealer.h"

#include <QList>
#include <QString>

#include <optional>

class EDBClass;
class Registry;
class UserPrompt;

// What the dealer choice at start-up does, without its window: the list of
// dealers, the OK with its two refusals, and where the run goes next.
class DealerChoice
{
public:
    struct Item
    {
        QString name;
        qint64 id = 0;
    };

    enum class Next
    {
        Stay,       // a refusal was shown; the choice stays open
        Notice,     // show the one-time notice first
        MainWindow, // straight to the main window, captioned with the dealer's name
    };

    DealerChoice(EDBClass& dealers, Registry& registry, UserPrompt& prompt);

    // The rows of the Enterprise table in the table's natural order. A query
    // that fails counts as a table without rows.
    QList<Item> loadDealerList();

    // The OK: checks the selected dealer still exists and fills `chosen`.
    Next choose(const std::optional<Item>& selected, CurrentDealer& chosen);

    // The main window's caption: the dealer's name in front only when the main
    // window opens straight from the choice.
    static QString mainCaption(const CurrentDealer& dealer, bool fromChoice);
    static QString baseCaption() { return QStringLiteral("Vardeck V2.0"); }

private:
    EDBClass& m_dealers;
    Registry& m_registry;
    UserPrompt& m_prompt;
};
