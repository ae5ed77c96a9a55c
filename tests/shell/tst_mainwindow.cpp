/*
 * Drives MainWindow over a MainForm, both built on DBClass and EDBClass files in a temporary
 * folder, with a mock prompt and a mock clock set to a fixed day. Most tests change the form's
 * model, then read the panel's widgets, background colours and the prompt's last text, so they
 * check how model changes reach the window. Others act on widgets through QTest and read the model
 * back. Tests that rest on focus or visibility show the window and wait for it before acting.
 */
#include "declaration/MainForm.h"
#include "declaration/ui/DeclarationPanel.h"
#include "pictures/PictureButton.h"
#include "shell/MainWindow.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/shell/SampleDealer.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Members are built in order, so business and dealers open their files in dir before form and
    // window take them. The dealer row is stored before openWindow, and the dealer fields of the
    // opened window come from it.
    struct Fixture
    {
        // With withDealer false the dealer file stays empty and dealerId stays 0, so the window
        // opens with blank dealer fields.
        explicit Fixture(bool withDealer = true)
        {
            if (withDealer) {
                dealerId = addSampleDealer(dealers);
            }
            window.openWindow();
        }
        QTemporaryDir dir;
        DBClass business{dir.filePath(u"BizData.dbf"_s)};
        EDBClass dealers{dir.filePath(u"Enterprise.dbf"_s)};
        qint64 dealerId = 0;
        MockUserPrompt prompt;
        MockClock clock{QDate(2007, 5, 1)};
        MainForm form{1, business, dealers, prompt, clock};
        MainWindow window{form, business, prompt, clock};

        // Both helpers look widgets up by their field name through the panel. A name the panel
        // does not know leaves the caller with whatever the panel returns.
        QLineEdit* line(const QString& name) { return window.panel()->lineEdit(name); }
        QComboBox* combo(const QString& name) { return window.panel()->comboBox(name); }
    };

private slots:
    void defaultsAfterOpening()
    {
        Fixture f;
        QCOMPARE(f.combo(u"fkfs"_s)->currentText(), u"现金"_s);
        QVERIFY(f.line(u"khyh"_s)->isHidden());
        QVERIFY(f.window.panel()->caption(u"zh"_s)->isHidden());
        QCOMPARE(f.combo(u"zzssl"_s)->currentText(), u"17%"_s);
        QCOMPARE(f.combo(u"cmbCarType"_s)->currentText(), u"汽车"_s);
        // This combo is checked by its item data rather than its text: the item chosen at opening
        // carries 10.
        QCOMPARE(f.combo(u"nsrzjzlmc"_s)->currentData().toInt(), 10);
        QCOMPARE(f.window.panel()->dateEdit()->date(), QDate(2007, 5, 1));
        // With the clock's day as today, the model's start date is the 16th of the month before
        // and its end date is the day after today.
        QCOMPARE(f.form.model().startDate(), QDate(2007, 4, 16));
        QCOMPARE(f.form.model().endDate(), QDate(2007, 5, 2));
        QCOMPARE(f.line(u"dw"_s)->text(), u"0"_s);
        // This field opens holding one space, not an empty string.
        QCOMPARE(f.line(u"scqymc"_s)->text(), u" "_s);
        QCOMPARE(f.line(u"dz"_s)->text(), sampleDealerRow().value(u"Address"_s));
        QVERIFY(f.line(u"dz"_s)->isReadOnly());
        QCOMPARE(f.line(u"dz"_s)->palette().color(QPalette::Text), DeclarationPanel::dealerTextColour());
        QVERIFY(!f.form.model().canPrintFront());
        // The mark timer is already running straight after opening, before any check has marked a
        // field.
        QVERIFY(f.window.markTimer().isActive());
        // Size, minimum and maximum all equal, so the window cannot be resized either way.
        QCOMPARE(f.window.size(), QSize(802, 600));
        // A fixed border: the clerk cannot make it smaller and cut the toolbar.
        QCOMPARE(f.window.minimumSize(), QSize(802, 600));
        QCOMPARE(f.window.maximumSize(), QSize(802, 600));
    }

    void missingDealerLeavesTheDealerFieldsEmpty()
    {
        Fixture f(false);
        QCOMPARE(f.line(u"nsrsbh"_s)->text(), QString());
        MockUserPrompt& prompt = f.prompt;
        // The declaration is first filled validly, so the only failure left for CheckInput is the
        // dealer cleared by setDealer({}). That failure shows the required-field message and
        // paints dz in the fault colour.
        fillValidDeclaration(f.form.model());
        f.form.model().setDealer({});
        QVERIFY(!f.form.CheckInput());
        QCOMPARE(prompt.lastText(), u"黄色背景为必填项！"_s);
        QCOMPARE(f.window.panel()->background(u"dz"_s), DeclarationPanel::faultColour());
    }

    void paymentRuleShowsAndEmptiesTheBankFields()
    {
        Fixture f;
        f.window.show();
        // Index 1 of fkfs shows the bank fields and index 0 hides them.
        f.combo(u"fkfs"_s)->setCurrentIndex(1);
        QVERIFY(f.line(u"khyh"_s)->isVisible());
        // keyClicks types through the widget, and the model holds the typed text at once.
        QTest::keyClicks(f.line(u"khyh"_s), u"ICBC"_s);
        QCOMPARE(f.form.model().text(u"khyh"_s), u"ICBC"_s);
        f.combo(u"fkfs"_s)->setCurrentIndex(0);
        QVERIFY(!f.line(u"khyh"_s)->isVisible());
        // Switching away and back leaves khyh empty, so text typed before hiding does not come
        // back.
        f.combo(u"fkfs"_s)->setCurrentIndex(1);
        QCOMPARE(f.line(u"khyh"_s)->text(), QString());
    }

    void focusColours_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("colours");
        QTest::addColumn<bool>("selects");
        // ghdw takes the focus colour but keeps its caret; nsrdh and dw also get a selection on
        // focus.
        QTest::newRow("buyer name: colour, caret stays") << u"ghdw"_s << true << false;
        QTest::newRow("telephone: colour and selection") << u"nsrdh"_s << true << true;
        QTest::newRow("tonnage: colour and selection") << u"dw"_s << true << true;
    }

    void focusColours()
    {
        QFETCH(QString, field);
        QFETCH(bool, colours);
        QFETCH(bool, selects);
        Fixture f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QLineEdit* edit = f.line(field);
        edit->setText(u"12"_s);
        // Widget and model are both set to the same value, so the panel's focus handling sees them
        // agree.
        f.form.model().setText(field, u"12"_s);
        // With the caret inside the text, any selection can only come from the focus handling,
        // which is what selects checks.
        edit->setCursorPosition(1);
        edit->setFocus();
        QTRY_COMPARE(f.window.panel()->background(field),
                     colours ? DeclarationPanel::focusColour() : DeclarationPanel::normalColour());
        QTRY_COMPARE(edit->hasSelectedText(), selects);
        // Moving the focus to another field returns this one to the normal colour.
        f.line(u"fpdm"_s)->setFocus();
        QTRY_COMPARE(f.window.panel()->background(field), DeclarationPanel::normalColour());
    }

    void faultMarkOutlastsFocusChanges()
    {
        Fixture f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        fillValidDeclaration(f.form.model());
        QLineEdit* buyer = f.line(u"ghdw"_s);
        buyer->setFocus();
        QTRY_COMPARE(f.window.panel()->background(u"ghdw"_s), DeclarationPanel::focusColour());
        // 26 Chinese characters: 52 GBK bytes against the limit of 48.
        f.form.model().setText(u"ghdw"_s, QString(26, QChar(0x738B)));
        // The over-long buyer name fails CheckInput, and the fault colour replaces the focus
        // colour the field had.
        QVERIFY(!f.form.CheckInput());
        QVERIFY(f.prompt.lastText().startsWith(u"超过要求最长48个字符！"_s));
        QCOMPARE(f.window.panel()->background(u"ghdw"_s), DeclarationPanel::faultColour());
        // The message box takes the focus and gives it back; the mark stays throughout.
        f.line(u"fpdm"_s)->setFocus();
        QTRY_VERIFY(!buyer->hasFocus());
        QCOMPARE(f.window.panel()->background(u"ghdw"_s), DeclarationPanel::faultColour());
        buyer->setFocus();
        QTRY_VERIFY(buyer->hasFocus());
        QCOMPARE(f.window.panel()->background(u"ghdw"_s), DeclarationPanel::faultColour());
        // When the marks go every field is grey, the focused one too, until
        // the focus moves again.
        f.form.model().clearMarks();
        // clearMarks turns even the focused field normal. Only a fresh focus-in brings the focus
        // colour back, hence the round trip through fpdm.
        QCOMPARE(f.window.panel()->background(u"ghdw"_s), DeclarationPanel::normalColour());
        f.line(u"fpdm"_s)->setFocus();
        buyer->setFocus();
        QTRY_COMPARE(f.window.panel()->background(u"ghdw"_s), DeclarationPanel::focusColour());
    }

    void failedVinCheckLeavesTheFocusedFieldGrey()
    {
        Fixture f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        fillValidDeclaration(f.form.model());
        QString vin = f.form.model().text(u"cjhm"_s);
        // The character at index 8 is flipped between 1 and 2, so it always differs from the
        // filled value.
        vin[8] = vin.at(8) == u'1' ? u'2' : u'1'; // a wrong check digit
        f.form.model().setText(u"cjhm"_s, vin);
        // The focus is put elsewhere first, so the test can see CheckVin move it to cjhm.
        f.line(u"ghdw"_s)->setFocus();
        QVERIFY(!f.form.CheckVin());
        QCOMPARE(f.prompt.lastText(), u"车辆识别代号校验未通过!"_s);
        QTRY_VERIFY(f.line(u"cjhm"_s)->hasFocus());
        // CheckVin focuses cjhm with its whole text selected, but it leaves the normal colour
        // rather than the fault colour.
        QCOMPARE(f.line(u"cjhm"_s)->selectedText(), vin);
        QCOMPARE(f.window.panel()->background(u"cjhm"_s), DeclarationPanel::normalColour());
    }

    void longValuesShowWholeAndTypingStopsAtTheLimit()
    {
        Fixture f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        fillValidDeclaration(f.form.model());
        // An 18-character VIN, as an import may store it: shown whole, and the check marks it.
        const QString longVin = u"LSVAU033612345678X"_s;
        f.form.model().setText(u"cjhm"_s, longVin);
        QLineEdit* vin = f.line(u"cjhm"_s);
        QCOMPARE(vin->text(), longVin);
        QVERIFY(!f.form.CheckInput());
        QCOMPARE(f.prompt.lastText(), u"车辆识别代号长度要等于17位！"_s);
        QCOMPARE(f.window.panel()->background(u"cjhm"_s), DeclarationPanel::faultColour());

        // Typing cannot make it longer; deleting shortens it and nothing hidden is lost.
        vin->setFocus();
        // end(false) moves the caret past the last character without selecting anything.
        vin->end(false);
        // At 18 characters, one over the 17 limit, the typed Z is refused.
        QTest::keyClick(vin, Qt::Key_Z);
        QCOMPARE(vin->text(), longVin);
        // Backspace drops the trailing X and leaves 17 characters, and the model follows the
        // widget.
        QTest::keyClick(vin, Qt::Key_Backspace);
        QCOMPARE(vin->text(), longVin.left(17));
        QCOMPARE(f.form.model().text(u"cjhm"_s), longVin.left(17));
        // At exactly 17 characters there is no room for another character.
        QTest::keyClick(vin, Qt::Key_Z);
        QCOMPARE(vin->text(), longVin.left(17));

        // Typing and pasting stop at the limit, as a character limit does.
        QLineEdit* phone = f.line(u"nsrdh"_s);
        phone->clear();
        f.form.model().setText(u"nsrdh"_s, QString());
        phone->setFocus();
        // 19 digits are typed and the first 15 are kept, so 15 is this field's limit.
        QTest::keyClicks(phone, u"0123456789012345678"_s);
        QCOMPARE(phone->text(), u"012345678901234"_s);
        QCOMPARE(f.form.model().text(u"nsrdh"_s), u"012345678901234"_s);
        phone->setCursorPosition(3);
        // The selection is 34 at index 3. Replacing it frees two places from the 15, so ab fits
        // and cd is dropped: 012 plus ab plus 5678901234.
        phone->setSelection(3, 2);
        phone->insert(u"abcd"_s); // a paste over two characters: two of the four fit
        QCOMPARE(phone->text(), u"012ab5678901234"_s);
        QTest::keyClick(phone, Qt::Key_Space); // no room left
        QCOMPARE(phone->text(), u"012ab5678901234"_s);
        QCOMPARE(f.form.model().text(u"nsrdh"_s), u"012ab5678901234"_s);
    }

    void marksClearAfterTheTimer()
    {
        Fixture f;
        fillValidDeclaration(f.form.model());
        // The first value is a fault and turns the fault colour; dw gets a non-number, which is
        // replaced by 0 and shown in the corrected colour.
        f.form.model().setText(u"jshj"_s, u"abc"_s);
        f.form.model().setText(u"dw"_s, u"x"_s);
        QVERIFY(!f.form.CheckInput());
        QCOMPARE(f.window.panel()->background(u"jshj"_s), DeclarationPanel::faultColour());
        QCOMPARE(f.window.panel()->background(u"dw"_s), DeclarationPanel::correctedColour());
        QCOMPARE(f.line(u"dw"_s)->text(), u"0"_s);
        QVERIFY(f.window.markTimer().isActive());
        QCOMPARE(f.window.markTimer().interval(), 5000);
        // The timer fires after 5000 ms, and the wait allows 7000 ms for both colours to return to
        // normal.
        QTRY_COMPARE_WITH_TIMEOUT(f.window.panel()->background(u"jshj"_s), DeclarationPanel::normalColour(),
                                  7000);
        QCOMPARE(f.window.panel()->background(u"dw"_s), DeclarationPanel::normalColour());
    }

    void clearButtonClearsTheForm()
    {
        Fixture f;
        fillValidDeclaration(f.form.model());
        f.combo(u"zzssl"_s)->setCurrentIndex(2);
        f.form.model().setCurRecId(5);
        // The clock is moved before the click, so the cleared dates must come from the clock's new
        // day, not from the opening day.
        f.clock.setToday(QDate(2007, 6, 1));
        QTest::mouseClick(f.window.button(ToolbarButton::Clear), Qt::LeftButton);
        QCOMPARE(f.line(u"ghdw"_s)->text(), QString());
        QCOMPARE(f.line(u"dw"_s)->text(), QString());
        QCOMPARE(f.combo(u"zzssl"_s)->currentText(), u"6%"_s);
        QCOMPARE(f.window.panel()->dateEdit()->date(), QDate(2007, 6, 1));
        QCOMPARE(f.form.model().startDate(), QDate(2007, 6, 1));
        QCOMPARE(f.form.model().curRecId(), qint64(0));
        // Clearing empties the declaration fields and resets curRecId to 0, but keeps the dealer's
        // taxer number.
        QCOMPARE(f.line(u"nsrsbh"_s)->text(), sampleDealerRow().value(u"TaxerNo"_s));
    }

    void pressReleasedOutsideStartsNothing()
    {
        Fixture f;
        fillValidDeclaration(f.form.model());
        PictureButton* clear = f.window.button(ToolbarButton::Clear);
        QTest::mousePress(clear, Qt::LeftButton);
        QCOMPARE(clear->state(), ButtonPictures::State::Pressed);
        // The release lands 20 pixels above and left of the button, so the picture returns to
        // Normal and the clear action does not run.
        QTest::mouseRelease(clear, Qt::LeftButton, {}, QPoint(-20, -20));
        QCOMPARE(clear->state(), ButtonPictures::State::Normal);
        // The buyer name from fillValidDeclaration is still there, which proves the form was not
        // cleared.
        QCOMPARE(f.line(u"ghdw"_s)->text(), u"王五"_s);
    }

    void hoverMovesBetweenButtons()
    {
        Fixture f;
        // Emitting hovered directly, with no mouse events, is enough for the window to move the
        // hover picture from one button to the next.
        emit f.window.button(ToolbarButton::Save)->hovered();
        QCOMPARE(f.window.button(ToolbarButton::Save)->state(), ButtonPictures::State::Hover);
        emit f.window.button(ToolbarButton::Modify)->hovered();
        QCOMPARE(f.window.button(ToolbarButton::Save)->state(), ButtonPictures::State::Normal);
        QCOMPARE(f.window.button(ToolbarButton::Modify)->state(), ButtonPictures::State::Hover);
    }

    void exitAsksFirst()
    {
        Fixture f;
        f.window.show();
        // The prompt answers no, so close() returns false, the window stays visible, and the
        // question is the prompt's last text.
        f.prompt.setNextAnswers({false});
        QVERIFY(!f.window.close());
        QVERIFY(f.window.isVisible());
        QCOMPARE(f.prompt.lastText(), u"真的要退出系统吗？"_s);
    }

    void screenshot()
    {
        // Kept for looking at the window: VARDECK_SCREENSHOT=file.png saves it.
        const QString target = qEnvironmentVariable("VARDECK_SCREENSHOT");
        if (target.isEmpty())
            QSKIP("set VARDECK_SCREENSHOT to save a picture of the window");
        Fixture f;
        fillValidDeclaration(f.form.model());
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QVERIFY(f.window.grab().save(target));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
