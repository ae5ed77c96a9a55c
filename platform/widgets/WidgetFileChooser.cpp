#include "WidgetFileChooser.h"

#include <QFileDialog>

std::optional<QString> WidgetFileChooser::openFileName(const QString& caption, const QString& proposedName,
                                                       const QString& filter)
{
    const QString name = QFileDialog::getOpenFileName(m_parent, caption, proposedName, filter);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> WidgetFileChooser::saveFileName(const QString& caption, const QString& proposedName,
                                                       const QString& filter)
{
    const QString name = QFileDialog::getSaveFileName(m_parent, caption, proposedName, filter);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}
