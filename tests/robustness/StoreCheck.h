#pragma once

#include "store/StoreLocation.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

// Reads a store past the store classes, as a second program would while
// another writes to it: a file, or a database on a server.
class StoreCheck
{
public:
    explicit StoreCheck(const StoreLocation& store)
        : m_name(QStringLiteral("check-%1").arg(++counter())), m_server(store.isServer())
    {
        if (m_server) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
            store.server().applyTo(db);
            db.open();
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(store.file());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        db.open();
    }
    explicit StoreCheck(const QString& file) : StoreCheck(StoreLocation(file)) {}
    ~StoreCheck()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    StoreCheck(const StoreCheck&) = delete;
    StoreCheck& operator=(const StoreCheck&) = delete;

    QVariant scalar(const QString& sql) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

    // Runs a statement; its error, empty when it ran.
    QString run(const QString& sql) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(sql) ? QString() : q.lastError().text();
    }

    int count(const QString& table) const
    {
        return scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    }

    // A file's own check of its pages and indexes; "ok" when sound. A server
    // has no such check to ask.
    QString integrity() const { return scalar(QStringLiteral("PRAGMA integrity_check")).toString(); }
    bool isServer() const { return m_server; }

    // Rows whose payload is not whole (29 values) or whose columns disagree
    // with it (the VIN, the buyer, the dealer); one line per row.
    QStringList halfWrittenDeclarations() const
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(QStringLiteral("SELECT ID, TaxValues, EID, FillDate FROM TaxValues")))
            return {QStringLiteral("unreadable")};
        while (q.next()) {
            const QStringList values = q.value(1).toString().split(QLatin1Char('\n'));
            if (values.size() != 29 || values.at(10).trimmed().isEmpty() || q.value(2).toLongLong() <= 0 ||
                q.value(3).toString().isEmpty())
                out.append(q.value(0).toString());
        }
        return out;
    }

    // VINs (payload place 11) stored more than once.
    int repeatedVins() const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(QStringLiteral("SELECT TaxValues FROM TaxValues")))
            return -1;
        QHash<QString, int> seen;
        int repeats = 0;
        while (q.next()) {
            const QString vin = q.value(0).toString().section(QLatin1Char('\n'), 10, 10).trimmed();
            if (seen[vin]++ == 1)
                ++repeats;
        }
        return repeats;
    }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    QString m_name;
    bool m_server = false;
};
