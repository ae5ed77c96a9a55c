/*
 * Checks the declaration field table in DeclarationFields against the per-field rules and fixed
 * positions that other code reads it by. Each test reaches the same table through a different
 * public lookup: by name, by 1-based position, in window order, as text fields only, as list
 * items, as dealer columns, or as identity card codes. It then checks that these views agree with
 * each other and with literal expectations. Data-driven cases use QtTest's _data functions, and
 * QTEST_APPLESS_MAIN runs every slot without creating an application object.
 */
#include "common/DeclarationFields.h"

#include <QSet>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using DeclarationFields::Kind;

class tst_DeclarationRecord : public QObject
{
    Q_OBJECT

private slots:
    void fieldRules();
    void positionsOthersRelyOn_data();
    void positionsOthersRelyOn();
    void positionsAndNamesAgree();
    void lookupIsExact_data();
    void lookupIsExact();
    void windowOrder();
    void codeLists();
    void cardCodes_data();
    void cardCodes();
    void dealerFields();
};

// Walks every field once and checks the rules that must hold for each entry, then checks that the
// table has exactly one date field and that it is kprq.
void tst_DeclarationRecord::fieldRules()
{
    QSet<QString> names;
    int dates = 0;
    for (const DeclarationFields::Field& f : DeclarationFields::fields()) {
        // The UTF-8 copy of the name is the failure message, so a failing QVERIFY2 reports which
        // field broke the rule.
        const QByteArray at = f.name.toUtf8();
        QVERIFY2(!names.contains(f.name), at.constData());
        names.insert(f.name);
        QVERIFY2(!f.meaning.isEmpty(), at.constData());
        // Hidden fields: no caption, no limit, no class; all others are shown with a caption.
        QCOMPARE(f.caption.isEmpty(), f.isHidden());
        if (f.isHidden()) {
            QCOMPARE(f.kind, Kind::Text);
            QCOMPARE(f.limit, 0);
            QCOMPARE(f.requiredClass, '\0');
        }
        // Only typed and read-only texts are measured; every shown one has a limit.
        if (f.isText())
            QVERIFY2(f.limit > 0 || f.isHidden(), at.constData());
        else
            QCOMPARE(f.limit, 0);
        // The dealer's fields are exactly the read-only ones, each with its column.
        QCOMPARE(f.isDealer(), f.kind == Kind::ReadOnlyText);
        // dealerField() must return an entry for exactly the read-only text fields, which ties the
        // dealer column list to the field kinds.
        QCOMPARE(f.isDealer(), DeclarationFields::dealerField(f.name) != nullptr);
        // Class "Y" is enforced except for the buyer's telephone, address and postcode.
        const bool exempt = f.name == u"nsrdh"_s || f.name == u"nsrdz"_s || f.name == u"nsryb"_s;
        QCOMPARE(f.requiredEnforced, f.requiredClass == 'Y' && !exempt);
        // The required class is 'Y', 'N', 'M' or zero; zero needs its own test because
        // QByteArray("YNM") holds only three characters and so never contains '\0'.
        QVERIFY2(QByteArray("YNM").contains(f.requiredClass) || f.requiredClass == 0, at.constData());
        // The bool adds 0 or 1, so dates counts the fields of kind Date.
        dates += f.kind == Kind::Date;
    }
    // Exactly one date field is allowed, and the next line pins it to kprq.
    QCOMPARE(dates, 1);
    QCOMPARE(DeclarationFields::field(u"kprq"_s)->kind, Kind::Date);
}

void tst_DeclarationRecord::positionsOthersRelyOn_data()
{
    // The lists read the buyer and the VIN by position; the check measures
    // the VIN against 17.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("limit");
    // Positions are 1-based, so kprq opens the table at 1 and fkfs closes it at 29; both are
    // non-text fields, which is why their limit is 0.
    QTest::newRow("first") << u"kprq"_s << 1 << 0;
    QTest::newRow("buyer") << u"ghdw"_s << 4 << 48;
    QTest::newRow("VIN") << u"cjhm"_s << 11 << 17;
    // zgswjgDm checks that a mixed-case name sits at its fixed position with the same spelling.
    QTest::newRow("mixed case") << u"zgswjgDm"_s << 18 << 11;
    QTest::newRow("last") << u"fkfs"_s << 29 << 0;
}

void tst_DeclarationRecord::positionsOthersRelyOn()
{
    QFETCH(QString, name);
    QFETCH(int, pos);
    QFETCH(int, limit);
    // fieldAt() takes a 1-based position and returns a pointer into the table, or null when the
    // position is out of range.
    const DeclarationFields::Field* f = DeclarationFields::fieldAt(pos);
    QVERIFY(f);
    QCOMPARE(f->name, name);
    QCOMPARE(f->limit, limit);
}

void tst_DeclarationRecord::positionsAndNamesAgree()
{
    const QStringList names = DeclarationFields::names();
    // The name list, the field list and FieldCount must all have the same length, so a position
    // can index any of them.
    QCOMPARE(names.size(), DeclarationFields::FieldCount);
    QCOMPARE(DeclarationFields::fields().size(), DeclarationFields::FieldCount);
    for (int i = 0; i < names.size(); ++i) {
        // position() returns i + 1 for the i-th name, which keeps it in step with fieldAt().
        QCOMPARE(DeclarationFields::position(names.at(i)), i + 1);
        // Pointer equality shows that both lookups return the same table entry.
        QCOMPARE(DeclarationFields::field(names.at(i)), DeclarationFields::fieldAt(i + 1));
    }
    // Positions 0 and 30 lie just outside the valid range 1..29 and must both give null.
    QVERIFY(!DeclarationFields::fieldAt(0));
    QVERIFY(!DeclarationFields::fieldAt(30));
}

void tst_DeclarationRecord::lookupIsExact_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pos");
    // A name lookup matches only the exact spelling, with no case folding and no trimming;
    // position 0 means the name was not found.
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
    // field() gives null exactly when position() gives 0.
    QCOMPARE(DeclarationFields::field(name) != nullptr, pos != 0);
}

void tst_DeclarationRecord::windowOrder()
{
    // The full window order holds 29 names; its first five are the date and the non-text controls.
    const QStringList expected = {
        u"kprq"_s,       u"nsrzjzlmc"_s, u"zzssl"_s,    u"cmbCarType"_s, u"fkfs"_s,  u"scqymc"_s,
        u"sbslswjgDm"_s, u"xcrs"_s,      u"zypz"_s,     u"zclxdm"_s,     u"hydm"_s,  u"dz"_s,
        u"nsrsbh"_s,     u"dh"_s,        u"zgswjgDm"_s, u"khyh"_s,       u"zh"_s,    u"cpxh"_s,
        u"dw"_s,         u"cjhm"_s,      u"fdjhm"_s,    u"jshj"_s,       u"fpdm"_s,  u"fphm"_s,
        u"ghdw"_s,       u"sfzhm"_s,     u"nsrdz"_s,    u"nsrdh"_s,      u"nsryb"_s,
    };
    QStringList order;
    // windowOrder values must run 1, 2, 3, … in the order inWindowOrder() returns the fields.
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
    // mid(5) drops those five leading entries, so the text list starts at sbslswjgDm and keeps the
    // window order.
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

    // listItems() returns a list field's items; for zzssl these are the tax rates.
    QCOMPARE(DeclarationFields::listItems(u"zzssl"_s), DeclarationFields::taxRates());
    QCOMPARE(DeclarationFields::listItems(u"nsrzjzlmc"_s).first(), u"身份证"_s);
    // The eight identity card items match the eight codes in cardCodes_data.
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
    // The codes run from 10 to 70 in steps of 10 and then jump to 90; there is no 80.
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
    // The index is code / 10 − 1 for 10..70 (for example, 40 gives 3), and 90 sits at index 7
    // because there is no code 80.
    QCOMPARE(DeclarationFields::cardTypes().at(code == 90 ? 7 : code / 10 - 1).code, code);
}

void tst_DeclarationRecord::dealerFields()
{
    // Expected holds a field name, the column it maps to, and whether the window text is kept.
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
    // The dealer list must have exactly these six entries, no more.
    QCOMPARE(DeclarationFields::dealerFields().size(), expected.size());
    for (const Expected& e : expected) {
        const DeclarationFields::DealerField* d = DeclarationFields::dealerField(e.name);
        QVERIFY2(d, qPrintable(e.name));
        QCOMPARE(d->column, e.column);
        // Only zclxdm and hydm do not keep the window text.
        QCOMPARE(d->keepsWindowText, e.kept);
        QVERIFY(DeclarationFields::field(e.name)->isDealer());
    }
    QVERIFY(!DeclarationFields::dealerField(u"ghdw"_s));
    // Code 80 falls in the gap and gives an empty text; a trailing space makes a card text unknown
    // and gives code 0.
    QCOMPARE(DeclarationFields::cardText(80), QString());
    QCOMPARE(DeclarationFields::cardCode(u"护照 "_s), 0);
}

QTEST_APPLESS_MAIN(tst_DeclarationRecord)
#include "tst_declarationfields.moc"
