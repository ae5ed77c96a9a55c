#pragma once

#include <QStringList>

// One step of a database file's schema. A file records the last step it has
// had in PRAGMA user_version; the steps after it run in one transaction.
struct SchemaMigration
{
    int version;
    QStringList statements;
};
