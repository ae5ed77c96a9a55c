#include "DeclarationFields.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using DeclarationFields::Group;
using DeclarationFields::Kind;

class tst_DeclarationRecord : public QObject
{
    Q_OBJECT

private slots:
    void fieldRow_data();
    void fieldRow();
    void positionsAndNamesAgree();
    void lookupIsExact_data();
    void lookupIsExact();
    void windowOrder();
    void codeLists();
    void cardCodes_data();
    void cardCodes();
    void dealerFields();
};

void tst_DeclarationRecord::fieldRow_data()
{
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("limit");
    QTest::addColumn<char>("cls");
    QTest::addColumn<bool>("enforced");
    QTest::addColumn<int>("group");

    const int text = int(Kind::Text), list = int(Kind::List), date = int(Kind::Date),
              ro = int(Kind::ReadOnlyText);
    const int inv = int(Group::Invoice), buy = int(Group::Buyer), veh = int(Group::Vehicle),
              dlr = int(Group::Dealer), hid = int(Group::Hidden);

    struct Row
    {
        int pos;
        const char* name;
        QString caption;
        int kind, limit;
        char cls;
        bool enforced;
        int group;
    };
    const Row rows[] = {
        {1, "kprq", u"开票日期"_s, date, 0, 'Y', true, inv},
        {2, "fpdm", u"发票代码"_s, text, 18, 'Y', true, inv},
        {3, "fphm", u"发票号码"_s, text, 18, 'Y', true, inv},
        {4, "ghdw", u"纳税人名称"_s, text, 48, 'Y', true, buy},
        {5, "nsrzjzlmc", u"证件种类"_s, list, 0, 'Y', true, buy},
        {6, "sfzhm", u"证件号码"_s, text, 18, 'Y', true, buy},
        {7, "nsrdh", u"电话"_s, text, 15, 'Y', false, buy},
        {8, "nsrdz", u"地址"_s, text, 48, 'Y', false, buy},
        {9, "nsryb", u"邮编"_s, text, 6, 'Y', false, buy},
        {10, "fdjhm", u"发动机号码"_s, text, 20, 'Y', true, veh},
        {11, "cjhm", u"车辆识别代号"_s, text, 17, 'Y', true, veh},
        {12, "jshj", u"价税合计"_s, text, 15, 'Y', true, inv},
        {13, "nsrsbh", u"经销商纳税人识别号"_s, ro, 20, 'Y', true, dlr},
        {14, "dz", u"经销商地址"_s, ro, 30, 'Y', true, dlr},
        {15, "dh", u"经销商电话"_s, ro, 15, 'Y', true, dlr},
        {16, "khyh", u"开户银行"_s, text, 30, 'M', false, buy},
        {17, "zh", u"银行帐号"_s, text, 30, 'N', false, buy},
        {18, "zgswjgDm", u"经销商主管税务机关代码"_s, ro, 11, 'Y', true, dlr},
        {19, "zzssl", u"增值税率或征收率"_s, list, 0, 'Y', true, inv},
        {20, "cpxh", u"厂牌型号"_s, text, 40, 'Y', true, veh},
        {21, "dw", u"吨位"_s, text, 5, 'N', false, veh},
        {22, "xcrs", QString(), text, 0, 0, false, hid},
        {23, "sbslswjgDm", QString(), text, 0, 0, false, hid},
        {24, "hydm", u"行业代码："_s, ro, 40, 'Y', true, dlr},
        {25, "zclxdm", u"注册类型代码："_s, ro, 25, 'Y', true, dlr},
        {26, "cmbCarType", u"车辆类别"_s, list, 0, 'Y', true, veh},
        {27, "scqymc", u"生产企业名称"_s, text, 200, 'N', false, veh},
        {28, "zypz", u"车辆主要配置"_s, text, 200, 'N', false, veh},
        {29, "fkfs", u"付款方式"_s, list, 0, 0, false, buy},
    };
    for (const Row& r : rows) {
        QTest::newRow(r.name) << r.pos << QString::fromLatin1(r.name) << r.caption << r.kind << r.limit
                              << r.cls << r.enforced << r.group;
    }
}

void tst_DeclarationRecord::fieldRow()
{
    QFETCH(int, pos);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, kind);
    QFETCH(int, limit);
    QFETCH(char, cls);
    QFETCH(bool, enforced);
    QFETCH(int, group);

    const DeclarationFields::Field* f = DeclarationFields::fieldAt(pos);
    QVERIFY(f);
    QCOMPARE(f->position, pos);
    QCOMPARE(f->name, name);
    QCOMPARE(f->caption, caption);
    QCOMPARE(int(f->kind), kind);
    QCOMPARE(f->limit, limit);
    QCOMPARE(f->requiredClass, cls);
    QCOMPARE(f->requiredEnforced, enforced);
    QCOMPARE(int(f->group), group);
    QVERIFY(!f->meaning.isEmpty());
}

void tst_DeclarationRecord::positionsAndNamesAgree()
{
    const QStringList names = DeclarationFields::names();
    QCOMPARE(names.size(), DeclarationFields::FieldCount);
    QCOMPARE(DeclarationFields::fields().size(), DeclarationFields::FieldCount);
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(DeclarationFields::position(names.at(i)), i + 1);
        QCOMPARE(DeclarationFields::field(names.at(i)), DeclarationFields::fieldAt(i + 1));
    }
    QVERIFY(!DeclarationFields::fieldAt(0));
    QVERIFY(!DeclarationFields::fieldAt(30));
}

void tst_DeclarationRecord::lookupIsExact_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pos");
    QTest::newRow("exact") << u"zgswjgDm"_s << 18;
    QTest::newRow("lower case") << u"zgswjgdm"_s << 0;
    QTest::newRow("upper case") << u"KPRQ"_s << 0;
    QTest::newRow("padded") << u" dz"_s << 0;
    QTest::newRow("empty") << QString() << 0;
}

void tst_DeclarationRecord::lookupIsExact()
{
    QFETCH(QString, name);
    QFETCH(int, pos);
    QCOMPARE(DeclarationFields::position(name), pos);
    QCOMPARE(DeclarationFields::field(name) != nullptr, pos != 0);
}

void tst_DeclarationRecord::windowOrder()
{
    const QStringList expected = {
        u"kprq"_s,       u"nsrzjzlmc"_s, u"zzssl"_s,    u"cmbCarType"_s, u"fkfs"_s,  u"scqymc"_s,
        u"sbslswjgDm"_s, u"xcrs"_s,      u"zypz"_s,     u"zclxdm"_s,     u"hydm"_s,  u"dz"_s,
        u"nsrsbh"_s,     u"dh"_s,        u"zgswjgDm"_s, u"khyh"_s,       u"zh"_s,    u"cpxh"_s,
        u"dw"_s,         u"cjhm"_s,      u"fdjhm"_s,    u"jshj"_s,       u"fpdm"_s,  u"fphm"_s,
        u"ghdw"_s,       u"sfzhm"_s,     u"nsrdz"_s,    u"nsrdh"_s,      u"nsryb"_s,
    };
    QStringList order;
    int expectedWindowOrder = 1;
    for (const DeclarationFields::Field* f : DeclarationFields::inWindowOrder()) {
        order.append(f->name);
        QCOMPARE(f->windowOrder, expectedWindowOrder++);
    }
    QCOMPARE(order, expected);

    // The byte-length check walks the text fields only, in the same order.
    QStringList textOrder;
    for (const DeclarationFields::Field* f : DeclarationFields::textFieldsInWindowOrder())
        textOrder.append(f->name);
    QCOMPARE(textOrder, expected.mid(5));

    // Payment method comes before the bank fields it shows or hides.
    QVERIFY(order.indexOf(u"fkfs"_s) < order.indexOf(u"khyh"_s));
    QVERIFY(order.indexOf(u"fkfs"_s) < order.indexOf(u"zh"_s));
}

void tst_DeclarationRecord::codeLists()
{
    QCOMPARE(DeclarationFields::carTypes(),
             (QStringList{u"汽车"_s, u"摩托车"_s, u"电车"_s, u"挂车"_s, u"农用运输车"_s}));
    QCOMPARE(DeclarationFields::taxRates(), (QStringList{u"17%"_s, u"13%"_s, u"6%"_s, u"4%"_s, u"不含税"_s}));
    QCOMPARE(DeclarationFields::payTypes(), (QStringList{u"现金"_s, u"银行转帐"_s}));
    QCOMPARE(DeclarationFields::payTypeBankTransfer(), u"银行转帐"_s);

    QCOMPARE(DeclarationFields::listItems(u"zzssl"_s), DeclarationFields::taxRates());
    QCOMPARE(DeclarationFields::listItems(u"nsrzjzlmc"_s).first(), u"身份证"_s);
    QCOMPARE(DeclarationFields::listItems(u"nsrzjzlmc"_s).size(), 8);
    QVERIFY(DeclarationFields::listItems(u"ghdw"_s).isEmpty());

    // Every list field has items, and no other field has any.
    for (const DeclarationFields::Field& f : DeclarationFields::fields())
        QCOMPARE(DeclarationFields::listItems(f.name).isEmpty(), !f.isList());
}

void tst_DeclarationRecord::cardCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::newRow("10") << u"身份证"_s << 10;
    QTest::newRow("20") << u"护照"_s << 20;
    QTest::newRow("30") << u"军(警)官证"_s << 30;
    QTest::newRow("40") << u"士兵证"_s << 40;
    QTest::newRow("50") << u"回乡证"_s << 50;
    QTest::newRow("60") << u"台胞证"_s << 60;
    QTest::newRow("70") << u"居留证"_s << 70;
    QTest::newRow("90") << u"组织机构代码证书"_s << 90;
}

void tst_DeclarationRecord::cardCodes()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(DeclarationFields::cardCode(text), code);
    QCOMPARE(DeclarationFields::cardText(code), text);
    QCOMPARE(DeclarationFields::cardTypes().at(code == 90 ? 7 : code / 10 - 1).code, code);
}

void tst_DeclarationRecord::dealerFields()
{
    struct Expected
    {
        QString name, column;
        bool kept;
    };
    const QList<Expected> expected = {
        {u"dz"_s, u"address"_s, true},       {u"dh"_s, u"telephone"_s, true},
        {u"nsrsbh"_s, u"taxerNo"_s, true},   {u"zgswjgDm"_s, u"directorNo"_s, true},
        {u"zclxdm"_s, u"RegistNo"_s, false}, {u"hydm"_s, u"TradeNo"_s, false},
    };
    QCOMPARE(DeclarationFields::dealerFields().size(), expected.size());
    for (const Expected& e : expected) {
        const DeclarationFields::DealerField* d = DeclarationFields::dealerField(e.name);
        QVERIFY2(d, qPrintable(e.name));
        QCOMPARE(d->column, e.column);
        QCOMPARE(d->keepsWindowText, e.kept);
        QVERIFY(DeclarationFields::field(e.name)->isDealer());
    }
    QVERIFY(!DeclarationFields::dealerField(u"ghdw"_s));
    QCOMPARE(DeclarationFields::cardText(80), QString());
    QCOMPARE(DeclarationFields::cardCode(u"护照 "_s), 0);
}

QTEST_APPLESS_MAIN(tst_DeclarationRecord)
#include "tst_declarationfields.moc"
