/*
 * Holds the declaration's single field table and the fixed lists built around it. fields() builds
 * the 29 rows once, in position order, so fieldAt can index by position - 1 and names() lists
 * names in position order. Each row also carries its window order, its group, and two blank flags
 * that CommonClass looks up by name. inWindowOrder sorts pointers into that same static table,
 * which lives as long as the program. The choice lists, card codes and dealer fields are small
 * fixed tables searched linearly; a name or code not in them gives 0, the empty text or nullptr.
 */
#include "common/DeclarationFields.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace DeclarationFields {

namespace {

// Row order must match position order, because fieldAt returns row position - 1; a row moved out
// of place breaks every lookup by position. The window-order column holds 1 to 29, each once. Six
// rows are blank in the exchange file: hydm, zclxdm, cmbCarType, scqymc, zypz and fkfs. Six are
// empty in the export form: jshj, khyh, cpxh, dw, cmbCarType and zypz. The hidden xcrs and
// sbslswjgDm have no caption, and their row and column are -1.
QList<Field> buildFields()
{
    using K = Kind;
    using G = Group;
    using F = Focus;
    // clang-format off
    return {
        //  pos name              caption                      meaning                                          kind            limit class  enforced group       window focus        row col  blank in: file  export form
        {  1, u"kprq"_s,        u"开票日期"_s,               u"invoice date"_s,                                K::Date,           0, 'Y', true,  G::Invoice,  1, F::None,        0,  0, false, false },
        {  2, u"fpdm"_s,        u"发票代码"_s,               u"invoice code"_s,                                K::Text,          18, 'Y', true,  G::Invoice, 23, F::Colour,      0,  2, false, false },
        {  3, u"fphm"_s,        u"发票号码"_s,               u"invoice number"_s,                              K::Text,          18, 'Y', true,  G::Invoice, 24, F::Colour,      0,  1, false, false },
        {  4, u"ghdw"_s,        u"纳税人名称"_s,             u"taxpayer (buyer) name"_s,                       K::Text,          48, 'Y', true,  G::Buyer,   25, F::Colour,      0,  0, false, false },
        {  5, u"nsrzjzlmc"_s,   u"证件种类"_s,               u"kind of the buyer's identity document"_s,       K::List,           0, 'Y', true,  G::Buyer,    2, F::None,        0,  1, false, false },
        {  6, u"sfzhm"_s,       u"证件号码"_s,               u"identity document number"_s,                    K::Text,          18, 'Y', true,  G::Buyer,   26, F::Colour,      0,  2, false, false },
        {  7, u"nsrdh"_s,       u"电话"_s,                   u"buyer's telephone"_s,                           K::Text,          15, 'Y', false, G::Buyer,   28, F::SelectAll,   1,  1, false, false },
        {  8, u"nsrdz"_s,       u"地址"_s,                   u"buyer's address"_s,                             K::Text,          48, 'Y', false, G::Buyer,   27, F::SelectAll,   1,  0, false, false },
        {  9, u"nsryb"_s,       u"邮编"_s,                   u"buyer's postcode"_s,                            K::Text,           6, 'Y', false, G::Buyer,   29, F::SelectAll,   1,  2, false, false },
        { 10, u"fdjhm"_s,       u"发动机号码"_s,             u"engine number"_s,                               K::Text,          20, 'Y', true,  G::Vehicle, 21, F::Colour,      1,  0, false, false },
        { 11, u"cjhm"_s,        u"车辆识别代号"_s,           u"vehicle identification number (VIN)"_s,         K::Text,          17, 'Y', true,  G::Vehicle, 20, F::Colour,      1,  1, false, false },
        { 12, u"jshj"_s,        u"价税合计"_s,               u"invoice total, price and tax together"_s,       K::Text,          15, 'Y', true,  G::Invoice, 22, F::Colour,      1,  1, false, true   },
        { 13, u"nsrsbh"_s,      u"经销商纳税人识别号"_s,     u"dealer's taxpayer identification number"_s,     K::ReadOnlyText,  20, 'Y', true,  G::Dealer,  13, F::None,        1,  0, false, false },
        { 14, u"dz"_s,          u"经销商地址"_s,             u"dealer's address"_s,                            K::ReadOnlyText,  30, 'Y', true,  G::Dealer,  12, F::None,        1,  1, false, false },
        { 15, u"dh"_s,          u"经销商电话"_s,             u"dealer's telephone"_s,                          K::ReadOnlyText,  15, 'Y', true,  G::Dealer,  14, F::None,        2,  1, false, false },
        { 16, u"khyh"_s,        u"开户银行"_s,               u"bank of deposit, for payment by bank transfer"_s, K::Text,        30, 'M', false, G::Buyer,   16, F::Colour,      2,  1, false, true   },
        { 17, u"zh"_s,          u"银行帐号"_s,               u"bank account number, for payment by bank transfer"_s, K::Text,    30, 'N', false, G::Buyer,   17, F::Colour,      2,  2, false, false },
        { 18, u"zgswjgDm"_s,    u"经销商主管税务机关代码"_s, u"code of the dealer's competent tax office"_s,   K::ReadOnlyText,  11, 'Y', true,  G::Dealer,  15, F::None,        2,  0, false, false },
        { 19, u"zzssl"_s,       u"增值税率或征收率"_s,       u"VAT rate or levy rate"_s,                       K::List,           0, 'Y', true,  G::Invoice,  3, F::None,        1,  0, false, false },
        { 20, u"cpxh"_s,        u"厂牌型号"_s,               u"make and model"_s,                              K::Text,          40, 'Y', true,  G::Vehicle, 18, F::Colour,      0,  2, false, true   },
        { 21, u"dw"_s,          u"吨位"_s,                   u"tonnage"_s,                                     K::Text,           5, 'N', false, G::Vehicle, 19, F::SelectAll,   1,  2, false, true   },
        { 22, u"xcrs"_s,        QString(),                   u"hidden field without caption"_s,                K::Text,           0,  0,  false, G::Hidden,   8, F::None,       -1, -1, false, false },
        { 23, u"sbslswjgDm"_s,  QString(),                   u"hidden field without caption"_s,                K::Text,           0,  0,  false, G::Hidden,   7, F::None,       -1, -1, false, false },
        { 24, u"hydm"_s,        u"行业代码："_s,             u"dealer's industry code"_s,                      K::ReadOnlyText,  40, 'Y', true,  G::Dealer,  11, F::None,        0,  0, true,  false },
        { 25, u"zclxdm"_s,      u"注册类型代码："_s,         u"dealer's registration type code"_s,             K::ReadOnlyText,  25, 'Y', true,  G::Dealer,  10, F::None,        0,  1, true,  false },
        { 26, u"cmbCarType"_s,  u"车辆类别"_s,               u"vehicle category"_s,                            K::List,           0, 'Y', true,  G::Vehicle,  4, F::None,        0,  0, true,  true   },
        { 27, u"scqymc"_s,      u"生产企业名称"_s,           u"manufacturer's name"_s,                         K::Text,         200, 'N', false, G::Vehicle,  6, F::SelectAll,   0,  1, true,  false },
        { 28, u"zypz"_s,        u"车辆主要配置"_s,           u"main configuration of the vehicle"_s,           K::Text,         200, 'N', false, G::Vehicle,  9, F::SelectAll,   2,  0, true,  true   },
        { 29, u"fkfs"_s,        u"付款方式"_s,               u"payment method"_s,                              K::List,           0,  0,  false, G::Buyer,    5, F::None,        2,  0, true,  false },
    };
    // clang-format on
}

QList<const Field*> buildWindowOrder()
{
    // These are pointers into the static table from fields(), not copies, so they stay valid for
    // the program's life.
    QList<const Field*> order;
    for (const Field& f : fields())
        order.append(&f);
    // All window-order values differ, so the unstable std::sort still gives a single order: kprq
    // (1), nsrzjzlmc (2), zzssl (3), cmbCarType (4), and so on.
    std::sort(order.begin(), order.end(),
              [](const Field* a, const Field* b) { return a->windowOrder < b->windowOrder; });
    return order;
}

} // namespace

const QList<GroupCaption>& windowGroups()
{
    // Group::Hidden has no caption here, so its two fields belong to no window group.
    static const QList<GroupCaption> groups = {
        {Group::Buyer, u"纳税人信息"_s},
        {Group::Invoice, u"发票信息"_s},
        {Group::Vehicle, u"车辆信息"_s},
        {Group::Dealer, u"经销商信息"_s},
    };
    return groups;
}

const QList<Field>& fields()
{
    // Built on the first call. The C++ rules for function-local statics make the build happen
    // once, even with several threads.
    static const QList<Field> table = buildFields();
    return table;
}

const Field* field(const QString& name)
{
    // The table's names are unique, so the first match is the only one; an unknown name gives
    // nullptr.
    for (const Field& f : fields()) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

const Field* fieldAt(int position)
{
    // Positions start at 1, so 0 and negative values are rejected here instead of indexing before
    // the table.
    if (position < 1 || position > FieldCount)
        return nullptr;
    return &fields().at(position - 1);
}

int position(const QString& name)
{
    const Field* f = field(name);
    // 0 marks an unknown name, because no field has position 0.
    return f ? f->position : 0;
}

QStringList names()
{
    QStringList result;
    result.reserve(FieldCount);
    // Table order, so result.at(i - 1) is the name at position i.
    for (const Field& f : fields())
        result.append(f.name);
    return result;
}

QList<const Field*> inWindowOrder()
{
    // Sorted once. Each call returns its own copy of the pointer list, so a caller may reorder
    // that copy without affecting others.
    static const QList<const Field*> order = buildWindowOrder();
    return order;
}

QList<const Field*> textFieldsInWindowOrder()
{
    QList<const Field*> result;
    for (const Field* f : inWindowOrder()) {
        if (f->isText())
            result.append(f);
    }
    return result;
}

QStringList carTypes()
{
    // A new list on each call, in display order; listItems returns it for cmbCarType.
    return {u"汽车"_s, u"摩托车"_s, u"电车"_s, u"挂车"_s, u"农用运输车"_s};
}

QStringList taxRates()
{
    // The zzssl choices as shown in the list. The last one is a word rather than a percentage.
    return {u"17%"_s, u"13%"_s, u"6%"_s, u"4%"_s, u"不含税"_s};
}

QStringList payTypes()
{
    // Built from the two named functions, so the list matches any comparison against payTypeCash()
    // or payTypeBankTransfer().
    return {payTypeCash(), payTypeBankTransfer()};
}

QString payTypeCash()
{
    return u"现金"_s;
}

QString payTypeBankTransfer()
{
    return u"银行转帐"_s;
}

const QList<CardType>& cardTypes()
{
    // The codes skip 80.
    static const QList<CardType> list = {
        {u"身份证"_s, 10}, {u"护照"_s, 20},   {u"军(警)官证"_s, 30}, {u"士兵证"_s, 40},
        {u"回乡证"_s, 50}, {u"台胞证"_s, 60}, {u"居留证"_s, 70},     {u"组织机构代码证书"_s, 90},
    };
    return list;
}

int cardCode(const QString& text)
{
    // Unknown text gives 0, a code that no card type uses, so 0 can mean no match.
    for (const CardType& c : cardTypes()) {
        if (c.text == text)
            return c.code;
    }
    return 0;
}

QString cardText(int code)
{
    // An unknown code gives the empty text; for example, cardText(80) is empty.
    for (const CardType& c : cardTypes()) {
        if (c.code == code)
            return c.text;
    }
    return QString();
}

QStringList listItems(const QString& name)
{
    // These four names are exactly the rows of kind List in the table. Any other name gives an
    // empty list.
    if (name == u"cmbCarType")
        return carTypes();
    if (name == u"zzssl")
        return taxRates();
    if (name == u"fkfs")
        return payTypes();
    if (name == u"nsrzjzlmc") {
        QStringList texts;
        // Only the card texts, in code order from 10 to 90; cardCode turns a chosen text back into
        // its code.
        for (const CardType& c : cardTypes())
            texts.append(c.text);
        return texts;
    }
    return {};
}

const QList<DealerField>& dealerFields()
{
    // Six of the table's field names, each paired with a second name and a flag. Four have the
    // flag true; zclxdm and hydm have it false.
    static const QList<DealerField> list = {
        {u"dz"_s, u"address"_s, true},       {u"dh"_s, u"telephone"_s, true},
        {u"nsrsbh"_s, u"taxerNo"_s, true},   {u"zgswjgDm"_s, u"directorNo"_s, true},
        {u"zclxdm"_s, u"RegistNo"_s, false}, {u"hydm"_s, u"TradeNo"_s, false},
    };
    return list;
}

const DealerField* dealerField(const QString& name)
{
    // Matched on the table's field name, not the second name. Any other name gives nullptr,
    // including every Buyer and Vehicle field.
    for (const DealerField& d : dealerFields()) {
        if (d.name == name)
            return &d;
    }
    return nullptr;
}

} // namespace DeclarationFields
