#include "WidgetUserPrompt.h"

#include <QMessageBox>

namespace {
QMessageBox::Icon toBoxIcon(UserPrompt::Icon icon)
{
    switch (icon) {
    case UserPrompt::Icon::Information:
        return QMessageBox::Information;
    case UserPrompt::Icon::Warning:
        return QMessageBox::Warning;
    case UserPrompt::Icon::Error:
        return QMessageBox::Critical;
    case UserPrompt::Icon::Question:
        return QMessageBox::Question;
    case UserPrompt::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void WidgetUserPrompt::message(Icon icon, const QString& text, const QString& title)
{
    QMessageBox box(toBoxIcon(icon), title, text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool WidgetUserPrompt::question(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}
