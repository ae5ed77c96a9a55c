#include "DealerSchema.h"

using namespace Qt::Literals::StringLiterals;

QList<SchemaMigration> DealerSchema::migrations()
{
    // Names compare without regard to case, as the dealer editor's duplicate
    // check expects. AUTOINCREMENT: a deleted dealer's key is never given again.
    return {
        {1,
         {u"CREATE TABLE IF NOT EXISTS Enterprise ("
          "ID INTEGER PRIMARY KEY AUTOINCREMENT, "
          "Name TEXT COLLATE NOCASE, Address TEXT, Telephone TEXT, TaxerNo TEXT, DirectorNo TEXT, "
          "bankName TEXT, bankNo TEXT, TradeNo TEXT, RegistNo TEXT)"_s}},
    };
}
