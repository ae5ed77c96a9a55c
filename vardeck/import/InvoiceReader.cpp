#include "import/InvoiceReader.h"

#include "import/InvoiceConnection.h"
#include "store/DBClass.h"

using namespace Qt::Literals::StringLiterals;

InvoiceReader::InvoiceReader(QObject* parent) : QObject(parent) {}

InvoiceReader::~InvoiceReader() = default;

// Drops the invoices the store already holds. Kept when the store cannot be
// asked: the window's own test then decides and reports. Those without a VIN
// are kept for the window to name.
ImportedInvoiceList InvoiceReader::possiblyNew(const ImportedInvoiceList& invoices,
                                               const StoreLocation& business, int* declared)
{
    const bool elsewhere = !m_business || !m_business->location().sameStore(business);
    // A store that connects again by itself is kept; one that failed for good is opened anew.
    if (elsewhere || (!m_business->connectionMayComeBack() && !m_business->isConnected())) {
        m_business = std::make_unique<DBClass>(business);
        m_dataVersion = -1;
    }
    // The count changes whenever another connection, the window's
    // included, has committed a change. Where the store keeps no such
    // count every run asks it about every VIN.
    const qint64 current = m_business->changeCount().value_or(-2);
    if (current < 0 || current != m_dataVersion)
        m_declared.clear();
    m_dataVersion = current;

    ImportedInvoiceList out;
    for (const ImportedInvoice& invoice : invoices) {
        if (invoice.vin.isEmpty() || invoice.tooLong) {
            out.append(invoice);
            continue;
        }
        if (m_declared.contains(invoice.vin)) {
            ++*declared;
            continue;
        }
        bool ok = false;
        if (m_business->PayloadContains(invoice.vin, &ok) && ok) {
            m_declared.insert(invoice.vin);
            ++*declared;
            continue;
        }
        out.append(invoice);
    }
    return out;
}

void InvoiceReader::read(quint64 run, const QString& dataSource, const QString& user, const QString& password,
                         const QString& sellerName, const QDate& start, const QDate& end,
                         const StoreLocation& business)
{
    InvoiceConnection connection;
    std::optional<ImportedInvoiceList> invoices;
    if (connection.open(dataSource, InvoiceLogin{user, password})) {
        if (const std::optional<QString> number = connection.dealerNumber(sellerName))
            invoices = connection.invoices(*number, start, end);
    }
    const QString error = invoices ? QString() : connection.lastError();
    connection.release();
    int declared = 0;
    if (invoices && !business.isEmpty())
        invoices = possiblyNew(*invoices, business, &declared);
    emit finished(run, invoices.has_value(), invoices.value_or(ImportedInvoiceList()), declared, error);
}
