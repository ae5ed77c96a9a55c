/*
 * Drives the main window's print button, help button and link labels by mouse clicks. A recording
 * presenter stands in for printing, and a recording desktop stands in for opening files and
 * addresses. Each Fixture stores a sample dealer, hands the presenter and desktop to the window,
 * opens it and fills a valid declaration, so Print always has something to show. The two print
 * choices are found by object name, P_sb and p_sbb, and checked for visibility and picture state.
 * The mock prompt answers the save and print questions from queued answers and keeps every text it
 * showed.
 */
#include "declaration/MainForm.h"
#include "pictures/PictureButton.h"
#include "platform/DesktopShell.h"
#include "shell/MainWindow.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/print/RecordingPresenter.h"
#include "tests/shell/SampleDealer.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Keeps every path and address the window asks to open, in call order, so a test can compare the
// exact sequence of opens.
class RecordingDesktop : public DesktopShell
{
public:
    bool openFile(const QString& path) override
    {
        opened.append(path);
        // Reporting failure sends the window down its failure path;
        // helpAndLinksOpenThroughTheDesktop checks that this path shows no message.
        return false;
    }
    bool openWebAddress(const QString& address) override
    {
        opened.append(address);
        return false;
    }
    QStringList opened;
};
} // namespace

// The print choices under the print button, the help and the two links.
class TestMainWindowPrint : public QObject
{
    Q_OBJECT

private:
    // Members are built in declaration order, so the directory exists before the two stores, and
    // prompt and clock exist before the form and window that are given them.
    struct Fixture
    {
        Fixture()
        {
            addSampleDealer(dealers);
            // The presenter and desktop are declared after the window, but this body runs only
            // once every member is built, so their addresses already point at live objects.
            window.setReportPresenter(&presenter);
            // The help path, the support address and the tax-office address, in that order; Label3
            // later shows the support address without its scheme.
            window.setDesktop(&desktop, u"/opt/vardeck/bin/help/index.html"_s,
                              u"https://support.vardeck.example"_s, u"https://www.chinatax.gov.cn"_s);
            window.openWindow();
            // The declaration is filled after openWindow, so each test starts with a valid but
            // unsaved declaration, and the first Print click warns to save first.
            fillValidDeclaration(form.model());
            form.model().setDealer(sampleDealerRow());
        }
        QTemporaryDir dir;
        DBClass business{dir.filePath(u"BizData.dbf"_s)};
        EDBClass dealers{dir.filePath(u"Enterprise.dbf"_s)};
        MockUserPrompt prompt;
        MockClock clock{QDate(2007, 5, 1)};
        MainForm form{1, business, dealers, prompt, clock};
        MainWindow window{form, business, prompt, clock};
        RecordingPresenter presenter{&prompt};
        RecordingDesktop desktop;

        PictureButton* choice(const QString& name) { return window.findChild<PictureButton*>(name); }
    };

private slots:
    void choicesStartHidden()
    {
        Fixture f;
        QVERIFY(f.choice(u"P_sb"_s)->isHidden());
        QVERIFY(f.choice(u"p_sbb"_s)->isHidden());
    }

    // On an unsaved declaration, Print shows the save warning and still reveals both choices, but
    // only P_sb acts.
    void unsavedDeclarationWarnsThenOffersTheChoices()
    {
        Fixture f;
        QTest::mouseClick(f.window.button(ToolbarButton::Print), Qt::LeftButton);
        QCOMPARE(f.prompt.texts(), QStringList{u"请先保存该条记录再打印！"_s});
        QVERIFY(!f.choice(u"P_sb"_s)->isHidden());
        QVERIFY(!f.choice(u"p_sbb"_s)->isHidden());
        // The front may not be printed yet: p_sbb is greyed, also under the mouse.
        QCOMPARE(f.choice(u"p_sbb"_s)->state(), ButtonPictures::State::Disabled);
        // Emitting hovered directly checks that the hover picture does not replace the disabled
        // one.
        emit f.choice(u"p_sbb"_s)->hovered();
        QCOMPARE(f.choice(u"p_sbb"_s)->state(), ButtonPictures::State::Disabled);
        QTest::mouseClick(f.choice(u"p_sbb"_s), Qt::LeftButton);
        QVERIFY(f.presenter.shown.isEmpty());

        // The back first, then the front's preview; afterwards both are hidden.
        QTest::mouseClick(f.choice(u"P_sb"_s), Qt::LeftButton);
        QCOMPARE(f.presenter.shown.size(), 2);
        QCOMPARE(f.presenter.shown.at(0).how, u"print"_s);
        QCOMPARE(f.presenter.shown.at(1).how, u"preview"_s);
        QVERIFY(f.choice(u"P_sb"_s)->isHidden());
        // Once back and front have gone out, the model reports the front as no longer printable.
        QVERIFY(!f.form.model().canPrintFront());
    }

    // Save is answered Yes so the row is stored; declining the instruction sheet at Print sends
    // only the front, to preview, and p_sbb stays hidden and disabled.
    void storedDeclarationAnsweredNoPrintsTheFrontOnly()
    {
        Fixture f;
        f.prompt.setNextAnswers({true}); // 是否要增加记录？
        QTest::mouseClick(f.window.button(ToolbarButton::Save), Qt::LeftButton);
        QCOMPARE(f.prompt.lastText(), u"增加成功！"_s);
        f.prompt.setNextAnswers({false}); // no instruction sheet
        QTest::mouseClick(f.window.button(ToolbarButton::Print), Qt::LeftButton);
        QCOMPARE(f.presenter.shown.size(), 1);
        QCOMPARE(f.presenter.shown.first().how, u"preview"_s);
        QVERIFY(f.choice(u"p_sbb"_s)->isHidden());
        QCOMPARE(f.choice(u"p_sbb"_s)->state(), ButtonPictures::State::Disabled);
    }

    // After both sides are printed the choices are gone from the second row,
    // where they lay over the support link.
    void printedSheetLeavesTheSecondRowClear()
    {
        Fixture f;
        f.prompt.setNextAnswers({true}); // 是否要增加记录？
        QTest::mouseClick(f.window.button(ToolbarButton::Save), Qt::LeftButton);
        f.prompt.setNextAnswers({true}); // the instruction sheet too
        QTest::mouseClick(f.window.button(ToolbarButton::Print), Qt::LeftButton);
        // Answering Yes to the sheet gives the same order as P_sb: print first, then preview.
        QCOMPARE(f.presenter.hows(), (QStringList{u"print"_s, u"preview"_s}));
        QVERIFY(f.choice(u"P_sb"_s)->isHidden());
        QVERIFY(f.choice(u"p_sbb"_s)->isHidden());
        QVERIFY(!f.window.findChild<QLabel*>(u"Label3"_s)->isHidden());
    }

    // Calling setDesktop again on the same window re-applies the addresses. An empty support
    // address hides Label3 and Label4 together, and a set address shows both, with Label3 showing
    // only the host.
    void supportLinkOnlyWhenItsAddressIsSet()
    {
        Fixture f;
        f.window.setDesktop(&f.desktop, u"/opt/vardeck/bin/help/index.html"_s, QString(),
                            u"https://www.chinatax.gov.cn"_s);
        QVERIFY(f.window.findChild<QLabel*>(u"Label3"_s)->isHidden());
        QVERIFY(f.window.findChild<QLabel*>(u"Label4"_s)->isHidden());
        f.window.setDesktop(&f.desktop, u"/opt/vardeck/bin/help/index.html"_s, u"https://help.example.cn"_s,
                            u"https://www.chinatax.gov.cn"_s);
        QVERIFY(!f.window.findChild<QLabel*>(u"Label3"_s)->isHidden());
        QVERIFY(!f.window.findChild<QLabel*>(u"Label4"_s)->isHidden());
        QCOMPARE(f.window.findChild<QLabel*>(u"Label3"_s)->text(), u"help.example.cn"_s);
    }

    void recordCommandsHideTheChoices()
    {
        Fixture f;
        QTest::mouseClick(f.window.button(ToolbarButton::Print), Qt::LeftButton);
        QVERIFY(!f.choice(u"P_sb"_s)->isHidden());
        // Refresh, a record command, hides the choices that Print had shown.
        QTest::mouseClick(f.window.button(ToolbarButton::Refresh), Qt::LeftButton);
        QVERIFY(f.choice(u"P_sb"_s)->isHidden());
    }

    // Print adds its warning and shows the choices, and Help then hides them. The Help button and
    // Label2 both open the help file, Label3 opens the support address and Image10 opens the
    // tax-office address, hence four entries.
    void helpAndLinksOpenThroughTheDesktop()
    {
        Fixture f;
        QTest::mouseClick(f.window.button(ToolbarButton::Print), Qt::LeftButton);
        QTest::mouseClick(f.window.button(ToolbarButton::Help), Qt::LeftButton);
        QVERIFY(f.choice(u"P_sb"_s)->isHidden());
        QTest::mouseClick(f.window.findChild<QLabel*>(u"Label2"_s), Qt::LeftButton);
        QTest::mouseClick(f.window.findChild<QLabel*>(u"Label3"_s), Qt::LeftButton);
        QTest::mouseClick(f.window.findChild<PictureButton*>(u"Image10"_s), Qt::LeftButton);
        QCOMPARE(f.desktop.opened,
                 (QStringList{u"/opt/vardeck/bin/help/index.html"_s, u"/opt/vardeck/bin/help/index.html"_s,
                              u"https://support.vardeck.example"_s, u"https://www.chinatax.gov.cn"_s}));
        // A failure to open is silent.
        QCOMPARE(f.prompt.texts(), QStringList{u"请先保存该条记录再打印！"_s});
        QCOMPARE(f.window.findChild<QLabel*>(u"Label3"_s)->text(), u"support.vardeck.example"_s);
    }
};

QTEST_MAIN(TestMainWindowPrint)
#include "tst_mainwindowprint.moc"
