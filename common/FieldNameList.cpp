#include "FieldNameList.h"

#include "DeclarationRecord.h"

FieldNameList::FieldNameList() : m_names(DeclarationRecord::names()) {}

QString FieldNameList::operator()(int index) const
{
    if (index < lowerBound() || index > upperBound())
        return QString();
    return m_names.at(index - 1);
}
