/*
 * Shows SelectNameWindow modally over the parent and returns its chosen ID, empty when nothing was
 * chosen.
 */
#include "declaration/ui/WidgetOwnerChooser.h"

#include "declaration/ui/SelectNameWindow.h"

std::optional<qint64> WidgetOwnerChooser::chooseOwner(const QList<Line>& lines)
{
    SelectNameWindow window(lines, m_prompt, m_parent);
    window.exec();
    return window.chosenId();
}
