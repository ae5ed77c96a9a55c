#pragma once

#include "UserPrompt.h"

#include <QPointer>
#include <QWidget>

// Message boxes on the screen, owned by a parent window.
class WidgetUserPrompt : public UserPrompt
{
public:
    explicit WidgetUserPrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    void message(Icon icon, const QString& text, const QString& title) override;
    bool question(const QString& text, const QString& title) override;

private:
    QPointer<QWidget> m_parent;
};
