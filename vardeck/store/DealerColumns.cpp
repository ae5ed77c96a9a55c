/*
 * Keeps one static list of the nine dealer columns and derives everything else from it: the lookup
 * by editor box, the column text for table creation, and one dealer's field table. Because of
 * this, definitions and fieldTable both follow the list's order rather than the box numbers.
 */
#include "store/DealerColumns.h"

using namespace Qt::Literals::StringLiterals;

namespace DealerColumns {

const QList<DealerColumn>& all()
{
    // RegistNo, box 5, comes last: the list's order, not the box index, sets the column order.
    static const QList<DealerColumn> list{
        {0, u"企业名称："_s, u"Name"_s, 40,
         u"“企业名称”必需和机动车开票软件里面的“销售单位名称”完全相同，否则不能自动获取数据"_s},
        {1, u"企业地址："_s, u"Address"_s, 29, {}},
        {2, u"企业电话："_s, u"Telephone"_s, 15, {}},
        {3, u"纳税人识别号："_s, u"TaxerNo"_s, 20,
         u"“纳税人识别号”必需和机动车开票软件里面的“纳税人识别号”完全相同，否则不能自动获取数据"_s},
        {4, u"主管税务机关代码："_s, u"DirectorNo"_s, 9, {}},
        {6, u"开户银行："_s, u"bankName"_s, 25, {}},
        {7, u"银行帐号："_s, u"bankNo"_s, 30, {}},
        {8, u"行业代码："_s, u"TradeNo"_s, 17, {}},
        {5, u"注册类型代码："_s, u"RegistNo"_s, 17, {}},
    };
    return list;
}

const DealerColumn* byIndex(int index)
{
    // A linear search, so byIndex(5) returns the last entry. The pointer stays valid for the
    // program's life because the list is a function-local static.
    for (const DealerColumn& c : all()) {
        if (c.index == index)
            return &c;
    }
    return nullptr;
}

QString definitions()
{
    QStringList out;
    for (const DealerColumn& c : all()) {
        // The name (box 0) compares without regard to case, as the
        // duplicate-name check expects.
        out.append(c.column + (c.index == 0 ? u" TEXT COLLATE NOCASE"_s : u" TEXT"_s));
    }
    return out.join(u", "_s);
}

FieldTable fieldTable(const QStringList& values)
{
    FieldTable table;
    for (qsizetype i = 0; i < all().size(); ++i)
        table.append(all().at(i).column, values.value(i));
    return table;
}

} // namespace DealerColumns
