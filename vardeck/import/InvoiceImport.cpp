#include "InvoiceImport.h"

#include "Clock.h"
#include "DBClass.h"
#include "FieldTable.h"
#include "InvoiceConnection.h"
#include "StoreTransaction.h"
#include "UserPrompt.h"

#include <QElapsedTimer>

using namespace Qt::Literals::StringLiterals;

InvoiceImport::InvoiceImport(DBClass& business, UserPrompt& prompt, const Clock& clock)
    : m_business(business), m_prompt(prompt), m_clock(clock)
{
}

bool InvoiceImport::IsVinStored(const QString& vin, bool* ok)
{
    return m_business.PayloadContains(vin, ok);
}

InvoiceImport::Step InvoiceImport::storeOne(const ImportedInvoice& invoice, qint64 enterpriseId)
{
    // Without a VIN nothing tells whether the vehicle is declared already;
    // storing it would add the same declaration again on every poll.
    if (invoice.vin.isEmpty())
        return Step::Skipped;
    bool asked = false;
    const bool stored = IsVinStored(invoice.vin, &asked);
    // A duplicate test that cannot run counts as a failed store: storing
    // blindly could declare a vehicle twice.
    if (!asked)
        return Step::Failed;
    if (stored)
        return Step::Skipped;
    FieldTable d;
    d.append(u"TaxValues"_s, invoice.payload);
    d.append(u"FillDate"_s, m_clock.today().toString(u"yyyy-MM-dd"_s));
    d.append(u"EID"_s, QString::number(enterpriseId));
    d.appendSpare();
    qint64 id = 0;
    return m_business.InsertRecRID(u"TaxValues"_s, d, u"ID"_s, id).isEmpty() ? Step::Stored : Step::Failed;
}

InvoiceImport::Outcome InvoiceImport::store(const ImportedInvoiceList& invoices, qint64 enterpriseId)
{
    Outcome outcome;
    StoreTransaction batch(m_business);
    const int count = int(invoices.size());
    int oneByOneUntil = -1; // after a failed batch, its records go one at a time
    int i = 0;
    while (i < count) {
        const int from = i;
        const int storedBefore = outcome.stored;
        const bool batched = i > oneByOneUntil && batch.begin();
        QElapsedTimer timer;
        timer.start();
        bool failed = false;
        int end = from;
        while (end < count) {
            const Step step = storeOne(invoices.at(end), enterpriseId);
            if (step == Step::Failed) {
                failed = true;
                break;
            }
            if (step == Step::Stored)
                ++outcome.stored;
            ++end;
            if (!batched || end - from >= StoreTransaction::MaxRecords ||
                timer.elapsed() >= StoreTransaction::MaxMilliseconds)
                break;
        }
        if (batched && (failed || !batch.commit())) {
            batch.rollback();
            outcome.stored = storedBefore;
            oneByOneUntil = failed ? end : end - 1;
            i = from;
            continue;
        }
        if (failed) {
            // Those stored before stay.
            outcome.failed = true;
            m_prompt.error(storeFailedText());
            return outcome;
        }
        i = end;
    }
    return outcome;
}

InvoiceImport::Outcome InvoiceImport::getRecordFrom_jdcxs_db(InvoiceConnection& connection,
                                                             qint64 enterpriseId,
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
