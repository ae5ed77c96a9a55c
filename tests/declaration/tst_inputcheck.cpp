/*
 * Drives the declaration input checks through QtTest data tables. Each checkInput row starts from
 * fillValidDeclaration, may switch fkfs to bank transfer, and applies name=value edits. It then
 * compares CheckInput's verdict, its single warning text and the set of marked fields. Further
 * tables cover CheckVin's check character, the document-number check with its Yes/No question, the
 * dw correction and isNumber on its own. MockUserPrompt records every prompt and supplies scripted
 * answers, while QSignalSpy counts markResetRequested and focusRequested; IdentityNumberOracle
 * gives an independent answer for the check characters.
 */
#include "declaration/InputCheck.h"
#include "platform/IdentityNumbers.h"
#include "tests/IdentityNumberOracle.h"
#include "tests/declaration/DeclarationFixture.h"
#include "tests/mock/MockUserPrompt.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

// Each row changes a valid declaration and states what the check must answer.
// "set" holds name=value edits separated by '|'; "bank" switches to bank transfer.
class TestInputCheck : public QObject
{
    Q_OBJECT

private:
    // Splits edits at '|', skipping empty pieces, and splits each piece at its first '='. A value
    // may therefore contain '=' but never '|'. For example "ghdw=   |fdjhm=" sets ghdw to three
    // spaces and fdjhm to empty. A piece with no '=' gets indexOf -1, and left(-1) and mid(0) then
    // both return the whole piece.
    static void apply(DeclarationModel& model, const QString& edits)
    {
        for (const QString& edit : edits.split(u'|', Qt::SkipEmptyParts)) {
            const qsizetype eq = edit.indexOf(u'=');
            model.setText(edit.left(eq), edit.mid(eq + 1));
        }
    }

private slots:
    void checkInput_data()
    {
        QTest::addColumn<bool>("bank");
        QTest::addColumn<QString>("edits");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("marked");

        // Each failing row expects exactly one of these texts, because CheckInput shows a single
        // message for the fault it reports.
        const QString required = u"黄色背景为必填项！"_s;
        const QString number = u"黄色背景必须为数字！"_s;
        const QString vinLength = u"车辆识别代号长度要等于17位！"_s;
        // Builds the length message for a limit of n bytes. For n = 48 that limit is filled by 24
        // Chinese characters, as the 24- and 25-character rows show.
        auto tooLong = [](int n) -> QString {
            return u"超过要求最长"_s + QString::number(n) + u"个字符！\r\n(一个汉字占两个字符)"_s;
        };

        // The untouched valid declaration must pass with no prompt and no marks. Every other row
        // differs from it only in its edits.
        QTest::newRow("valid") << false << QString() << true << QString() << QStringList();
        QTest::newRow("buyer contact fields may stay empty")
            << false << u"nsrdz=|nsrdh=|nsryb="_s << true << QString() << QStringList();
        // A required-field fault marks every empty required field at once, unlike the length and
        // character faults below, which mark only the field they report. A ghdw holding only
        // spaces counts as empty.
        QTest::newRow("blank buyer name and engine number, all marked")
            << false << u"ghdw=   |fdjhm="_s << false << required << QStringList{u"fdjhm"_s, u"ghdw"_s};
        // An empty jshj is reported with the required message and not the number message, so
        // emptiness is judged before isNumber.
        QTest::newRow("empty amount is a required fault, not a number fault")
            << false << u"jshj="_s << false << required << QStringList{u"jshj"_s};
        QTest::newRow("dealer field without enterprise data")
            << false << u"dz="_s << false << required << QStringList{u"dz"_s};
        // Under bank transfer both khyh and zh become required, so an account without a bank marks
        // both fields.
        QTest::newRow("bank transfer with account but no bank marks both")
            << true << u"zh=6222020200001234567"_s << false << required << QStringList{u"khyh"_s, u"zh"_s};
        QTest::newRow("bank transfer with both bank fields")
            << true << u"khyh=工商银行|zh=6222020200001234567"_s << true << QString() << QStringList();
        // scqymc and zypz are not required and may be left empty.
        QTest::newRow("optional classes N and M may be empty")
            << false << u"scqymc=|zypz="_s << true << QString() << QStringList();
        QTest::newRow("amount in letters")
            << false << u"jshj=abc"_s << false << number << QStringList{u"jshj"_s};
        // Surrounding spaces, a sign and thousands grouping are all accepted here, agreeing with
        // the numbers table at the end.
        QTest::newRow("amount with grouping and sign")
            << false << u"jshj= -1,234.50 "_s << true << QString() << QStringList();
        QTest::newRow("amount with two points")
            << false << u"jshj=1.2.3"_s << false << number << QStringList{u"jshj"_s};
        QTest::newRow("VIN of 16") << false << u"cjhm=LSVAU03361234567"_s << false << vinLength
                                   << QStringList{u"cjhm"_s};
        QTest::newRow("VIN of 18") << false << u"cjhm=LSVAU0336123456789"_s << false << vinLength
                                   << QStringList{u"cjhm"_s};
        // The 17 VIN characters plus three spaces make 20 bytes, over the 17-byte limit. The
        // length message therefore comes out instead of the VIN-length message, which would have
        // counted 17 after trimming.
        QTest::newRow("VIN with spaces around counts 17 but its bytes are measured untrimmed")
            << false << u"cjhm=  LSVAU033612345678 "_s << false << tooLong(17) << QStringList{u"cjhm"_s};
        // CheckInput does not test the VIN's check character; CheckVin, tested below, refuses this
        // same lower-case VIN.
        QTest::newRow("lower-case VIN passes the input check")
            << false << u"cjhm=lsvau033612345678"_s << true << QString() << QStringList();
        // Each Chinese character counts two bytes: 25 of them make 50, over the 48 allowed for
        // ghdw, while 24 make exactly 48 and pass.
        QTest::newRow("25 Chinese characters exceed 48 bytes")
            << false << QString(u"ghdw="_s + QString(25, u'中')) << false << tooLong(48)
            << QStringList{u"ghdw"_s};
        QTest::newRow("24 Chinese characters fit 48 bytes")
            << false << QString(u"ghdw="_s + QString(24, u'中')) << true << QString() << QStringList();
        // 16 Chinese characters make 32 bytes, over the 30 allowed for dz.
        QTest::newRow("dealer address of 16 Chinese characters")
            << false << QString(u"dz="_s + QString(16, u'中')) << false << tooLong(30)
            << QStringList{u"dz"_s};
        // Both fields are too long here, ghdw at 50 of 48 bytes and scqymc at 202 of 200. Only
        // scqymc is reported and only it is marked, so scqymc comes first in the order the check
        // walks.
        QTest::newRow("first field in window order is reported")
            << false << QString(u"ghdw="_s + QString(25, u'中') + u"|scqymc="_s + QString(101, u'中'))
            << false << tooLong(200) << QStringList{u"scqymc"_s};
        // The amount is measured as it is stored and printed (#0.00).
        QTest::newRow("amount of 13 digits is 16 characters as stored")
            << false << u"jshj=1234567890123"_s << false << tooLong(15) << QStringList{u"jshj"_s};
        // 12 digits are stored as 123456789012.00, which is 15 characters and exactly the limit;
        // one more digit makes 16.
        QTest::newRow("amount of 12 digits is 15 characters as stored")
            << false << u"jshj=123456789012"_s << true << QString() << QStringList();
        // Rounding to two decimals turns 999999999999.995 into 1000000000000.00, 16 characters, so
        // the limit applies to the formatted value.
        QTest::newRow("amount rounded up to 13 digits")
            << false << u"jshj=999999999999.995"_s << false << tooLong(15) << QStringList{u"jshj"_s};
        // Once the spaces and commas are gone, the value is stored as 123456789012.00, 15
        // characters, which fits.
        QTest::newRow("grouping and spaces do not count against the amount")
            << false << u"jshj= 123,456,789,012.00 "_s << true << QString() << QStringList();
        // xcrs holds 600 bytes and still passes.
        QTest::newRow("hidden fields have no limit")
            << false << QString(u"xcrs="_s + QString(300, u'中')) << true << QString() << QStringList();
        // The character GBK cannot encode is quoted inside the message, and its field is marked.
        QTest::newRow("text outside GBK is refused and marked")
            << false << u"ghdw=王五😀"_s << false
            << u"黄色背景中含有系统无法处理的字符“😀”，请删除或改用其他字符！"_s << QStringList{u"ghdw"_s};
        // A character that would not show inside the message is named by its U+ code point
        // instead.
        QTest::newRow("an invisible character outside GBK is named by its code point")
            << false << u"ghdw=王\u202E五"_s << false
            << u"黄色背景中含有系统无法处理的字符“U+202E”，请删除或改用其他字符！"_s
            << QStringList{u"ghdw"_s};
        // The payload is framed and split by control characters; NUL hides a
        // VIN from the store's search.
        auto control = [](const char* code) -> QString {
            // Builds the control-character message around a code point written as U+ and four
            // hexadecimal digits, e.g. U+0000.
            return u"黄色背景中含有不可见的控制字符("_s + QLatin1String(code) + u")，请删除后再保存！"_s;
        };
        QTest::newRow("NUL in the buyer's name") << false << QString(u"ghdw=王五"_s + QChar(0)) << false
                                                 << control("U+0000") << QStringList{u"ghdw"_s};
        QTest::newRow("backspace in the VIN")
            << false << u"cjhm=LSVAU03361234567\b"_s << false << control("U+0008") << QStringList{u"cjhm"_s};
        QTest::newRow("tab in the address")
            << false << u"nsrdz=长江路\t1号"_s << false << control("U+0009") << QStringList{u"nsrdz"_s};
        // A field with no length limit is still checked for control characters.
        QTest::newRow("escape in a hidden field")
            << false << u"sbslswjgDm=\x1b"_s << false << control("U+001B") << QStringList{u"sbslswjgDm"_s};
        QTest::newRow("control in a dealer field")
            << false << u"dh=0888\a666"_s << false << control("U+0007") << QStringList{u"dh"_s};
        // As with the lengths, the scqymc fault wins over the ghdw fault, and only scqymc is
        // marked.
        QTest::newRow("first field in window order is reported, of controls")
            << false << u"ghdw=a\x01|scqymc=b\x02"_s << false << control("U+0002")
            << QStringList{u"scqymc"_s};
        // The form's values drop line breaks, so they are no fault.
        QTest::newRow("line breaks pass")
            << false << u"cpxh=SVW\r\n7182"_s << true << QString() << QStringList();
    }

    // A refusal must show one Warning with the row's text and the expected title, and emit
    // markResetRequested exactly once. A pass shows nothing and emits none.
    void checkInput()
    {
        QFETCH(bool, bank);
        QFETCH(QString, edits);
        QFETCH(bool, passes);
        QFETCH(QString, message);
        QFETCH(QStringList, marked);

        DeclarationModel model;
        fillValidDeclaration(model);
        // Bank transfer is chosen before the edits, so the khyh and zh rows are judged under that
        // payment rule.
        if (bank)
            model.selectListText(u"fkfs"_s, u"银行转帐"_s);
        apply(model, edits);
        MockUserPrompt prompt;
        // The spy exists before CheckInput runs, so it catches the reset that a refusal sends.
        QSignalSpy resets(&model, &DeclarationModel::markResetRequested);

        QCOMPARE(InputCheck(model, prompt).CheckInput(), passes);
        // Marks are compared for passing rows too, so a pass must leave no field marked.
        QCOMPARE(model.markedFields(), marked);
        if (passes) {
            QVERIFY(prompt.shown.isEmpty());
            QCOMPARE(resets.count(), 0);
        } else {
            QCOMPARE(prompt.texts(), QStringList{message});
            QCOMPARE(prompt.shown.first().icon, UserPrompt::Icon::Warning);
            QCOMPARE(prompt.shown.first().title, u"系统提示"_s);
            QCOMPARE(resets.count(), 1);
        }
    }

    // dw alone is never a reason to refuse; only the row with a bad jshj fails.
    void tonnageIsCorrectedNotReported_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("tonnage");
        QTest::addColumn<bool>("passes");
        QTest::newRow("empty tonnage") << u"150000"_s << QString() << true;
        QTest::newRow("letters in tonnage") << u"150000"_s << u"abc"_s << true;
        QTest::newRow("letters in both") << u"abc"_s << u"xyz"_s << false;
    }

    // Whatever dw held, it ends as "0" with the Corrected mark. That holds even in the row where
    // the check fails on jshj, where jshj alone carries Fault.
    void tonnageIsCorrectedNotReported()
    {
        QFETCH(QString, amount);
        QFETCH(QString, tonnage);
        QFETCH(bool, passes);
        DeclarationModel model;
        fillValidDeclaration(model);
        model.setText(u"jshj"_s, amount);
        model.setText(u"dw"_s, tonnage);
        MockUserPrompt prompt;
        QCOMPARE(InputCheck(model, prompt).CheckInput(), passes);
        QCOMPARE(model.text(u"dw"_s), u"0"_s);
        QCOMPARE(model.mark(u"dw"_s), DeclarationModel::Mark::Corrected);
        QCOMPARE(model.mark(u"jshj"_s),
                 passes ? DeclarationModel::Mark::None : DeclarationModel::Mark::Fault);
    }

    // The check position takes X when the remainder is 10, so writing 0 there fails. The letters
    // I, O and Q, lower case, spaces, Chinese characters and any length but 17 are all refused.
    void vin_data()
    {
        QTest::addColumn<QString>("vin");
        QTest::addColumn<bool>("passes");
        QTest::newRow("valid") << u"LSVAU033612345678"_s << true;
        QTest::newRow("published example with X") << u"1M8GDM9AXKP042788"_s << true;
        QTest::newRow("check character 10 needs X") << u"LSVAU033X00000003"_s << true;
        QTest::newRow("check character 10 written 0") << u"LSVAU033000000003"_s << false;
        QTest::newRow("wrong check digit") << u"LSVAU033712345678"_s << false;
        QTest::newRow("lower case") << u"lsvau033612345678"_s << false;
        QTest::newRow("letter I") << u"LSVAU033612345I78"_s << false;
        QTest::newRow("letter O") << u"LSVAU0336O2345678"_s << false;
        QTest::newRow("letter Q") << u"QSVAU033612345678"_s << false;
        QTest::newRow("space inside") << u"LSVAU0336 2345678"_s << false;
        QTest::newRow("Chinese character") << u"LSVAU0336中2345678"_s << false;
        QTest::newRow("16 characters") << u"LSVAU03361234567"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    // cjhm is marked Fault beforehand to show that a refusal clears the mark. CheckVin reports
    // through an Error prompt and focusRequested(cjhm, true), and never emits markResetRequested.
    void vin()
    {
        QFETCH(QString, vin);
        QFETCH(bool, passes);
        DeclarationModel model;
        MockUserPrompt prompt;
        QSignalSpy focus(&model, &DeclarationModel::focusRequested);
        QSignalSpy resets(&model, &DeclarationModel::markResetRequested);
        model.setMark(u"cjhm"_s, DeclarationModel::Mark::Fault);

        // The VIN is passed in directly, so the empty model plays no part in the verdict.
        QCOMPARE(InputCheck(model, prompt).CheckVin(vin, u"cjhm"_s), passes);
        QCOMPARE(resets.count(), 0);
        if (passes) {
            QVERIFY(prompt.shown.isEmpty());
            QCOMPARE(focus.count(), 0);
        } else {
            QCOMPARE(prompt.texts(), QStringList{u"车辆识别代号校验未通过!"_s});
            QCOMPARE(prompt.shown.first().icon, UserPrompt::Icon::Error);
            QCOMPARE(focus.count(), 1);
            QCOMPARE(focus.first().at(0).toString(), u"cjhm"_s);
            QCOMPARE(focus.first().at(1).toBool(), true);
            QCOMPARE(model.mark(u"cjhm"_s), DeclarationModel::Mark::None);
        }
    }

    // cardCode selects how sfzhm is judged. 10 takes identity numbers, 20 takes passport numbers,
    // which are not checked, and 90 takes credit codes and old organisation codes. identityNumber
    // and creditCode build full numbers from 17 characters, and withWrongCheck spoils their check
    // character, so no row needs a check character worked out by hand.
    void documentNumber_data()
    {
        using namespace IdentityNumberOracle;
        QTest::addColumn<int>("cardCode");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("passes");

        const int identity = 10;
        const int passport = 20;
        const int organisation = 90;
        // The two samples printed in the identity number standard.
        QTest::newRow("published sample with X") << identity << u"11010519491231002X"_s << true;
        QTest::newRow("published sample born 1880") << identity << u"440524188001010014"_s << true;
        QTest::newRow("lower-case x") << identity << u"11010519491231002x"_s << true;
        QTest::newRow("born on a leap day") << identity << identityNumber(u"32010619800229051"_s) << true;
        QTest::newRow("spaces around")
            << identity << QString(u"  "_s + identityNumber(u"44030419901231123"_s) + u" "_s) << true;
        QTest::newRow("wrong check character")
            << identity << withWrongCheck(identityNumber(u"32010619800229051"_s)) << false;
        QTest::newRow("X where a digit belongs") << identity << u"44052418800101001X"_s << false;
        // The row expects the check character to catch two neighbouring characters swapped.
        QTest::newRow("two neighbours swapped") << identity << u"11010519491231020X"_s << false;
        QTest::newRow("29 February of a common year")
            << identity << identityNumber(u"32010619810229051"_s) << false;
        QTest::newRow("month 13") << identity << identityNumber(u"32010619801301051"_s) << false;
        // Judged against the fixed today given to the checks, so the row does not depend on the
        // system clock.
        QTest::newRow("born after today") << identity << identityNumber(u"32010620990101051"_s) << false;
        QTest::newRow("letter inside") << identity << u"32010A19800229051X"_s << false;
        // A 15-digit number is accepted, while 15 characters that include a letter are not.
        QTest::newRow("old number of 15 digits") << identity << u"110105491231002"_s << true;
        QTest::newRow("15 characters with a letter") << identity << u"11010549123100X"_s << false;
        QTest::newRow("17 digits") << identity << u"11010519491231002"_s << false;
        QTest::newRow("passport number is not checked") << passport << u"E12345678"_s << true;
        QTest::newRow("credit code") << organisation << creditCode(u"91110108MA01C2XK5"_s) << true;
        QTest::newRow("credit code of a public body")
            << organisation << creditCode(u"12100000400000271"_s) << true;
        QTest::newRow("credit code in lower case")
            << organisation << creditCode(u"91440300MA5DCKQ2Y"_s).toLower() << true;
        QTest::newRow("credit code with a wrong check")
            << organisation << withWrongCheck(creditCode(u"91110108MA01C2XK5"_s)) << false;
        QTest::newRow("credit code holding an I") << organisation << u"91110108MA01I2XK5"_s + u"0"_s << false;
        // The hyphenated old organisation code is accepted for cardCode 90.
        QTest::newRow("old organisation code") << organisation << u"40000027-1"_s << true;
    }

    // A doubtful number is a question with No as its default, never a refusal.
    void documentNumber()
    {
        QFETCH(int, cardCode);
        QFETCH(QString, number);
        QFETCH(bool, passes);
        // A fixed today keeps the "born after today" and leap-day rows stable.
        const QDate today(2026, 12, 13);
        // Each row runs once with each answer. documentNumberFinding asks nothing and gives the
        // same verdict both times, while checkDocumentNumber lets a doubtful number through only
        // on Yes.
        for (const bool answer : {false, true}) {
            DeclarationModel model;
            fillValidDeclaration(model);
            QVERIFY(model.selectCardCode(cardCode));
            model.setText(u"sfzhm"_s, number);
            MockUserPrompt prompt;
            prompt.setNextAnswers({answer});
            InputCheck check(model, prompt);
            QCOMPARE(InputCheck::documentNumberFinding(model, today).isEmpty(), passes);
            QCOMPARE(check.checkDocumentNumber(today), passes || answer);
            if (passes) {
                QVERIFY(prompt.shown.isEmpty());
                QCOMPARE(model.markedFields(), QStringList());
                continue;
            }
            QCOMPARE(prompt.texts(), QStringList{u"证件号码校验未通过，请核对。是否仍然保存？"_s});
            QCOMPARE(prompt.shown.first().icon, UserPrompt::Icon::Question);
            QVERIFY(prompt.shown.first().cautious);
            // sfzhm is marked whatever the answer, so a number kept on Yes still shows as
            // doubtful.
            QCOMPARE(model.markedFields(), QStringList{u"sfzhm"_s});
        }
    }

    // Many numbers against the long way of the standards, so that no weight
    // or table entry can be wrong unnoticed.
    void checkCharactersAgreeWithTheStandards()
    {
        // A fixed seed draws the same 2000 numbers on every run, so any failure can be repeated.
        QRandomGenerator random(20261213);
        // The 31 characters a credit code may hold; bounded(31) picks an index from 0 to 30.
        const QString alphabet = u"0123456789ABCDEFGHJKLMNPQRTUWXY"_s;
        for (int n = 0; n < 2000; ++n) {
            QString digits;
            QString code;
            for (int i = 0; i < 17; ++i) {
                digits += QChar(u'0' + random.bounded(10));
                code += alphabet.at(random.bounded(31));
            }
            const QString identity = IdentityNumberOracle::identityNumber(digits);
            // Given the full number, IdentityNumbers must produce the same last character that the
            // oracle put there.
            QCOMPARE(IdentityNumbers::identityCheckCharacter(identity), identity.back());
            QCOMPARE(IdentityNumbers::creditCodeCheckCharacter(code),
                     IdentityNumberOracle::creditCode(code).back());
            const QString valid = IdentityNumberOracle::creditCode(code);
            QVERIFY(IdentityNumbers::isValidCreditCode(valid));
            // A spoiled check character must turn every valid code invalid.
            QVERIFY(!IdentityNumbers::isValidCreditCode(IdentityNumberOracle::withWrongCheck(valid)));
        }
    }

    // Taken together, the rows accept one optional sign, digits with optional comma grouping
    // before at most one point, and spaces only at the ends. They refuse empty text, a lone sign
    // or point, a comma after the point and full-width digits.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("digits") << u"150000"_s << true;
        QTest::newRow("decimal") << u"1234.5"_s << true;
        QTest::newRow("leading point") << u".5"_s << true;
        QTest::newRow("spaces around") << u"  12 "_s << true;
        QTest::newRow("plus sign") << u"+12"_s << true;
        QTest::newRow("grouping") << u"1,234,567.00"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("only sign") << u"-"_s << false;
        QTest::newRow("only point") << u"."_s << false;
        QTest::newRow("space inside") << u"12 34"_s << false;
        QTest::newRow("comma after point") << u"1.234,5"_s << false;
        QTest::newRow("letters") << u"12a"_s << false;
        QTest::newRow("full-width digits") << u"１２"_s << false;
    }

    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(InputCheck::isNumber(text), number);
    }
};

// Runs without a QApplication, since InputCheck is driven only through the model and
// MockUserPrompt.
QTEST_GUILESS_MAIN(TestInputCheck)
#include "tst_inputcheck.moc"
