#include "InvoiceReader.h"

#include "DBClass.h"
#include "InvoiceConnection.h"

#include <memory>

namespace {

// Drops the invoices the store already holds and those without a VIN, which
// are never stored. Kept when the store cannot be asked: the window's own
// test then decides and reports.
ImportedInvoiceList possiblyNew(const ImportedInvoiceList& invoices, const QString& businessFile)
{
    ImportedInvoiceList out;
    std::unique_ptr<DBClass> business;
    for (const ImportedInvoice& invoice : invoices) {
        if (invoice.vin.isEmpty())
            continue;
        if (!business)
            business = std::make_unique<DBClass>(businessFile);
        bool ok = false;
        if (business->isConnected() && business->PayloadContains(invoice.vin, &ok) && ok)
            continue;
        out.append(invoice);
    }
    return out;
}

} // namespace

void InvoiceReader::read(quint64 run, const QString& dataSource, const QString& user, const QString& password,
                         const QString& sellerName, const QDate& start, const QDate& end,
                         const QString& businessFile)
{
    InvoiceConnection connection;
    std::optional<ImportedInvoiceList> invoices;
    if (connection.OpenConnectionParadox7(dataSource, InvoiceLogin{user, password})) {
        if (const std::optional<QString> number = connection.dealerNumber(sellerName))
            invoices = connection.invoices(*number, start, end);
    }
    connection.release();
    if (invoices && !businessFile.isEmpty())
        invoices = possiblyNew(*invoices, businessFile);
    emit finished(run, invoices.has_value(), invoices.value_or(ImportedInvoiceList()));
}
