#pragma once

#include "store/SchemaMigration.h"

#include <QList>

// The tables of Enterprise.dbf, the dealers.
class DealerSchema
{
public:
    static QList<SchemaMigration> migrations();
};
