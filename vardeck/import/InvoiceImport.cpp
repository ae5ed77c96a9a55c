#include "InvoiceImport.h"

#include "Clock.h"
#include "DBClass.h"
#include "FieldTable.h"
#include "TaxValuesRow.h"
#include "InvoiceConnection.h"
#include "StoreTransaction.h"
#include "UserPrompt.h"


using namespace Qt::Literals::StringLiterals;

InvoiceImport::InvoiceImport(DBClass& business, UserPrompt& prompt, const Clock& clock)
    : m_business(business), m_prompt(prompt), m_clock(clock)
{
}

bool InvoiceImport::isDeclared(const QString& vin, bool* ok)
{
    return m_business.PayloadContains(vin, ok);
}

InvoiceImport::Step InvoiceImport::storeOne(const ImportedInvoice& invoice, qint64 dealerId)
{
    // Without a VIN nothing tells whether the vehicle is declared already;
    // storing it would add the same declaration again on every poll.
    if (invoice.vin.isEmpty())
        return Step::Skipped;
    bool asked = false;
    const bool stored = isDeclared(invoice.vin, &asked);
    // A duplicate test that cannot run counts as a failed store: storing
    // blindly could declare a vehicle twice.
    if (!asked)
        return Step::Failed;
    if (stored)
        return Step::Skipped;
    const FieldTable d = TaxValuesRow::forInsert(invoice.payload, m_clock.today(), dealerId);
    qint64 id = 0;
    return m_business.InsertRecRID(u"TaxValues"_s, d, u"ID"_s, id).isEmpty() ? Step::Stored : Step::Failed;
}

InvoiceImport::Outcome InvoiceImport::store(const ImportedInvoiceList& invoices, qint64 dealerId)
{
    Outcome outcome;
    int storedBefore = 0;
    StoreTransaction::Batches hooks;
    hooks.store = [&](int i) {
        const Step step = storeOne(invoices.at(i), dealerId);
        if (step == Step::Stored)
            ++outcome.stored;
        return step;
    };
    hooks.failedAlone = [&](int) {
        // Those stored before stay.
        outcome.failed = true;
        m_prompt.error(storeFailedText());
        return false;
    };
    hooks.save = [&] { storedBefore = outcome.stored; };
    hooks.restore = [&] { outcome.stored = storedBefore; };
    StoreTransaction::storeInBatches(m_business, int(invoices.size()), hooks);
    return outcome;
}

InvoiceImport::Outcome InvoiceImport::importFrom(InvoiceConnection& connection, qint64 dealerId,
                                                 const QString& dealerName)
{
    const QDate today = m_clock.today();
    Outcome outcome;
    const std::optional<QString> number = connection.dealerNumber(dealerName);
    if (number) {
        const std::optional<ImportedInvoiceList> invoices =
            connection.invoices(*number, startDate(today), endDate(today));
        if (invoices)
            outcome = store(*invoices, dealerId);
    }
    connection.release();
    return outcome;
}
