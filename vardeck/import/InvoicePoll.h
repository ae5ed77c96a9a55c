#pragma once

#include "import/InvoiceImport.h"
#include "import/InvoiceLogin.h"
#include "store/StoreLocation.h"

#include <QDate>
#include <QObject>
#include <QTimer>

class Clock;
class DBClass;
class InvoiceReader;
class QThread;
class UserPrompt;

// The main window's invoice poll and its update action: every 8 seconds, and when
// the clerk presses the data panel's update button, the current dealer's
// invoices of the last 90 days are read from the invoice software's data
// source and the new ones stored. Connecting, reading and passing over the
// invoices already declared happen on a worker thread; the last duplicate
// test and the stores happen here, on the thread of the business store. A run
// never starts while another is under way. A run the clerk asked for ends with
// the import's summary; the timer's runs show only what needs the clerk.
class InvoicePoll : public QObject
{
    Q_OBJECT

public:
    InvoicePoll(DBClass& business, UserPrompt& prompt, const Clock& clock, qint64 dealerId,
                const QString& dealerName, QObject* parent = nullptr);
    ~InvoicePoll() override;

    QString dataSource() const { return m_dataSource; }
    void setLogin(const InvoiceLogin& login) { m_login = login; }

    // Starts the timer; it runs until the poll is destroyed.
    void start();
    const QTimer& timer() const { return m_timer; }
    bool isBusy() const { return m_busy; }

    static constexpr int IntervalMs = 8000;
    // Invoices stored between two turns of the window's event loop.
    static constexpr int StoreSlice = 25;

public slots:
    // CurDataSource: the data source the next run connects to.
    void setDataSource(const QString& name) { m_dataSource = name; }
    // A tick of the timer; false when a run is still under way and none started.
    bool tick();
    // The data panel's update button: the same run.
    bool updateNow();

signals:
    // The date window of the run just started: startDate and endDate for the
    // data panel's pickers.
    void periodSet(const QDate& start, const QDate& end);
    // disPrint: hide the two print choices. After the panel's update, and
    // after a tick that stored something.
    void printChoicesHidden();
    // New declarations were stored: reload the recent and the full list.
    void declarationsStored(int count);
    // Every run ends with this, after the signals above.
    void runFinished(int stored);

public:
    // The update button's message when the data source could not be read.
    static QString readFailedText(const QString& dataSource, const QString& cause);

private:
    bool begin(bool manual);
    void onRead(quint64 run, bool ok, const QList<ImportedInvoice>& invoices, int declared,
                const QString& error);
    // Stores the next slice of what was read, then lets the window breathe.
    void storeNext();
    void finish();

    InvoiceImport m_import;
    UserPrompt& m_prompt;
    const Clock& m_clock;
    qint64 m_dealerId;
    QString m_dealerName;
    StoreLocation m_businessStore;
    QString m_dataSource;
    InvoiceLogin m_login;
    QTimer m_timer;
    QThread* m_thread;
    InvoiceReader* m_reader;
    quint64 m_run = 0;
    bool m_busy = false;
    bool m_manual = false;
    ImportedInvoiceList m_pending;
    qsizetype m_next = 0;
    InvoiceImport::Outcome m_outcome;
    bool m_readFailed = false;
    QString m_readError;
};
