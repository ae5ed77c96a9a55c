#pragma once

#include "import/StoreTransaction.h"

#include "import/ImportSummary.h"
#include "import/ImportedInvoice.h"
#include "import/InvoiceLogin.h"
#include "import/PendingDeclarations.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

class Clock;
class DBClass;
class InvoiceConnection;
class UserPrompt;

// The store half of the import from the invoice software's database: one new
// declaration of the current dealer for each invoice whose vehicle is not yet
// declared. Runs on the thread that owns the business store.
class InvoiceImport
{
public:
    struct Outcome
    {
        int stored = 0;
        bool failed = false; // a store or duplicate test failed; the message was shown
        // One line for each invoice that cannot be stored for what it holds:
        // its number and what is wrong. Not yet shown; see reportFaults.
        QStringList faults;
        int alreadyStored = 0; // declared before, passed over
        // The numbers of the invoices without a VIN: nothing tells whether
        // they are declared, so they are never stored.
        QStringList withoutVin;

        Outcome& operator+=(const Outcome& more);
    };

    InvoiceImport(DBClass& business, UserPrompt& prompt, const Clock& clock);

    // The date window of every run: the last 90 days up to tomorrow.
    static QDate startDate(const QDate& today) { return today.addDays(-90); }
    static QDate endDate(const QDate& today) { return today.addDays(1); }

    // Whether any stored payload, of any dealer, contains the VIN. ok is false
    // when the store could not be asked.
    bool isDeclared(const QString& vin, bool* ok = nullptr);

    // Stores the invoices in order, skipping those already declared, those
    // without a VIN and those whose text cannot be stored (listed in the
    // outcome's faults); the first failure of the store shows "自动获取数据时出错!!"
    // (or that the disk is full) and ends, keeping those stored before. The
    // stores go in batches of one transaction each. A server store that
    // cannot be reached is told once, with its cause, until a run gets
    // through to it again (or tellServerAgain).
    Outcome store(const ImportedInvoiceList& invoices, qint64 dealerId);
    // The next failure to reach the server is told even if told before: the
    // clerk asked for this run.
    void tellServerAgain() { m_serverAwayTold = false; }
    // Shows the faults not shown before by this import, in one message; an
    // invoice at fault is told once, not at every poll. True when something
    // was shown.
    bool reportFaults(const QStringList& faults);
    // The faults were told some other way: not again by reportFaults.
    void noteReported(const QStringList& faults);

    // One whole run on this thread, for vardeck-cli: reads the dealer's
    // invoices of the date window through the open connection and stores
    // them. A connection or query that fails imports nothing, quietly.
    Outcome importFrom(InvoiceConnection& connection, qint64 dealerId, const QString& dealerName);

    static QString storeFailedText() { return QStringLiteral("自动获取数据时出错!!"); }
    // The outcome as the clerk reads it after asking for a run.
    static ImportSummary summaryOf(const Outcome& outcome);
    // One line of the faults message.
    static QString faultText(const ImportedInvoice& invoice);
    static QString faultsText(const QStringList& faults);

private:
    using Step = StoreTransaction::Step;
    Step storeOne(const ImportedInvoice& invoice, qint64 dealerId, Outcome* outcome);

    DBClass& m_business;
    UserPrompt& m_prompt;
    const Clock& m_clock;
    // The batch under way's declarations, while invoices are stored.
    PendingDeclarations m_pending;
    QSet<QString> m_reported;
    bool m_serverAwayTold = false;
};
