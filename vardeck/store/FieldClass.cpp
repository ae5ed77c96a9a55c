#include "store/FieldClass.h"

FieldClass fieldClassOfDeclaredType(const QString& declaredType)
{
    const QString t = declaredType.trimmed().toUpper();
    if (t.isEmpty())
        return FieldClass::Bare;
    // Checked before INT so that DATETIME and friends are not taken for numbers.
    if (t.startsWith(u"DATE") || t.startsWith(u"TIME"))
        return FieldClass::Date;
    if (t.contains(u"INT") || t.startsWith(u"REAL") || t.startsWith(u"DOUBLE") || t.startsWith(u"FLOAT") ||
        t.startsWith(u"NUMERIC") || t.startsWith(u"DECIMAL") || t.startsWith(u"COUNTER"))
        return FieldClass::Number;
    if (t.contains(u"CHAR") || t.contains(u"TEXT") || t.contains(u"CLOB") || t.startsWith(u"MEMO") ||
        t.startsWith(u"BLOB"))
        return FieldClass::Text;
    return FieldClass::Bare;
}
