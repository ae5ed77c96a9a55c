#include "InvoiceImport.h"

#include "Clock.h"
#include "DBClass.h"
#include "FieldTable.h"
#include "InvoiceConnection.h"
#include "UserPrompt.h"

using namespace Qt::Literals::StringLiterals;

InvoiceImport::InvoiceImport(DBClass& business, UserPrompt& prompt, const Clock& clock)
    : m_business(business), m_prompt(prompt), m_clock(clock)
{
}

bool InvoiceImport::IsVinStored(const QString& vin, bool* ok)
{
    return m_business.PayloadContains(vin, ok);
}

InvoiceImport::Outcome InvoiceImport::store(const ImportedInvoiceList& invoices, qint64 enterpriseId)
{
    Outcome outcome;
    const QString today = m_clock.today().toString(u"yyyy-MM-dd"_s);
    for (const ImportedInvoice& invoice : invoices) {
        // Without a VIN nothing tells whether the vehicle is declared already;
        // storing it would add the same declaration again on every poll.
        if (invoice.vin.isEmpty())
            continue;
        bool asked = false;
        const bool stored = IsVinStored(invoice.vin, &asked);
        if (asked && stored)
            continue;
        QString error;
        if (asked) {
            FieldTable d;
            d.append(u"TaxValues"_s, invoice.payload);
            d.append(u"FillDate"_s, today);
            d.append(u"EID"_s, QString::number(enterpriseId));
            d.appendSpare();
            qint64 id = 0;
            error = m_business.InsertRecRID(u"TaxValues"_s, d, u"ID"_s, id);
        }
        // A duplicate test that cannot run stops the run like a failed store:
        // storing blindly could declare a vehicle twice.
        if (!asked || !error.isEmpty()) {
            outcome.failed = true;
            m_prompt.error(storeFailedText());
            return outcome;
        }
        ++outcome.stored;
    }
    return outcome;
}

InvoiceImport::Outcome InvoiceImport::getRecordFrom_jdcxs_db(InvoiceConnection& connection, qint64 enterpriseId,
                                                             const QString& enterpriseName)
{
    const QDate today = m_clock.today();
    Outcome outcome;
    const std::optional<QString> number = connection.dealerNumber(enterpriseName);
    if (number) {
        const std::optional<ImportedInvoiceList> invoices =
            connection.invoices(*number, startDate(today), endDate(today));
        if (invoices)
            outcome = store(*invoices, enterpriseId);
    }
    connection.release();
    return outcome;
}
