#pragma once

#include "platform/UserPrompt.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>

// Message boxes on the screen, owned by a parent window.
class WidgetUserPrompt : public UserPrompt
{
public:
    explicit WidgetUserPrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    void message(Icon icon, const QString& text, const QString& title) override;
    bool question(const QString& text, const QString& title) override;
    bool cautiousQuestion(const QString& text, const QString& title) override;

    // The box a message or question shows: at least as wide as its title
    // needs in the window's title bar, so the title is never cut.
    static std::unique_ptr<QMessageBox> makeBox(Icon icon, const QString& text, const QString& title,
                                                QMessageBox::StandardButtons buttons, QWidget* parent);
    // The width a title bar needs for this title beside its icon and buttons.
    static int titleWidth(const QString& title);

private:
    QPointer<QWidget> m_parent;
};
