#pragma once

#include "declaration/OwnerChooser.h"

#include <QPointer>
#include <QWidget>

class UserPrompt;

// The owner selection on the screen: frmSelectName, modal over the main window.
class WidgetOwnerChooser : public OwnerChooser
{
public:
    WidgetOwnerChooser(UserPrompt& prompt, QWidget* parent = nullptr) : m_prompt(prompt), m_parent(parent) {}

    std::optional<qint64> chooseOwner(const QList<Line>& lines) override;

private:
    UserPrompt& m_prompt;
    QPointer<QWidget> m_parent;
};
