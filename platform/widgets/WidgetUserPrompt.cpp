#include "platform/widgets/WidgetUserPrompt.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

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

int WidgetUserPrompt::titleWidth(const QString& title)
{
    // The title bar's icon and its close button take about a bar's height
    // each, and the window manager keeps a margin around the text.
    const QFontMetrics metrics(QApplication::font());
    const int bar = qMax(QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight), metrics.height() + 8);
    return metrics.horizontalAdvance(title) + 3 * bar + 24;
}

std::unique_ptr<QMessageBox> WidgetUserPrompt::makeBox(Icon icon, const QString& text, const QString& title,
                                                       QMessageBox::StandardButtons buttons, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(toBoxIcon(icon), title, text, buttons, parent);
    // A short message makes a narrow box, whose title bar cuts the title; a
    // spacer across the box's grid widens it only as far as the title needs.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(titleWidth(title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

void WidgetUserPrompt::message(Icon icon, const QString& text, const QString& title)
{
    makeBox(icon, text, title, QMessageBox::Ok, m_parent)->exec();
}

namespace {
bool askWithDefault(std::unique_ptr<QMessageBox> box, QMessageBox::StandardButton preferred)
{
    box->setDefaultButton(preferred);
    return box->exec() == QMessageBox::Yes;
}
} // namespace

bool WidgetUserPrompt::question(const QString& text, const QString& title)
{
    return askWithDefault(makeBox(Icon::Question, text, title, QMessageBox::Yes | QMessageBox::No, m_parent),
                          QMessageBox::Yes);
}

bool WidgetUserPrompt::cautiousQuestion(const QString& text, const QString& title)
{
    return askWithDefault(makeBox(Icon::Question, text, title, QMessageBox::Yes | QMessageBox::No, m_parent),
                          QMessageBox::No);
}
