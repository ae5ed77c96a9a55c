#include "common/FieldNameList.h"

#include "common/DeclarationFields.h"

FieldNameList::FieldNameList() : m_names(DeclarationFields::names()) {}

QString FieldNameList::operator()(int index) const
{
    if (index < lowerBound() || index > upperBound())
        return QString();
    return m_names.at(index - 1);
}
