#pragma once

#include "store/FieldTable.h"

#include <QList>
#include <QString>
#include <QStringList>

// One column of a dealer's row in the Enterprise table, with the editor box
// that holds it.
struct DealerColumn
{
    int index;       // the editor's box; it, not the screen order, ties the box to the column
    QString label;   // the box's caption
    QString column;  // the Enterprise column
    int maxLength;   // characters the box takes
    QString toolTip; // empty for none
};

// The one table of the dealer's nine columns. The schema, the store's add
// and change, the editor's boxes and its loading all read it.
namespace DealerColumns {

constexpr int Count = 9;

// The nine columns in the order the dealer operations take their values:
// Name, Address, Telephone, TaxerNo, DirectorNo, bankName, bankNo, TradeNo,
// RegistNo; the editor shows its boxes top to bottom in the same order.
const QList<DealerColumn>& all();

// The column held by editor box index; nullptr outside 0..8.
const DealerColumn* byIndex(int index);

// The nine columns' definitions for the table's creation.
QString definitions();

// The field/value table of one dealer: the nine values in column order.
FieldTable fieldTable(const QStringList& values);

} // namespace DealerColumns
