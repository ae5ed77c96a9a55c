#pragma once

#include <QString>
#include <QStringList>

// The 29 field names addressed 1..29, the way every loop over a declaration
// walks them. A value: changing a copy never changes the library's order.
class FieldNameList
{
public:
    FieldNameList();

    int lowerBound() const { return 1; }
    int upperBound() const { return int(m_names.size()); }

    // 1-based; an index outside lowerBound()..upperBound() gives the empty text.
    QString operator()(int index) const;

    // 0-based view for range-for and Qt containers.
    const QStringList& toStringList() const { return m_names; }
    QStringList::const_iterator begin() const { return m_names.cbegin(); }
    QStringList::const_iterator end() const { return m_names.cend(); }

private:
    QStringList m_names;
};
