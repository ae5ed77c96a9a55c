#include "declaration/MainForm.h"
#include "import/ui/DataPanel.h"
#include "pictures/PictureButton.h"
#include "platform/IniSettingsStore.h"
#include "settings/Registry.h"
#include "shell/MainWindow.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/shell/SampleDealer.h"
#include "tests/shell/ShownMainWindow.h"

#include <QCursor>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using State = ButtonPictures::State;

// The last place the application was told the pointer moved to.
class PointerMoves : public QObject
{
public:
    QPoint last{-1, -1};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove)
            last = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        return QObject::eventFilter(watched, event);
    }
};

// The hover pictures under a real X server, with the pointer moved by the
// server itself (xdotool), as a clerk's mouse moves it: the events take the
// way real ones take through the window's widgets.
class TestHoverPictures : public QObject
{
    Q_OBJECT

private:
    using Fixture = ShownMainWindow;

    PointerMoves m_moves;

    // Returns once the move has come in and been handled: the pictures it
    // changes have changed by then.
    void movePointer(QWidget* widget, QPoint local)
    {
        const QPoint p = widget->mapToGlobal(local);
        QVERIFY2(QCursor::pos() != p, "the pointer is there already: no move would come");
        m_moves.last = QPoint(-1, -1);
        QCOMPARE(
            QProcess::execute(u"xdotool"_s, {u"mousemove"_s, QString::number(p.x()), QString::number(p.y())}),
            0);
        QTRY_COMPARE_WITH_TIMEOUT(m_moves.last, p, 10000);
    }
    void movePointerOnto(QWidget* widget) { movePointer(widget, widget->rect().center()); }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_s)
            QSKIP("needs a real X server: run under xvfb-run");
        if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
            QFAIL("xdotool is missing");
        qApp->installEventFilter(&m_moves);
    }

    void toolbarHoverFollowsThePointer()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        PictureButton* save = f.window.button(ToolbarButton::Save);
        PictureButton* modify = f.window.button(ToolbarButton::Modify);
        movePointerOnto(save);
        QTRY_COMPARE(save->state(), State::Hover);
        // Moving on inside the button keeps its hover picture.
        movePointer(save, save->rect().center() + QPoint(5, 3));
        QCOMPARE(save->state(), State::Hover);
        // Straight onto the next button: the first is normal again.
        movePointerOnto(modify);
        QTRY_COMPARE(modify->state(), State::Hover);
        QCOMPARE(save->state(), State::Normal);
        // The window's own background, between the toolbar and the query row,
        // puts every picture back.
        QVERIFY(f.window.childAt(400, 54) == nullptr);
        movePointer(&f.window, QPoint(400, 54));
        QTRY_COMPARE(modify->state(), State::Normal);
    }

    void printChoicesHoverAndGreyedFront()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.form.model().setPrintChoicesShown(true);
        auto* instructions = f.window.findChild<PictureButton*>(u"P_sb"_s);
        auto* front = f.window.findChild<PictureButton*>(u"p_sbb"_s);
        QTRY_VERIFY(instructions->isVisible());
        movePointerOnto(instructions);
        QTRY_COMPARE(instructions->state(), State::Hover);
        // The front may not be printed yet: it stays greyed under the pointer.
        movePointerOnto(front);
        QTRY_COMPARE(instructions->state(), State::Normal);
        QCOMPARE(front->state(), State::Disabled);
    }

    void dataPanelCloseButtonHovers()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTest::mouseClick(f.window.button(ToolbarButton::Fetch), Qt::LeftButton);
        DataPanel* panel = f.window.dataPanel();
        auto* close = panel->findChild<PictureButton*>(u"Image1000"_s);
        QTRY_VERIFY(close->isVisible());
        movePointerOnto(close);
        QTRY_COMPARE(close->state(), State::Hover);
        QVERIFY(panel->childAt(600, 12) == nullptr);
        movePointer(panel, QPoint(600, 12));
        QTRY_COMPARE(close->state(), State::Normal);
    }
};

QTEST_MAIN(TestHoverPictures)
#include "tst_hoverpictures.moc"
