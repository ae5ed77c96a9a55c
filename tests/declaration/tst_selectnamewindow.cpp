/*
 * Exercises SelectNameWindow, a dialog that lists owner lines as a name and a VIN under two
 * headings and reports the id of the line chosen, and WidgetOwnerChooser, which runs that dialog
 * modally. The tests reach the list and the select button through lstSelect and cmdSelect and
 * drive them with QTest mouse and key events. They read the outcome from chosenId, the dialog
 * result and visibility. Pressing select with nothing chosen is answered by a warning through
 * UserPrompt and leaves the dialog open.
 */
#include "declaration/ui/SelectNameWindow.h"
#include "declaration/ui/WidgetOwnerChooser.h"
#include "tests/mock/MockUserPrompt.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace {
// Each text is split at the tab into the two columns. The ids 12 and 7 are what chosenId must give
// for the first and second line.
const QList<OwnerChooser::Line> kLines = {{u"王五\tLSVAU033612345678"_s, 12},
                                          {u"王五\tLFV2A21K063012345"_s, 7}};

// Aims at the centre of a row's visual rectangle, which is in viewport coordinates and is
// therefore what clicks on list->viewport() need.
QPoint centreOf(QTreeWidget* list, int row)
{
    return list->visualItemRect(list->topLevelItem(row)).center();
}
} // namespace

class TestSelectNameWindow : public QObject
{
    Q_OBJECT

private slots:
    void showsNameAndVinUnderTheirHeadings()
    {
        MockUserPrompt prompt;
        SelectNameWindow w(kLines, prompt);
        QCOMPARE(w.windowTitle(), u"选择车主信息"_s);
        QCOMPARE(w.cmdSelect()->text(), u"选择"_s);
        QTreeWidget* list = w.lstSelect();
        QCOMPARE(list->headerItem()->text(0), u"车主名称"_s);
        QCOMPARE(list->headerItem()->text(1), u"底盘号"_s);
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(1)->text(0), u"王五"_s);
        QCOMPARE(list->topLevelItem(1)->text(1), u"LFV2A21K063012345"_s);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Focus reaches the list only once the window is shown and active, so QTRY_VERIFY polls
        // for it.
        QTRY_VERIFY(list->hasFocus());
    }

    void choosingWithoutASelectionKeepsTheWindowOpen()
    {
        MockUserPrompt prompt;
        SelectNameWindow w(kLines, prompt);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A click with no current line gives one warning, while chosenId stays empty and the
        // window stays open.
        QTest::mouseClick(w.cmdSelect(), Qt::LeftButton);
        QCOMPARE(prompt.texts(), QStringList{u"没有选择车主名称！"_s});
        QCOMPARE(prompt.shown.first().icon, UserPrompt::Icon::Warning);
        QVERIFY(w.isVisible());
        QVERIFY(!w.chosenId());
    }

    void choosingALine_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("select and click the button") << u"button"_s;
        QTest::newRow("double click on the line") << u"double click"_s;
        QTest::newRow("Enter on the highlighted line") << u"enter"_s;
    }

    void choosingALine()
    {
        QFETCH(QString, how);
        MockUserPrompt prompt;
        SelectNameWindow w(kLines, prompt);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTreeWidget* list = w.lstSelect();
        // Starting with no current line, two Down presses are expected to land on the second line.
        if (how == u"enter"_s) {
            // The keyboard alone: down to the second line, then Enter.
            QTRY_VERIFY(list->hasFocus());
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            // The single click makes the second line current; the double click or the button then
            // accepts it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(list, 1));
            if (how == u"double click"_s)
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centreOf(list, 1));
            else
                QTest::mouseClick(w.cmdSelect(), Qt::LeftButton);
        }
        QVERIFY(prompt.shown.isEmpty());
        // Every way of choosing must end with the second line's id, an Accepted result and a
        // hidden window, and with no prompt.
        QCOMPARE(w.chosenId(), std::optional<qint64>(7));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(!w.isVisible());
    }

    void chooserAnswersTheChoiceOrNothing_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("a line chosen") << true;
        QTest::newRow("closed without a choice") << false;
    }

    void chooserAnswersTheChoiceOrNothing()
    {
        QFETCH(bool, choose);
        MockUserPrompt prompt;
        WidgetOwnerChooser chooser(prompt);
        // chooseOwner runs the dialog modally, so this zero-delay timer fires inside its event
        // loop and finds the dialog as the active modal widget. A failing QVERIFY here only leaves
        // the lambda.
        QTimer::singleShot(0, this, [choose] {
            auto* w = qobject_cast<SelectNameWindow*>(QApplication::activeModalWidget());
            QVERIFY(w);
            if (choose) {
                w->lstSelect()->setCurrentItem(w->lstSelect()->topLevelItem(0));
                QTest::mouseClick(w->cmdSelect(), Qt::LeftButton);
            } else {
                w->close();
            }
        });
        const std::optional<qint64> id = chooser.chooseOwner(kLines);
        // A line chosen gives its id (12 for the first line), and a close without a choice gives
        // nullopt.
        QCOMPARE(id, choose ? std::optional<qint64>(12) : std::nullopt);
    }
};

// QTEST_MAIN creates the QApplication these widget tests need.
QTEST_MAIN(TestSelectNameWindow)
#include "tst_selectnamewindow.moc"
