/*
 * Builds the column/value rows for TaxValues inserts and updates. An insert starts from the
 * update's two columns, so both write the payload and FillDate the same way.
 */
#include "store/TaxValuesRow.h"

using namespace Qt::Literals::StringLiterals;

namespace TaxValuesRow {

QString dateText(const QDate& day)
{
    // The year has four digits and the month and day have two, joined by dashes, so the texts sort
    // as the days do.
    return day.toString(u"yyyy-MM-dd"_s);
}

FieldTable forInsert(const QString& payload, const QDate& day, qint64 dealerId, const FieldTable& more)
{
    FieldTable row = forUpdate(payload, day);
    row.append(u"EID"_s, QString::number(dealerId));
    for (int i = 0; i < more.columnCount(); ++i)
        row.append(more.name(i), more.value(i));
    row.appendSpare();
    return row;
}

FieldTable forUpdate(const QString& payload, const QDate& day)
{
    return {{u"TaxValues"_s, payload}, {u"FillDate"_s, dateText(day)}};
}

} // namespace TaxValuesRow
