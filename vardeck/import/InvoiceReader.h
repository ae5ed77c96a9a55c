#pragma once

#include "import/ImportedInvoice.h"
#include "store/StoreLocation.h"

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class DBClass;

// The reading half of one import run, made to live on a worker thread: it
// connects to the invoice software's data source, reads the dealer's
// invoices of the date window and lets the connection go again, so that a
// slow or dead data source never holds the window. It also passes over the
// invoices already declared, through its own connection to the business
// store, so a poll that finds nothing new costs the window nothing; the
// window's store asks again before it stores. The VINs found declared are
// remembered until the business store changes, so a poll between two
// changes asks the store about new VINs only.
class InvoiceReader : public QObject
{
    Q_OBJECT

public:
    explicit InvoiceReader(QObject* parent = nullptr);
    ~InvoiceReader() override;

public slots:
    // business: the business store to look for declared VINs in; a store
    // that names no file and no server hands over every invoice read.
    void read(quint64 run, const QString& dataSource, const QString& user, const QString& password,
              const QString& sellerName, const QDate& start, const QDate& end, const StoreLocation& business);

signals:
    // ok is false when the connection or a query failed; nothing was read
    // then, and error tells why. invoices: those read that may be new, in the
    // order read; declared: how many were left out as declared already.
    void finished(quint64 run, bool ok, const QList<ImportedInvoice>& invoices, int declared,
                  const QString& error);

private:
    ImportedInvoiceList possiblyNew(const ImportedInvoiceList& invoices, const StoreLocation& business,
                                    int* declared);

    std::unique_ptr<DBClass> m_business;
    qint64 m_dataVersion = -1;
    QSet<QString> m_declared;
};
