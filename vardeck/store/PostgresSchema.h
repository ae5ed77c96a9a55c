#pragma once

#include "store/SchemaMigration.h"

#include <QList>
#include <QString>

class QSqlDatabase;

// The tables of a server store: Enterprise and TaxValues in one database,
// with the same columns as the two files. Names are left unquoted, so the
// server keeps them in lower case and the statements' names match them
// without regard to case. The database records the last step it has had in
// the table vardeck_schema.
class PostgresSchema
{
public:
    static QList<SchemaMigration> migrations();

    // Brings the database up to the last step: the missing steps and the new
    // version in one transaction, under a lock that lets one seat at a time
    // do it. Empty on success, otherwise the server's text; a failure leaves
    // the database as it was.
    static QString prepare(QSqlDatabase& db);

    // The version recorded in the database; 0 when it has none yet, -1 when
    // it could not be read (error set). Asked outside a transaction.
    static int version(QSqlDatabase& db, QString* error);

    // The refusal of a database made by a newer program.
    static QString newerText(int version);
};
