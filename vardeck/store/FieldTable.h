#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

// The field/value table of InsertRec and UpdateRec: column names in one row,
// the values as typed in the other, columns indexed 0 to upperBound().
class FieldTable
{
public:
    FieldTable() = default;
    // A table of `columns` empty columns, to be filled with set().
    explicit FieldTable(int columns);
    FieldTable(std::initializer_list<std::pair<QString, QString>> pairs);

    void set(int column, const QString& name, const QString& value);
    void append(const QString& name, const QString& value);
    // The empty column that the business store's callers put after the pairs.
    void appendSpare() { append(QString(), QString()); }

    int columnCount() const { return static_cast<int>(m_names.size()); }
    int upperBound() const { return columnCount() - 1; }
    QString name(int column) const { return m_names.value(column); }
    QString value(int column) const { return m_values.value(column); }
    bool isEmptyColumn(int column) const { return name(column).isEmpty() && value(column).isEmpty(); }

private:
    QStringList m_names;
    QStringList m_values;
};
