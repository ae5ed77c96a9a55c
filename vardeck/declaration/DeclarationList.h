#pragma once

#include "declaration/OwnerChooser.h"

#include <QList>
#include <QString>

// A list of stored declarations with its hidden companion, index-aligned:
// item i is a buyer name with its row ID, and the companion's item i is the
// VIN of the same row.
class DeclarationList
{
public:
    void clear();
    void append(const QString& name, qint64 id, const QString& vin);
    void reserve(qsizetype size);
    // The changes a save makes, without reading the list again.
    void prepend(const QString& name, qint64 id, const QString& vin);
    void replace(int index, const QString& name, const QString& vin);
    void removeAt(int index);
    // The index of the item with this row ID, -1 when none.
    int indexOfId(qint64 id) const { return int(m_ids.indexOf(id)); }

    int count() const { return int(m_names.size()); }
    bool isEmpty() const { return m_names.isEmpty(); }
    QString text(int index) const { return m_names.value(index); }
    qint64 id(int index) const { return m_ids.value(index); }
    QString copy(int index) const { return m_vins.value(index); }

    // The lines "name TAB VIN" of the items whose name contains typed (exact,
    // case-sensitive; an empty text is in every name), in list order.
    QList<OwnerChooser::Line> search(const QString& typed) const;

private:
    QList<QString> m_names;
    QList<qint64> m_ids;
    QList<QString> m_vins;
};
