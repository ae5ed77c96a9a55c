#pragma once

#include "SchemaMigration.h"

#include <QList>

// The tables of Enterprise.dbf, the dealers.
class EnterpriseSchema
{
public:
    static QList<SchemaMigration> migrations();
};
