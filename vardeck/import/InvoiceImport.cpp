#include "import/InvoiceImport.h"

#include "common/DeclarationFields.h"
#include "import/DiskSpace.h"
#include "import/ImportText.h"
#include "import/InvoiceConnection.h"
#include "import/PendingDeclarations.h"
#include "import/StoreTransaction.h"
#include "platform/Clock.h"
#include "platform/UserPrompt.h"
#include "store/DBClass.h"
#include "store/FieldTable.h"
#include "store/TaxValuesRow.h"

using namespace Qt::Literals::StringLiterals;

InvoiceImport::InvoiceImport(DBClass& business, UserPrompt& prompt, const Clock& clock)
    : m_business(business), m_prompt(prompt), m_clock(clock), m_pending(business)
{
}

InvoiceImport::Outcome& InvoiceImport::Outcome::operator+=(const Outcome& more)
{
    stored += more.stored;
    failed = failed || more.failed;
    for (const QString& fault : more.faults) {
        if (!faults.contains(fault))
            faults.append(fault);
    }
    alreadyStored += more.alreadyStored;
    withoutVin += more.withoutVin;
    return *this;
}

ImportSummary InvoiceImport::summaryOf(const Outcome& outcome)
{
    ImportSummary summary;
    summary.stored = outcome.stored;
    summary.alreadyStored = outcome.alreadyStored;
    // The run ends at the first store that fails.
    summary.failed = outcome.failed ? 1 : 0;
    QList<ImportSummary::PassedOver> named;
    for (const QString& fault : outcome.faults)
        named.append({0, QString(), fault});
    for (const QString& number : outcome.withoutVin)
        named.append({0, number, ImportSummary::noVinText()});
    const int count = int(named.size());
    summary.passOver(named.mid(0, ImportSummary::MaxNamed), count);
    return summary;
}

bool InvoiceImport::isDeclared(const QString& vin, bool* ok)
{
    return m_pending.contains(vin, ok);
}

QString InvoiceImport::faultText(const ImportedInvoice& invoice)
{
    const DeclarationFields::Field* field = DeclarationFields::field(invoice.badField);
    const QString where = field && !field->caption.isEmpty() ? field->caption : invoice.badField;
    QString number = ImportText::shown(invoice.number);
    if (number.size() > 20)
        number = number.left(20) + u"…"_s;
    if (invoice.tooLong)
        return u"发票号码 %1:"_s.arg(number) + ImportText::tooLongText(where);
    return u"发票号码 %1:%2中含有无法识别的字符"_s.arg(number, where);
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

void InvoiceImport::noteReported(const QStringList& faults)
{
    for (const QString& fault : faults)
        m_reported.insert(fault);
}

InvoiceImport::Step InvoiceImport::storeOne(const ImportedInvoice& invoice, qint64 dealerId, Outcome* outcome)
{
    QStringList* faults = &outcome->faults;
    // Without a VIN nothing tells whether the vehicle is declared already;
    // storing it would add the same declaration again on every poll.
    if (invoice.vin.isEmpty()) {
        outcome->withoutVin.append(invoice.number);
        return Step::Skipped;
    }
    // A VIN that is not valid text, or longer than any field, is not
    // searched for; the invoice is at fault then, whatever is stored.
    if (ImportText::isValid(invoice.vin) && !invoice.tooLong) {
        bool asked = false;
        const bool stored = isDeclared(invoice.vin, &asked);
        // A duplicate test that cannot run counts as a failed store: storing
        // blindly could declare a vehicle twice.
        if (!asked)
            return Step::Failed;
        if (stored) {
            ++outcome->alreadyStored;
            return Step::Skipped;
        }
    }
    // Passed over alone, so the invoices after it are still stored.
    if (!invoice.badField.isEmpty()) {
        const QString fault = faultText(invoice);
        if (!faults->contains(fault))
            faults->append(fault);
        return Step::Skipped;
    }
    // Written with the rest of the batch.
    return m_pending.add(TaxValuesRow::forInsert(invoice.payload, m_clock.today(), dealerId)) ? Step::Stored
                                                                                              : Step::Failed;
}

InvoiceImport::Outcome InvoiceImport::store(const ImportedInvoiceList& invoices, qint64 dealerId)
{
    Outcome outcome;
    Outcome before;
    StoreTransaction::Batches hooks;
    hooks.lookAhead = [&](int from, int to) {
        QStringList vins;
        for (int i = from; i < to; ++i) {
            if (ImportText::isValid(invoices.at(i).vin) && !invoices.at(i).tooLong)
                vins.append(invoices.at(i).vin);
        }
        return m_pending.lookAhead(vins, to - from == 1);
    };
    hooks.write = [&] { return m_pending.write(); };
    hooks.store = [&](int i) {
        const Step step = storeOne(invoices.at(i), dealerId, &outcome);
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
        if (m_business.connectionMayComeBack()) {
            // A server that went away is named, so the clerk knows what to
            // fix; once, not at every poll while it stays away.
            const QString cause = m_business.connectionError();
            if (cause.isEmpty())
                m_prompt.error(failedText);
            else if (!m_serverAwayTold)
                m_prompt.error(storeFailedText() + u"\r\n"_s + cause);
            m_serverAwayTold = !cause.isEmpty();
        } else {
            m_prompt.error(DiskSpace::isFull(m_business.localFile(), m_business.GetErrInfo())
                               ? DiskSpace::fullText()
                               : failedText);
        }
        return false;
    };
    hooks.save = [&] { before = outcome; };
    hooks.restore = [&] {
        m_pending.clear();
        // A failure that ended the run stays told.
        const bool failed = outcome.failed;
        outcome = before;
        outcome.failed = failed;
    };
    StoreTransaction::storeInBatches(m_business, int(invoices.size()), hooks);
    m_pending.clear();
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
