#include "import/InvoicePoll.h"

#include "import/InvoiceReader.h"
#include "platform/Clock.h"
#include "platform/UserPrompt.h"
#include "store/DBClass.h"

#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace {
// A connection attempt gives up after its login timeout; closing the window
// waits at most this long for a read under way.
constexpr unsigned long ReaderStopWaitMs = 15000;
} // namespace

InvoicePoll::InvoicePoll(DBClass& business, UserPrompt& prompt, const Clock& clock, qint64 dealerId,
                         const QString& dealerName, QObject* parent)
    : QObject(parent), m_import(business, prompt, clock), m_prompt(prompt), m_clock(clock),
      m_dealerId(dealerId), m_dealerName(dealerName), m_businessStore(business.location()),
      m_thread(new QThread), m_reader(new InvoiceReader)
{
    m_timer.setObjectName(u"Timer2"_s);
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &InvoicePoll::tick);

    m_thread->setObjectName(u"invoice reader"_s);
    m_reader->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_reader, &QObject::deleteLater);
    connect(m_reader, &InvoiceReader::finished, this, &InvoicePoll::onRead, Qt::QueuedConnection);
    m_thread->start();
}

InvoicePoll::~InvoicePoll()
{
    m_timer.stop();
    disconnect(m_reader, nullptr, this, nullptr);
    m_thread->quit();
    if (m_thread->wait(ReaderStopWaitMs)) {
        delete m_thread;
    } else {
        // A driver call that never returns: leave the thread to finish on its
        // own rather than take the program down with it.
        m_thread->setParent(nullptr);
        connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    }
}

void InvoicePoll::start()
{
    m_timer.start();
}

bool InvoicePoll::tick()
{
    return begin(false);
}

bool InvoicePoll::updateNow()
{
    return begin(true);
}

bool InvoicePoll::begin(bool manual)
{
    if (m_busy)
        return false;
    m_busy = true;
    m_manual = manual;
    if (manual)
        m_import.tellServerAgain();
    const QDate today = m_clock.today();
    const QDate start = InvoiceImport::startDate(today);
    const QDate end = InvoiceImport::endDate(today);
    emit periodSet(start, end);

    const quint64 run = ++m_run;
    InvoiceReader* reader = m_reader;
    QMetaObject::invokeMethod(
        m_reader,
        [reader, run, dataSource = m_dataSource, login = m_login, seller = m_dealerName, start, end,
         store = m_businessStore] {
            reader->read(run, dataSource, login.user, login.password, seller, start, end, store);
        },
        Qt::QueuedConnection);
    return true;
}

QString InvoicePoll::readFailedText(const QString& dataSource, const QString& cause)
{
    QString text = u"没有读到开票软件的数据,请检查数据源“%1”的设置!!"_s.arg(dataSource);
    if (!cause.isEmpty())
        text += u"(原因:"_s + cause + u")"_s;
    return text;
}

void InvoicePoll::onRead(quint64 run, bool ok, const QList<ImportedInvoice>& invoices, int declared,
                         const QString& error)
{
    if (run != m_run || !m_busy)
        return;
    m_pending = ok ? invoices : ImportedInvoiceList();
    m_next = 0;
    m_outcome = InvoiceImport::Outcome();
    m_outcome.alreadyStored = declared;
    m_readFailed = !ok;
    m_readError = error;
    storeNext();
}

void InvoicePoll::storeNext()
{
    const qsizetype count = qMin<qsizetype>(StoreSlice, m_pending.size() - m_next);
    // The store's failure message may keep this call open for a while; ticks
    // meanwhile find the poll busy.
    const InvoiceImport::Outcome outcome = m_import.store(m_pending.mid(m_next, count), m_dealerId);
    m_outcome += outcome;
    m_next += count;
    if (!outcome.failed && m_next < m_pending.size()) {
        QTimer::singleShot(0, this, &InvoicePoll::storeNext);
        return;
    }
    finish();
}

void InvoicePoll::finish()
{
    m_pending.clear();
    const int stored = m_outcome.stored;
    if (m_manual || stored > 0)
        emit printChoicesHidden();
    if (stored > 0)
        emit declarationsStored(stored);
    if (m_manual) {
        // The clerk asked: one message tells what the run did, the invoices
        // at fault among it; they are not told again at the next ticks.
        m_import.noteReported(m_outcome.faults);
        if (m_readFailed)
            m_prompt.warning(readFailedText(m_dataSource, m_readError));
        else
            m_prompt.information(InvoiceImport::summaryOf(m_outcome).messageText());
    } else {
        // Told once, and not again at the next ticks.
        m_import.reportFaults(m_outcome.faults);
    }
    m_outcome = InvoiceImport::Outcome();
    m_busy = false;
    emit runFinished(stored);
}
