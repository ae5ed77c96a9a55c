#pragma once

#include "CurrentEnterprise.h"

#include <QList>
#include <QString>

#include <optional>

class EDBClass;
class Registry;
class UserPrompt;

// What the enterprise choice at start-up does, without its window: the list of
// dealers, the OK with its two refusals, and where the run goes next.
class EnterpriseChoice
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

    EnterpriseChoice(EDBClass& enterprises, Registry& registry, UserPrompt& prompt);

    // The rows of the Enterprise table in the table's natural order. A query
    // that fails counts as a table without rows.
    QList<Item> LoadEnterpriseList();

    // The OK: checks the selected dealer still exists and fills `chosen`.
    Next Ok(const std::optional<Item>& selected, CurrentEnterprise& chosen);

    // The main window's caption: the dealer's name in front only when the main
    // window opens straight from the choice.
    static QString mainCaption(const CurrentEnterprise& enterprise, bool fromChoice);
    static QString baseCaption() { return QStringLiteral("Vardeck V2.0"); }

private:
    EDBClass& m_enterprises;
    Registry& m_registry;
    UserPrompt& m_prompt;
};
