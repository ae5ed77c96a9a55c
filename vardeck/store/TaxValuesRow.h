#pragma once

#include "store/FieldTable.h"

#include <QDate>
#include <QString>

// The field/value tables of a stored declaration's row in TaxValues, as the
// window's add and change and the two imports write it.
namespace TaxValuesRow {

// A new row: the payload, the day it is stored and the dealer it belongs to,
// then the columns of more (the backup import's), then the empty spare column.
FieldTable forInsert(const QString& payload, const QDate& day, qint64 dealerId, const FieldTable& more = {});

// A changed row: the payload and the day it is changed; the dealer stays.
FieldTable forUpdate(const QString& payload, const QDate& day);

// How FillDate (and the backup import's RKRQ) is written.
QString dateText(const QDate& day);

} // namespace TaxValuesRow
