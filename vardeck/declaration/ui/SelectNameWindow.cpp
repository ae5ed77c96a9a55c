/*
 * Lists search hits in a modal dialog with one row per line, and each row keeps the line's ID in
 * its user role. choose reads that ID from the selected row, stores it and accepts. Closing the
 * dialog any other way leaves chosenId without a value.
 */
#include "declaration/ui/SelectNameWindow.h"

#include "platform/UserPrompt.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

SelectNameWindow::SelectNameWindow(const QList<OwnerChooser::Line>& lines, UserPrompt& prompt,
                                   QWidget* parent)
    : QDialog(parent), m_prompt(prompt)
{
    setWindowTitle(u"选择车主信息"_s);
    setObjectName(u"frmSelectName"_s);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(u"lstSelect"_s);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({u"车主名称"_s, u"底盘号"_s});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setSectionsMovable(false);
    for (const OwnerChooser::Line& line : lines) {
        // Each line is "name TAB VIN"; the two parts stand under their headings.
        const qsizetype tab = line.text.indexOf(u'\t');
        auto* item =
            new QTreeWidgetItem(m_list, {line.text.left(tab), tab < 0 ? QString() : line.text.mid(tab + 1)});
        item->setData(0, Qt::UserRole, line.id);
    }
    m_list->resizeColumnToContents(0);
    // The content width plus 16 pixels, at least 160: 100 gives 160, 200 gives 216.
    m_list->setColumnWidth(0, qMax(m_list->columnWidth(0) + 16, 160));
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &SelectNameWindow::choose);

    m_select = new QPushButton(u"选择"_s, this);
    m_select->setObjectName(u"cmdSelect"_s);
    // Enter on a highlighted row chooses it: the list passes Enter on to the dialog.
    m_select->setDefault(true);
    connect(m_select, &QPushButton::clicked, this, &SelectNameWindow::choose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(m_select, 0, Qt::AlignRight);
    resize(420, 300);
}

void SelectNameWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus goes to the list only when it has rows, so arrow keys and Enter act on it at once.
    if (m_list->topLevelItemCount() > 0)
        m_list->setFocus();
}

void SelectNameWindow::choose()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // With nothing selected the dialog stays open after the warning, and chosenId keeps its
    // earlier value.
    if (selected.isEmpty()) {
        m_prompt.warning(u"没有选择车主名称！"_s);
        return;
    }
    // Single selection means at most one item here; the ID is stored before accept so chosenId
    // holds it once exec returns.
    m_chosen = selected.first()->data(0, Qt::UserRole).toLongLong();
    accept();
}
