#include "InvoiceImport.h"

#include "Clock.h"
#include "DBClass.h"
#include "DeclarationFields.h"
#include "DiskSpace.h"
#include "FieldTable.h"
#include "ImportText.h"
#include "InvoiceConnection.h"
#include "StoreTransaction.h"
#include "TaxValuesRow.h"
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

QString InvoiceImport::faultText(const ImportedInvoice& invoice)
{
    const DeclarationFields::Field* field = DeclarationFields::field(invoice.badField);
    const QString where = field && !field->caption.isEmpty() ? field->caption : invoice.badField;
    return u"发票号码 %1:%2中含有无法识别的字符"_s.arg(ImportText::shown(invoice.number), where);
}

QString InvoiceImport::faultsText(const QStringList& faults)
{
    return u"以下发票的数据有误,没有导入,请在开票软件中改正后再获取:\r\n"_s + faults.join(u"\r\n"_s);
}

bool InvoiceImport::reportFaults(const QStringList& faults)
{
    QStringList fresh;
    for (const QString& fault : faults) {
        if (!m_reported.contains(fault) && !fresh.contains(fault))
            fresh.append(fault);
    }
    if (fresh.isEmpty())
        return false;
    for (const QString& fault : std::as_const(fresh))
        m_reported.insert(fault);
    m_prompt.warning(faultsText(fresh));
    return true;
}

InvoiceImport::Step InvoiceImport::storeOne(const ImportedInvoice& invoice, qint64 dealerId,
                                            QStringList* faults)
{
    // Without a VIN nothing tells whether the vehicle is declared already;
    // storing it would add the same declaration again on every poll.
    if (invoice.vin.isEmpty())
        return Step::Skipped;
    // A VIN that is not valid text cannot be searched for; the invoice is
    // at fault then, whatever is stored.
    if (ImportText::isValid(invoice.vin)) {
        bool asked = false;
        const bool stored = isDeclared(invoice.vin, &asked);
        // A duplicate test that cannot run counts as a failed store: storing
        // blindly could declare a vehicle twice.
        if (!asked)
            return Step::Failed;
        if (stored)
            return Step::Skipped;
    }
    // Passed over alone, so the invoices after it are still stored.
    if (!invoice.badField.isEmpty()) {
        const QString fault = faultText(invoice);
        if (!faults->contains(fault))
            faults->append(fault);
        return Step::Skipped;
    }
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
        const Step step = storeOne(invoices.at(i), dealerId, &outcome.faults);
        if (step == Step::Stored)
            ++outcome.stored;
        return step;
    };
    hooks.failedAlone = [&](int, const QString& storeError) {
        // Those stored before stay. A store that could not even begin (the
        // write lock held elsewhere too long) says why.
        outcome.failed = true;
        const QString failedText = storeError.isEmpty() || !m_business.connectionError().isEmpty()
                                       ? storeFailedText()
                                       : storeFailedText() + u"\r\n"_s + storeError;
        if (m_business.isServer()) {
            // A server that went away is named, so the clerk knows what to
            // fix; once, not at every poll while it stays away.
            const QString cause = m_business.connectionError();
            if (cause.isEmpty())
                m_prompt.error(failedText);
            else if (!m_serverAwayTold)
                m_prompt.error(storeFailedText() + u"\r\n"_s + cause);
            m_serverAwayTold = !cause.isEmpty();
        } else {
            m_prompt.error(DiskSpace::isFull(m_business.databaseFile(), m_business.GetErrInfo())
                               ? DiskSpace::fullText()
                               : failedText);
        }
        return false;
    };
    hooks.save = [&] { storedBefore = outcome.stored; };
    hooks.restore = [&] { outcome.stored = storedBefore; };
    StoreTransaction::storeInBatches(m_business, int(invoices.size()), hooks);
    // Got through to the store: a later outage is news again.
    if (!outcome.failed && !invoices.isEmpty())
        m_serverAwayTold = false;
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
    reportFaults(outcome.faults);
    return outcome;
}
