#pragma once

#include "declaration/OwnerChooser.h"

#include <QDialog>

#include <optional>

class QPushButton;
class QTreeWidget;
class UserPrompt;

// frmSelectName: the declarations a search found, buyer name and VIN in two
// columns; the clerk chooses one with the button or a double click.
class SelectNameWindow : public QDialog
{
    Q_OBJECT

public:
    SelectNameWindow(const QList<OwnerChooser::Line>& lines, UserPrompt& prompt, QWidget* parent = nullptr);

    QTreeWidget* lstSelect() const { return m_list; }
    QPushButton* cmdSelect() const { return m_select; }
    // The chosen line's ID; no value until a line is chosen.
    std::optional<qint64> chosenId() const { return m_chosen; }

    // cmdSelect and a double click: the selected line, or a message when none is selected.
    void choose();

protected:
    void showEvent(QShowEvent* event) override;

private:
    UserPrompt& m_prompt;
    QTreeWidget* m_list;
    QPushButton* m_select;
    std::optional<qint64> m_chosen;
};
