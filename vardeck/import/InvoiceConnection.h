#pragma once

#include "import/ImportedInvoice.h"
#include "import/InvoiceLogin.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// One connection to the invoice software's database through its ODBC data
// source, for one import run, on the thread that made it. Every failure is
// quiet: the run that follows reads nothing and the next one tries again.
class InvoiceConnection
{
public:
    InvoiceConnection();
    ~InvoiceConnection();
    InvoiceConnection(const InvoiceConnection&) = delete;
    InvoiceConnection& operator=(const InvoiceConnection&) = delete;

    // Connects to the data source named dataSource; false when it cannot.
    bool open(const QString& dataSource, const InvoiceLogin& login);
    bool isOpen() const;
    void release();

    // The seller's taxpayer number (qtcyxxxhdw.nsrsbh, trimmed) of the dealer
    // named sellerName; empty when the dealer is not there. No value when the
    // query failed.
    std::optional<QString> dealerNumber(const QString& sellerName);
    // The dealer's invoices issued from start to end (both days included), in
    // the order the database gives them, made into declarations.
    std::optional<ImportedInvoiceList> invoices(const QString& dealerNumber, const QDate& start,
                                                const QDate& end);

    // Why the last step failed; for tests and debugging, never shown.
    QString lastError() const { return m_lastError; }

    // A data source name in which ODBC forbids these characters cannot name
    // one; it would change the connection string instead.
    static bool isValidDataSourceName(const QString& name);

private:
    QString m_connectionName;
    QSqlDatabase m_db;
    QString m_lastError;
};
