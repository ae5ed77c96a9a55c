#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Writes the invoice software's two tables into a SQLite file that a user
// ODBC data source of the SQLite ODBC driver then serves. Dates are stored as
// ISO text in columns declared DATE, as the driver expects them.
class InvoiceDatabase
{
public:
    explicit InvoiceDatabase(const QString& file)
        : m_name(QStringLiteral("invoice-fixture-%1").arg(reinterpret_cast<quintptr>(this)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        m_ok = db.open();
        exec(QStringLiteral("DROP TABLE IF EXISTS qtcyxxxhdw"));
        exec(QStringLiteral("DROP TABLE IF EXISTS bdjdcxstyfp"));
        exec(QStringLiteral(
            "CREATE TABLE qtcyxxxhdw (xhdwmc VARCHAR(100), nsrsbh VARCHAR(20), dz VARCHAR(100))"));
        exec(QStringLiteral(
            "CREATE TABLE bdjdcxstyfp (jddm VARCHAR(20), jdhm VARCHAR(20), kprq DATE, ghdw VARCHAR(100), "
            "sfzhm VARCHAR(30), fdjhm VARCHAR(30), cjhm VARCHAR(30), jshj VARCHAR(20), nsrsbh VARCHAR(20), "
            "dz VARCHAR(100), dh VARCHAR(30), zgswjg_dm VARCHAR(20), zzssl REAL, cpxh VARCHAR(60), dw "
            "VARCHAR(10), "
            "xcrs VARCHAR(10), cllx VARCHAR(20), zfbz VARCHAR(1))"));
    }
    ~InvoiceDatabase()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    bool isValid() const { return m_ok; }
    QString lastError() const { return m_error; }

    bool addDealer(const QString& name, const QString& number)
    {
        return exec(QStringLiteral("INSERT INTO qtcyxxxhdw (xhdwmc, nsrsbh) VALUES (?, ?)"), {name, number});
    }

    // An invoice with every column filled; change what a test needs with set().
    struct Invoice
    {
        QVariant jddm = QStringLiteral("144001234567");
        QVariant jdhm = QStringLiteral("00012345");
        QVariant kprq;
        QVariant ghdw = QStringLiteral("张三");
        QVariant sfzhm = QStringLiteral("440101199001011234");
        QVariant fdjhm = QStringLiteral("E12345");
        QVariant cjhm;
        QVariant jshj = QStringLiteral("150000.00");
        QVariant nsrsbh;
        QVariant dz = QStringLiteral("广州市天河路1号");
        QVariant dh = QStringLiteral("020-12345678");
        QVariant zgswjg_dm = QStringLiteral("144010000");
        QVariant zzssl = 0.17;
        QVariant cpxh = QStringLiteral("桑塔纳 SVW7182");
        QVariant dw = QStringLiteral("1.5");
        QVariant xcrs = QStringLiteral("5");
        QVariant cllx = QStringLiteral("轿车");
    };

    bool addInvoice(const Invoice& i)
    {
        const QVariant date = i.kprq.metaType().id() == QMetaType::QDate
                                  ? QVariant(i.kprq.toDate().toString(QStringLiteral("yyyy-MM-dd")))
                                  : i.kprq;
        return exec(
            QStringLiteral("INSERT INTO bdjdcxstyfp (jddm, jdhm, kprq, ghdw, sfzhm, fdjhm, cjhm, jshj, "
                           "nsrsbh, dz, dh, zgswjg_dm, zzssl, cpxh, dw, xcrs, cllx) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {i.jddm, i.jdhm, date, i.ghdw, i.sfzhm, i.fdjhm, i.cjhm, i.jshj, i.nsrsbh, i.dz, i.dh,
             i.zgswjg_dm, i.zzssl, i.cpxh, i.dw, i.xcrs, i.cllx});
    }

    bool exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.prepare(sql)) {
            m_error = q.lastError().text();
            return false;
        }
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            m_error = q.lastError().text();
            return false;
        }
        return true;
    }

private:
    QString m_name;
    QString m_error;
    bool m_ok = false;
};
