/*
 * Builds a comparable fingerprint of one table in a SQLite store file and reads single values,
 * each call on a connection under a new name. of() hashes the schema rows from sqlite_master. It
 * then hashes every row of the table in ID order, skipping IDs in except, and appends how many
 * rows went in. value() fetches one column of the row with a given ID and returns an invalid
 * QVariant when the file won't open or no row matches.
 */
#pragma once

#include <QCryptographicHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// A fingerprint of one table of a store file, leaving out the rows a test
// meant to touch, plus the file's schema: equal fingerprints before and after
// mean nothing else in the file changed (no row, no table, no index).
class StoreDigest
{
public:
    static QByteArray of(const QString& file, const QString& table, const QSet<qint64>& except = {})
    {
        // The counter makes each connection name unique, so calls never share or replace another
        // call's connection.
        const QString name = QStringLiteral("digest-%1").arg(++counter());
        QByteArray out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            // Opened read-only, so taking the digest cannot itself change the file.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!db.open())
                return QByteArrayLiteral("unopened");
            QCryptographicHash hash(QCryptographicHash::Sha256);
            QSqlQuery schema(db);
            schema.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                       "WHERE name NOT LIKE 'sqlite_%' ORDER BY name"));
            while (schema.next()) {
                // The NUL after each field keeps boundaries apart: "ab","c" and "a","bc" hash
                // differently.
                for (int i = 0; i < 3; ++i)
                    hash.addData(QByteArray(schema.value(i).toString().toUtf8() + '\0'));
            }
            QSqlQuery rows(db);
            // Ordering by ID makes the digest independent of the order the engine returns rows in.
            if (!rows.exec(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY ID")))
                return QByteArrayLiteral("unread");
            int count = 0;
            while (rows.next()) {
                const QSqlRecord r = rows.record();
                if (except.contains(r.value(QStringLiteral("ID")).toLongLong()))
                    continue;
                ++count;
                for (int i = 0; i < r.count(); ++i) {
                    const QVariant v = r.value(i);
                    // Prefixing the type id tells NULL apart from the text "NULL", and the integer
                    // 1 apart from the text "1".
                    hash.addData(QByteArray(QByteArray::number(v.typeId()) + ':' +
                                            (v.isNull() ? QByteArrayLiteral("NULL") : v.toString().toUtf8()) +
                                            '\0'));
                }
            }
            // The result looks like the hex digest, a slash, then the row count, for example
            // ".../12" after twelve rows were hashed.
            out = hash.result().toHex() + '/' + QByteArray::number(count);
        }
        // Called after the block, once the QSqlDatabase handle has gone out of scope, so Qt does
        // not find the connection still in use.
        QSqlDatabase::removeDatabase(name);
        return out;
    }

    // One value of one row, read past the store classes.
    static QVariant value(const QString& file, const QString& table, const QString& column, qint64 id)
    {
        const QString name = QStringLiteral("value-%1").arg(++counter());
        QVariant out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            if (db.open()) {
                QSqlQuery q(db);
                // Table and column are pasted into the SQL text; only the ID is bound as a
                // parameter.
                q.prepare(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table +
                          QStringLiteral(" WHERE ID = ?"));
                q.addBindValue(id);
                if (q.exec() && q.next())
                    out = q.value(0);
            }
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
};
