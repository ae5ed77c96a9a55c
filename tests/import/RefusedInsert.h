#pragma once

#include "store/DBClass.h"
#include "store/DatabaseUrl.h"
#include "tests/seats/TestBackend.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// Makes the business store refuse, as a full disk would ("disk full"), to
// insert a declaration whose column holds text; the other inserts go on.
// Empty on success, else why not.
inline QString refuseInsertsOf(DBClass& business, const QString& column, const QString& text)
{
    const QString connection = QStringLiteral("refuse");
    QString error;
    {
        QSqlDatabase db;
        QStringList statements;
        if (business.isServer()) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            const std::optional<DatabaseUrl> url = DatabaseUrl::parse(TestBackend::url(), &error);
            if (url)
                url->applyTo(db);
            statements << QStringLiteral(
                              "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                              "IF strpos(new.%1, '%2') > 0 THEN RAISE EXCEPTION 'disk full'; END IF; "
                              "RETURN new; END $$")
                              .arg(column.toLower(), text)
                       << QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON TaxValues FOR EACH ROW "
                                         "EXECUTE FUNCTION refuse()");
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(business.databaseFile());
            statements << QStringLiteral(
                              "CREATE TRIGGER refuse BEFORE INSERT ON TaxValues "
                              "WHEN instr(new.%1, '%2') > 0 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                              .arg(column, text);
        }
        if (error.isEmpty() && !db.open())
            error = db.lastError().text();
        for (const QString& statement : std::as_const(statements)) {
            if (!error.isEmpty())
                break;
            QSqlQuery q(db);
            if (!q.exec(statement))
                error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return error;
}
