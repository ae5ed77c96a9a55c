#pragma once

#include "store/SchemaMigration.h"

#include <QList>

// The tables of BizData.dbf, the stored declarations.
class BizDataSchema
{
public:
    static QList<SchemaMigration> migrations();

    // The TaxValues columns after the key, in table order, with the given
    // type names: the file store and the server store make the same table.
    static QString taxValuesColumns(const QString& text, const QString& date, const QString& integer);
};
