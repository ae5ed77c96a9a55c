#include "declaration/MainForm.h"
#include "declaration/ui/DeclarationPanel.h"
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

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The main window on a screen smaller than the window: a 1366x768 laptop
// screen at 150 % (the test runs with QT_SCALE_FACTOR=1.5), keys typed by the
// X server. Every control must still be reached.
class TestMainWindowSmallScreen : public QObject
{
    Q_OBJECT

private:
    using Fixture = ShownMainWindow;

    static void key(const QString& keys)
    {
        QCOMPARE(QProcess::execute(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, keys}), 0);
    }

    // The control a focused widget belongs to: a list or date box, not its inner line.
    static QWidget* control(QWidget* w)
    {
        while (w && w->parentWidget() &&
               (qobject_cast<QComboBox*>(w->parentWidget()) ||
                qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
            w = w->parentWidget();
        return w;
    }

    // Scrolls the whole widget into view, as far as the scroll range allows.
    static void scrollTo(QScrollArea* scroll, const QWidget* w)
    {
        const QRect r(w->mapTo(scroll->widget(), QPoint(0, 0)), w->size());
        // QRect's centre rounds down: one more pixel of margin.
        scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1, r.height() / 2 + 1);
    }

    // Whether the whole widget shows inside the scroll area's viewport.
    static bool inView(const QScrollArea* scroll, const QWidget* w)
    {
        const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        return scroll->viewport()->rect().contains(r);
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_s)
            QSKIP("needs a real X server: run under xvfb-run");
        if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
            QFAIL("xdotool is missing");
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        if (available.height() >= 600 + 32)
            QSKIP("the screen holds the whole window: run with the small screen of the test's CMake entry");
    }

    // The window fits the screen and its content scrolls: the whole content
    // lies within the scroll range.
    void windowFitsTheScreen()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        const QRect available = f.window.screen()->availableGeometry();
        QVERIFY2(available.contains(f.window.geometry()), "the window is larger than the screen");
        QScrollArea* scroll = f.window.scrollArea();
        QVERIFY(scroll);
        QCOMPARE(scroll->widget()->size(), QSize(802, 600));
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 600 - scroll->viewport()->height());
        // The screen is wide enough: only the height scrolls.
        QCOMPARE(scroll->viewport()->width(), 802);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        // The toolbar and the bottom row of fields are both reachable.
        scrollTo(scroll, f.window.button(ToolbarButton::Help));
        QVERIFY(inView(scroll, f.window.button(ToolbarButton::Help)));
        QWidget* dealerPhone = f.window.panel()->editor(u"dh"_s);
        scrollTo(scroll, dealerPhone);
        QVERIFY(inView(scroll, dealerPhone));
    }

    // Tab walks every field, the query box and the data panel's controls; each
    // comes into view as it gets the focus.
    void tabBringsEveryControlIntoView()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // Without a window manager the server gives the keyboard to whom it is told.
        QProcess::execute(u"xdotool"_s, {u"windowfocus"_s, QString::number(f.window.winId())});
        QTRY_VERIFY_WITH_TIMEOUT(f.window.isActiveWindow(), 10000);
        QScrollArea* scroll = f.window.scrollArea();
        QVERIFY(scroll);
        key(u"ctrl+g"_s); // the data panel, at the bottom of the window
        DataPanel* panel = f.window.dataPanel();
        QTRY_VERIFY(panel->isVisible());
        f.window.panel()->editor(u"ghdw"_s)->setFocus();
        QTRY_VERIFY(f.window.panel()->editor(u"ghdw"_s)->hasFocus());

        QSet<QWidget*> expected;
        for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && control(w) == w &&
                !qobject_cast<QScrollBar*>(w))
                expected.insert(w);
        }
        QVERIFY(expected.contains(f.window.panel()->editor(u"zypz"_s)));
        QSet<QWidget*> reached;
        for (int i = 0; i < 3 * expected.size() && reached != expected; ++i) {
            QWidget* before = control(QApplication::focusWidget());
            // Tab first walks the sections of a date box.
            auto* date = qobject_cast<QDateTimeEdit*>(before);
            const int section = date ? date->currentSectionIndex() : -1;
            key(u"Tab"_s);
            QTRY_VERIFY(control(QApplication::focusWidget()) != before ||
                        (date && date->currentSectionIndex() != section));
            QWidget* now = control(QApplication::focusWidget());
            QTRY_VERIFY2(inView(scroll, now), qPrintable(now->objectName()));
            if (expected.contains(now))
                reached.insert(now);
        }
        QStringList missed;
        for (QWidget* w : expected - reached)
            missed.append(w->objectName() + u'/' + QString::fromLatin1(w->metaObject()->className()));
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u", "_s)));

        // The data panel's picture buttons, reached by the pointer once scrolled to.
        for (PictureButton* b : panel->findChildren<PictureButton*>()) {
            scrollTo(scroll, b);
            QVERIFY2(inView(scroll, b), qPrintable(b->objectName()));
        }
    }
};

QTEST_MAIN(TestMainWindowSmallScreen)
#include "tst_mainwindowsmallscreen.moc"
