#include "store/DealerSchema.h"

#include "store/DealerColumns.h"

using namespace Qt::Literals::StringLiterals;

QList<SchemaMigration> DealerSchema::migrations()
{
    // AUTOINCREMENT: a deleted dealer's key is never given again.
    return {
        {1,
         {u"CREATE TABLE IF NOT EXISTS Enterprise (ID INTEGER PRIMARY KEY AUTOINCREMENT, "_s +
          DealerColumns::definitions() + u')'}},
    };
}
