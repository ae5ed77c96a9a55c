#pragma once

#include "declaration/DeclarationList.h"

#include <QObject>
#include <QString>

// cmbQueryValue without its widget: the dealer's recent declarations as items
// (with their VINs beside them), the selected item and the text in the box.
// The window shows it and reports the clerk's typing and choices back.
class QueryBox : public QObject
{
    Q_OBJECT

public:
    explicit QueryBox(QObject* parent = nullptr);

    const DeclarationList& items() const { return m_items; }
    // New items; as emptying the list does, this also empties the box and its selection.
    void setItems(const DeclarationList& items);

    // -1 when no item is selected.
    int currentIndex() const { return m_currentIndex; }
    // Selecting an item shows its text; -1 empties the box.
    void setCurrentIndex(int index);
    // The selected item's row ID, 0 when none is selected.
    qint64 currentId() const;

    QString text() const { return m_text; }
    // What the clerk types: the text no longer names a selected item.
    void setText(const QString& text);

signals:
    void itemsChanged();
    void currentChanged();

private:
    DeclarationList m_items;
    int m_currentIndex = -1;
    QString m_text;
};
