#include "store/FieldTable.h"

FieldTable::FieldTable(int columns)
{
    for (int i = 0; i < columns; ++i)
        appendSpare();
}

FieldTable::FieldTable(std::initializer_list<std::pair<QString, QString>> pairs)
{
    for (const auto& [name, value] : pairs)
        append(name, value);
}

void FieldTable::set(int column, const QString& name, const QString& value)
{
    while (column >= columnCount())
        appendSpare();
    m_names[column] = name;
    m_values[column] = value;
}

void FieldTable::append(const QString& name, const QString& value)
{
    m_names.append(name);
    m_values.append(value);
}
