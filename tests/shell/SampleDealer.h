#pragma once

#include "store/EDBClass.h"
#include "tests/declaration/DeclarationFixture.h"

// Stores the dealer of sampleDealerRow() as 甲汽车销售公司; gives its ID.
inline qint64 addSampleDealer(EDBClass& dealers)
{
    const QHash<QString, QString> d = sampleDealerRow();
    qint64 id = 0;
    dealers.SetIniData(u"甲汽车销售公司"_s, d[u"Address"_s], d[u"Telephone"_s], d[u"TaxerNo"_s],
                       d[u"DirectorNo"_s], u"银行"_s, u"1"_s, d[u"TradeNo"_s], d[u"RegistNo"_s], &id);
    return id;
}
