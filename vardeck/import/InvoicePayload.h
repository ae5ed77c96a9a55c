#pragma once

#include "import/ImportedInvoice.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>

// Turns one row of the invoice software's bdjdcxstyfp table into the 29 values
// of a declaration. The row is keyed by lower-case column name; a missing key
// or a null value stands for a database NULL.
class InvoicePayload
{
public:
    // The 29 values in payload order.
    static QStringList values(const QVariantHash& row, const QString& dealerNumber);
    // The values joined by line feeds, with the trimmed VIN beside them.
    static ImportedInvoice invoice(const QVariantHash& row, const QString& dealerNumber);

    // zzssl as a fraction: 0.17 gives "17%"; any rate but 17, 13, 6 and 4 per
    // cent, a text that is no number and NULL give "不含税".
    static QString rateText(const QVariant& zzssl);
    // cllx as the item of the vehicle type list; NULL gives "汽车".
    static QString vehicleTypeText(const QVariant& cllx);
    // kprq as yyyyMMdd; empty for NULL or a text that is no date.
    static QString dateText(const QVariant& kprq);

    static QString noRateText() { return QStringLiteral("不含税"); }
};
