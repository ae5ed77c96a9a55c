/*
 * Keeps buyer names, row IDs and VINs in three lists that stay index-aligned: each change touches
 * the same position in every list it alters, so item i of each describes one row, and search joins
 * them.
 */
#include "declaration/DeclarationList.h"

void DeclarationList::clear()
{
    m_names.clear();
    m_ids.clear();
    m_vins.clear();
}

void DeclarationList::append(const QString& name, qint64 id, const QString& vin)
{
    m_names.append(name);
    m_ids.append(id);
    m_vins.append(vin);
}

void DeclarationList::prepend(const QString& name, qint64 id, const QString& vin)
{
    m_names.prepend(name);
    m_ids.prepend(id);
    m_vins.prepend(vin);
}

// The row ID at index is kept. There is no bounds check here, so index must lie in 0 to count()-1.
void DeclarationList::replace(int index, const QString& name, const QString& vin)
{
    m_names[index] = name;
    m_vins[index] = vin;
}

void DeclarationList::removeAt(int index)
{
    m_names.removeAt(index);
    m_ids.removeAt(index);
    m_vins.removeAt(index);
}

void DeclarationList::reserve(qsizetype size)
{
    m_names.reserve(size);
    m_ids.reserve(size);
    m_vins.reserve(size);
}

QList<OwnerChooser::Line> DeclarationList::search(const QString& typed) const
{
    QList<OwnerChooser::Line> lines;
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        // An empty typed is contained in every name, so every item is listed.
        if (m_names.at(i).contains(typed, Qt::CaseSensitive))
            lines.append({QString(m_names.at(i) + u'\t' + m_vins.at(i)), m_ids.at(i)});
    }
    return lines;
}
