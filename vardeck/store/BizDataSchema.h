#pragma once

#include "SchemaMigration.h"

#include <QList>

// The tables of BizData.dbf, the stored declarations.
class BizDataSchema
{
public:
    static QList<SchemaMigration> migrations();
};
