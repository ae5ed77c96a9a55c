#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One invoice read from the invoice software, made into what the store needs:
// the declaration's payload and the VIN the duplicate test looks for.
struct ImportedInvoice
{
    QString payload;
    QString vin;    // trimmed; empty when the invoice names none
    QString number; // the invoice number, for telling the clerk which one is at fault
    // The field whose text cannot be stored (half a surrogate pair, or longer
    // than any field holds); empty when the invoice can be stored.
    QString badField;
    bool tooLong = false; // badField is too long rather than not valid text
};

using ImportedInvoiceList = QList<ImportedInvoice>;
Q_DECLARE_METATYPE(ImportedInvoice)
