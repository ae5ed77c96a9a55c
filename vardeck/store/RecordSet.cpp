/*
 * Holds the rows of one query result with a read position over them, for the store's callers to
 * walk row by row. The names, classes and rows sit in one const Data block behind a shared_ptr, so
 * copies share them, while each copy keeps its own m_position. Columns are looked up by a
 * case-insensitive linear scan. Any lookup that misses, whether an unknown name, a bad index or a
 * read past the last row, yields an invalid QVariant rather than failing.
 */
#include "store/RecordSet.h"

#include <QDate>
#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

RecordSet::RecordSet() : m_data(std::make_shared<Data>()) {}

RecordSet::RecordSet(const QStringList& names, const QList<FieldClass>& classes, QList<QVariantList> rows)
    : m_data(std::make_shared<Data>(Data{names, classes, std::move(rows)}))
{
}

int RecordSet::recordCount() const
{
    return static_cast<int>(m_data->rows.size());
}

void RecordSet::moveNext()
{
    if (!atEnd())
        ++m_position;
}

int RecordSet::fieldCount() const
{
    return static_cast<int>(m_data->names.size());
}

QString RecordSet::fieldName(int index) const
{
    return m_data->names.value(index);
}

int RecordSet::fieldIndex(const QString& name) const
{
    // The first match wins, so if two columns differ only in case, the later one cannot be reached
    // by name.
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_data->names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

FieldClass RecordSet::fieldClass(int index) const
{
    // An out-of-range index gives Bare, and so does the -1 from an unknown name.
    return m_data->classes.value(index, FieldClass::Bare);
}

FieldClass RecordSet::fieldClass(const QString& name) const
{
    return fieldClass(fieldIndex(name));
}

QVariant RecordSet::value(int index) const
{
    // An unknown name reaches here as -1 from fieldIndex, and reading past the last row is caught
    // by atEnd(), so both give an invalid QVariant.
    if (atEnd() || index < 0 || index >= fieldCount())
        return {};
    return m_data->rows.at(m_position).at(index);
}

QVariant RecordSet::value(const QString& name) const
{
    return value(fieldIndex(name));
}

QString RecordSet::text(const QString& name) const
{
    const QVariant v = value(name);
    if (v.isNull())
        return {};
    // Dates come back in the same ISO form the store binds them in, with a space before the time.
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    return v.toString();
}
