#include "InvoiceReader.h"

#include "InvoiceConnection.h"

void InvoiceReader::read(quint64 run, const QString& dataSource, const QString& user, const QString& password,
                         const QString& sellerName, const QDate& start, const QDate& end)
{
    InvoiceConnection connection;
    std::optional<ImportedInvoiceList> invoices;
    if (connection.OpenConnectionParadox7(dataSource, InvoiceLogin{user, password})) {
        if (const std::optional<QString> number = connection.dealerNumber(sellerName))
            invoices = connection.invoices(*number, start, end);
    }
    connection.release();
    emit finished(run, invoices.has_value(), invoices.value_or(ImportedInvoiceList()));
}
