#include "import/InvoiceConnection.h"

#include "import/InvoicePayload.h"
#include "store/SqlErrorText.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantHash>

using namespace Qt::Literals::StringLiterals;

namespace {

QAtomicInt connectionCounter;

QString unconnectedText()
{
    return u"没有连接到数据源"_s;
}

// Column names of the invoice software mix case; the mapping asks in lower case.
QVariantHash rowOf(const QSqlQuery& q)
{
    const QSqlRecord record = q.record();
    QVariantHash row;
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i).toLower(), q.value(i));
    return row;
}

} // namespace

InvoiceConnection::InvoiceConnection()
    : m_connectionName(u"vardeck-invoice-%1"_s.arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

InvoiceConnection::~InvoiceConnection()
{
    release();
}

bool InvoiceConnection::isValidDataSourceName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    for (const QChar c : name) {
        if (u"[]{}(),;?*=!@\\"_s.contains(c) || c.unicode() < 0x20)
            return false;
    }
    // The Qt driver takes a name with ".dsn" in it for a file data source.
    return !name.contains(u".dsn"_s, Qt::CaseInsensitive);
}

bool InvoiceConnection::open(const QString& dataSource, const InvoiceLogin& login)
{
    release();
    if (!isValidDataSourceName(dataSource)) {
        m_lastError = u"这不是一个数据源名称"_s;
        return false;
    }
    m_db = QSqlDatabase::addDatabase(u"QODBC"_s, m_connectionName);
    if (!m_db.isValid()) {
        m_lastError = u"没有安装 Qt 的 ODBC 驱动(libqt6sql6-odbc)"_s;
        release();
        return false;
    }
    // The driver puts "DSN=" in front of the name itself and adds the user
    // and password from their own settings.
    m_db.setDatabaseName(dataSource);
    m_db.setUserName(login.user);
    m_db.setPassword(login.password);
    // A data source on another machine that does not answer must not hold
    // the import (and the program's exit) for long.
    m_db.setConnectOptions(u"SQL_ATTR_LOGIN_TIMEOUT=5;SQL_ATTR_CONNECTION_TIMEOUT=30"_s);
    if (!m_db.open()) {
        m_lastError = sqlErrorText(m_db.lastError());
        release();
        return false;
    }
    return true;
}

bool InvoiceConnection::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

void InvoiceConnection::release()
{
    if (!m_db.isValid() && !QSqlDatabase::contains(m_connectionName))
        return;
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

std::optional<QString> InvoiceConnection::dealerNumber(const QString& sellerName)
{
    if (!isOpen()) {
        m_lastError = unconnectedText();
        return std::nullopt;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(u"select * from qtcyxxxhdw where xhdwmc = ?"_s)) {
        m_lastError = sqlErrorText(q.lastError());
        return std::nullopt;
    }
    q.addBindValue(sellerName);
    if (!q.exec()) {
        m_lastError = sqlErrorText(q.lastError());
        return std::nullopt;
    }
    QString number;
    if (q.next())
        number = rowOf(q).value(u"nsrsbh"_s).toString().trimmed();
    return number;
}

std::optional<ImportedInvoiceList> InvoiceConnection::invoices(const QString& dealerNumber,
                                                               const QDate& start, const QDate& end)
{
    if (!isOpen()) {
        m_lastError = unconnectedText();
        return std::nullopt;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Amounts and rates come as the database writes them, not re-formatted
    // through a double.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(u"select * from bdjdcxstyfp where nsrsbh = ? and kprq >= ? and kprq <= ?"_s)) {
        m_lastError = sqlErrorText(q.lastError());
        return std::nullopt;
    }
    q.addBindValue(dealerNumber);
    q.addBindValue(start);
    q.addBindValue(end);
    if (!q.exec()) {
        m_lastError = sqlErrorText(q.lastError());
        return std::nullopt;
    }
    ImportedInvoiceList out;
    while (q.next())
        out.append(InvoicePayload::invoice(rowOf(q), dealerNumber));
    if (q.lastError().isValid()) {
        m_lastError = sqlErrorText(q.lastError());
        return std::nullopt;
    }
    return out;
}
