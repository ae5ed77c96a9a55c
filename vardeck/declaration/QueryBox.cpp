#include "declaration/QueryBox.h"

QueryBox::QueryBox(QObject* parent) : QObject(parent) {}

void QueryBox::setItems(const DeclarationList& items)
{
    m_items = items;
    m_currentIndex = -1;
    m_text.clear();
    emit itemsChanged();
}

void QueryBox::setCurrentIndex(int index)
{
    if (index < -1 || index >= m_items.count())
        return;
    m_currentIndex = index;
    m_text = index < 0 ? QString() : m_items.text(index);
    emit currentChanged();
}

qint64 QueryBox::currentId() const
{
    return m_currentIndex < 0 ? 0 : m_items.id(m_currentIndex);
}

void QueryBox::setText(const QString& text)
{
    if (text == m_text && m_currentIndex < 0)
        return;
    m_text = text;
    m_currentIndex = -1;
    emit currentChanged();
}
