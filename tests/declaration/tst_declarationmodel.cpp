/*
 * Exercises DeclarationModel on its own, with no widgets. fillLists puts each list on its first
 * item. The payment list decides whether the bank fields show, and switching to cash empties them.
 * Selecting an item or card code that is not offered fails and leaves the selection as it was.
 * clearForm keeps the dealer's fields and the list choices but empties the typed texts. Field
 * names match exactly, including case.
 */
#include "tests/declaration/DeclarationFixture.h"

#include <QSignalSpy>
#include <QTest>

class TestDeclarationModel : public QObject
{
    Q_OBJECT

private slots:
    void listsStartOnTheirFirstItemWithBankFieldsHidden()
    {
        DeclarationModel model;
        // The spy is attached before fillLists so that any change during the fill would be
        // counted.
        QSignalSpy bank(&model, &DeclarationModel::bankFieldsVisibleChanged);
        model.fillLists();
        QCOMPARE(model.listText(u"fkfs"_s), u"现金"_s);
        QCOMPARE(model.listText(u"zzssl"_s), u"17%"_s);
        QCOMPARE(model.listText(u"cmbCarType"_s), u"汽车"_s);
        QCOMPARE(model.listText(u"nsrzjzlmc"_s), u"身份证"_s);
        // Code 10 is the card code of the first document kind, 身份证.
        QCOMPARE(model.cardCode(), 10);
        QVERIFY(!model.bankFieldsVisible());
        // The bank fields start hidden, and the fill does not toggle them, so no signal is sent.
        QCOMPARE(bank.count(), 0);
    }

    void paymentRuleEmptiesBankFieldsOnCash()
    {
        DeclarationModel model;
        model.fillLists();
        model.selectListText(u"fkfs"_s, u"银行转帐"_s);
        QVERIFY(model.bankFieldsVisible());
        model.setText(u"khyh"_s, u"工商银行"_s);
        model.setText(u"zh"_s, u"622202"_s);
        model.selectListText(u"fkfs"_s, u"现金"_s);
        QVERIFY(!model.bankFieldsVisible());
        model.selectListText(u"fkfs"_s, u"银行转帐"_s);
        QVERIFY(model.bankFieldsVisible());
        // Choosing cash emptied khyh and zh, so returning to bank transfer shows them empty.
        QCOMPARE(model.text(u"khyh"_s), QString());
        QCOMPARE(model.text(u"zh"_s), QString());
    }

    void unknownItemsAndCodesKeepTheSelection()
    {
        DeclarationModel model;
        model.fillLists();
        model.selectListText(u"zzssl"_s, u"6%"_s);
        // 3% is not a rate item: the call returns false and 6% stays selected.
        QVERIFY(!model.selectListText(u"zzssl"_s, u"3%"_s));
        // Code 80 is not offered, so the card code stays 10. Code 90 selects 组织机构代码证书.
        QVERIFY(!model.selectCardCode(80));
        QCOMPARE(model.listText(u"zzssl"_s), u"6%"_s);
        QCOMPARE(model.cardCode(), 10);
        QVERIFY(model.selectCardCode(90));
        QCOMPARE(model.listText(u"nsrzjzlmc"_s), u"组织机构代码证书"_s);
    }

    void clearFormKeepsDealerListsAndEmptiesTheRest()
    {
        DeclarationModel model;
        fillValidDeclaration(model);
        model.selectListText(u"zzssl"_s, u"13%"_s);
        model.setText(u"xcrs"_s, u"5"_s);
        model.setCurRecId(42);
        // The period ends after today. clearForm sets the invoice date, start date and end date
        // all back to the day passed in.
        model.setPeriod(QDate(2007, 4, 1), QDate(2007, 5, 2));
        QSignalSpy query(&model, &DeclarationModel::queryCleared);

        const QDate today(2007, 5, 1);
        model.clearForm(today);

        QCOMPARE(model.text(u"dw"_s), QString());
        QCOMPARE(model.text(u"ghdw"_s), QString());
        QCOMPARE(model.text(u"xcrs"_s), QString());
        // dz and hydm come from the dealer row and survive clearForm, while dw, ghdw and xcrs are
        // emptied.
        QCOMPARE(model.text(u"dz"_s), sampleDealerRow().value(u"Address"_s));
        QCOMPARE(model.text(u"hydm"_s), u"5261"_s);
        QCOMPARE(model.listText(u"zzssl"_s), u"13%"_s);
        QCOMPARE(model.invoiceDate(), today);
        QCOMPARE(model.startDate(), today);
        QCOMPARE(model.endDate(), today);
        QCOMPARE(model.curRecId(), qint64(0));
        // clearForm emits queryCleared once.
        QCOMPARE(query.count(), 1);
    }

    void initialTexts()
    {
        DeclarationModel model;
        model.setText(u"ghdw"_s, u"x"_s);
        // setInitialTexts also empties fields typed earlier, such as ghdw. It puts "0" in dw and a
        // single space in scqymc and zypz.
        model.setInitialTexts();
        QCOMPARE(model.text(u"dw"_s), u"0"_s);
        QCOMPARE(model.text(u"scqymc"_s), u" "_s);
        QCOMPARE(model.text(u"zypz"_s), u" "_s);
        QCOMPARE(model.text(u"ghdw"_s), QString());
    }

    void namesAreExact()
    {
        DeclarationModel model;
        model.setText(u"zgswjgdm"_s, u"x"_s);
        // Setting the lower-case spelling stores nothing, and reading it yields an empty string.
        model.setText(u"zgswjgDm"_s, u"y"_s);
        QCOMPARE(model.text(u"zgswjgdm"_s), QString());
        QCOMPARE(model.text(u"zgswjgDm"_s), u"y"_s);
    }
};

QTEST_GUILESS_MAIN(TestDeclarationModel)
#include "tst_declarationmodel.moc"
