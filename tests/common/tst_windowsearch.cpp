/*
 * Checks window search and activation against a real X server, with no window manager, so the
 * test's own windows form the whole desktop. Each test creates top-level windows through Xlib from
 * short recipes that set caption properties, transient hints, mapping, override-redirect or a
 * WM_STATE frame. It then runs MFindPartLoop over X11TopLevelWindows, or CommonClass::FindRunForm,
 * and checks which window is found, raised and focused. createWindow records each handle's recipe
 * in m_recipes, so a found handle can be compared as its recipe string. cleanup runs after every
 * test function, stops any simulated window manager and destroys the created windows, so each test
 * starts from an empty desktop.
 */
#include "common/CommonClass.h"
#include "common/MFindPartLoop.h"
#include "common/X11TopLevelWindows.h"

#include <QHash>
#include <QtTest>

// After Qt: Xlib defines macros (None, Bool, Status) that clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace Qt::Literals::StringLiterals;

// Runs under xvfb-run, with no window manager: the test's own windows are the desktop.
class tst_WindowSearch : public QObject
{
    Q_OBJECT

private slots:
    // If no display opens, QSKIP here skips every test, and m_display stays null.
    void initTestCase();
    void cleanupTestCase();
    // Runs after each test function and after each data row.
    void cleanup();

    void findPartWindow_data();
    void findPartWindow();
    void topmostFirst();
    void activationRaisesAndFocuses();
    void activationAsksTheWindowManager();
    void findRunForm();
    void noDisplayFindsNothing_data();
    void noDisplayFindsNothing();

private:
    // recipe: "kind:caption"; kinds name (WM_NAME), net (_NET_WM_NAME only),
    // both (WM_NAME|_NET_WM_NAME), owned (transient for the window made before),
    // hidden (never mapped), override (override-redirect), bare (no caption),
    // and framed, framed-iconic, framed-withdrawn: a client with WM_STATE inside
    // a frame, as a reparenting window manager leaves it.
    ::Window createWindow(const QString& recipe);
    ::Window createFramed(const QString& kind, const QString& caption);
    void stopPlayingWindowManager();
    ::Window topmostMapped() const;
    ::Window focused() const;

    // This connection is opened once and shared by all tests; windows created through it stay
    // until cleanup destroys them.
    Display* m_display = nullptr;
    // These are the windows to destroy; a framed window records only its frame.
    QList<::Window> m_created;
    // Maps each window a search may return to its recipe; a framed client is recorded here but not
    // in m_created.
    QHash<TopLevelWindows::Handle, QString> m_recipes;
    ::Window m_wmCheck = 0;
};

void tst_WindowSearch::initTestCase()
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        QSKIP("needs an X server (run through ctest, which starts xvfb-run)");
}

void tst_WindowSearch::cleanupTestCase()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void tst_WindowSearch::cleanup()
{
    // The root is restored first, so the next test again runs with no window manager.
    stopPlayingWindowManager();
    for (::Window w : std::as_const(m_created))
        XDestroyWindow(m_display, w);
    // The sync makes the server apply the destruction before the next test lists the windows.
    XSync(m_display, False);
    m_created.clear();
    m_recipes.clear();
}

::Window tst_WindowSearch::createWindow(const QString& recipe)
{
    // section(':', 1) keeps everything after the first colon, so "both:Old Title|New Title" gives
    // kind "both" and caption "Old Title|New Title".
    const QString kind = recipe.section(u':', 0, 0);
    const QString caption = recipe.section(u':', 1);
    const ::Window root = DefaultRootWindow(m_display);
    // Framed recipes are keyed by the client rather than the frame, because the search is expected
    // to return the client.
    if (kind.startsWith(u"framed")) {
        const ::Window client = createFramed(kind, caption);
        m_recipes.insert(client, recipe);
        return client;
    }

    XSetWindowAttributes attributes{};
    // The attribute takes effect only because CWOverrideRedirect is passed as the value mask
    // below.
    attributes.override_redirect = kind == u"override" ? True : False;
    // Each new window is shifted 10 pixels further right, by the number of windows made so far.
    const ::Window w =
        XCreateWindow(m_display, root, 10 * int(m_created.size()), 10, 200, 100, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);

    const auto setNetName = [&](const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        // _NET_WM_NAME is stored as UTF8_STRING with 8-bit format, and its length is the UTF-8
        // byte count, not the character count.
        XChangeProperty(m_display, w, XInternAtom(m_display, "_NET_WM_NAME", False),
                        XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
    };
    if (kind == u"net") {
        setNetName(caption);
    } else if (kind == u"both") {
        // The "both" kind puts the text before '|' into WM_NAME and the text after it into
        // _NET_WM_NAME.
        XStoreName(m_display, w, caption.section(u'|', 0, 0).toLatin1().constData());
        setNetName(caption.section(u'|', 1));
    } else if (kind != u"bare") {
        // WM_NAME goes through toLatin1(), so captions that need other characters use the net kind
        // instead.
        XStoreName(m_display, w, caption.toLatin1().constData());
    }
    // An owned window becomes transient for the window created just before it; if it is the first
    // window, it gets no hint.
    if (kind == u"owned" && !m_created.isEmpty())
        XSetTransientForHint(m_display, w, m_created.last());
    // A hidden window is never mapped, so it stays withdrawn.
    if (kind != u"hidden")
        XMapWindow(m_display, w);
    // The sync makes the window exist on the server before any search runs.
    XSync(m_display, False);

    m_created.append(w);
    m_recipes.insert(w, recipe);
    return w;
}

::Window tst_WindowSearch::createFramed(const QString& kind, const QString& caption)
{
    const ::Window root = DefaultRootWindow(m_display);
    // The frame is the root's child and the client is the frame's child, the layout a reparenting
    // window manager leaves.
    const ::Window frame = XCreateSimpleWindow(m_display, root, 0, 0, 220, 130, 0, 0, 0);
    const ::Window client = XCreateSimpleWindow(m_display, frame, 10, 20, 200, 100, 0, 0, 0);
    XStoreName(m_display, client, caption.toLatin1().constData());

    const Atom wmState = XInternAtom(m_display, "WM_STATE", False);
    // WM_STATE holds two longs, the state and an icon window of 0; with format 32, Xlib takes the
    // data as an array of long.
    const long state[2] = {kind == u"framed-iconic"      ? IconicState
                           : kind == u"framed-withdrawn" ? WithdrawnState
                                                         : NormalState,
                           0};
    XChangeProperty(m_display, client, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
    // Only plain "framed" is mapped, so iconic and withdrawn clients differ only in their WM_STATE
    // value, which is all the search can go by.
    if (kind == u"framed") {
        XMapWindow(m_display, client);
        XMapWindow(m_display, frame);
    }
    XSync(m_display, False);
    m_created.append(frame); // destroying the frame destroys the client
    return client;
}

void tst_WindowSearch::stopPlayingWindowManager()
{
    // Only activationAsksTheWindowManager sets m_wmCheck; every other test returns here.
    if (!m_wmCheck)
        return;
    const ::Window root = DefaultRootWindow(m_display);
    // Dropping the redirect selection lets later windows map directly, without it.
    XSelectInput(m_display, root, NoEventMask);
    XDeleteProperty(m_display, root, XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False));
    XDestroyWindow(m_display, m_wmCheck);
    XSync(m_display, False);
    m_wmCheck = 0;
}

::Window tst_WindowSearch::topmostMapped() const
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    ::Window top = 0;
    // XQueryTree lists the root's children from bottom to top of the stack, so walking from the
    // end finds the topmost viewable window first.
    if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
        // `i-- > 0` counts down from count − 1 to 0, and the loop stops as soon as top is set.
        for (unsigned int i = count; i-- > 0 && top == 0;) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(m_display, children[i], &a) && a.map_state == IsViewable)
                top = children[i];
        }
        // The child array belongs to Xlib and must be freed with XFree.
        XFree(children);
    }
    return top;
}

::Window tst_WindowSearch::focused() const
{
    ::Window focus = 0;
    int revert = 0;
    // Only the focus window is used; the revert mode is discarded.
    XGetInputFocus(m_display, &focus, &revert);
    return focus;
}

void tst_WindowSearch::findPartWindow_data()
{
    // Windows are created in list order, and with no window manager each later one stacks on top
    // of the earlier ones.
    QTest::addColumn<QStringList>("windows"); // bottom to top
    QTest::addColumn<QString>("search");
    // Per the rows below, mode 0 matches at the start of the caption, mode 1 matches anywhere in
    // it, and other values match nothing.
    QTest::addColumn<qint16>("mode");
    QTest::addColumn<QString>("expected"); // recipe of the window found, empty for none

    const QString form1 = u"name:Form1"_s, myForm = u"name:My Form"_s;
    // The caption is 300 'A' characters, longer than the 255 bytes that are compared.
    const QString longCaption = u"name:"_s + QString(300, u'A');

    QTest::newRow("begins with") << QStringList{form1, myForm} << u"Form"_s << qint16(0) << form1;
    QTest::newRow("begins with, not inside") << QStringList{myForm} << u"Form"_s << qint16(0) << QString();
    QTest::newRow("contains, topmost first")
        << QStringList{form1, myForm} << u"Form"_s << qint16(1) << myForm;
    QTest::newRow("contains, inside") << QStringList{form1, myForm} << u"y Fo"_s << qint16(1) << myForm;
    QTest::newRow("mode 2 matches nothing") << QStringList{form1} << u"Form"_s << qint16(2) << QString();
    QTest::newRow("mode -1 matches nothing") << QStringList{form1} << u"Form"_s << qint16(-1) << QString();
    QTest::newRow("no match") << QStringList{form1, myForm} << u"Zeta"_s << qint16(1) << QString();
    QTest::newRow("case-insensitive search")
        << QStringList{u"name:Program ABC"_s} << u"abc"_s << qint16(1) << u"name:Program ABC"_s;
    QTest::newRow("case-insensitive caption")
        << QStringList{u"name:form1"_s} << u"FORM"_s << qint16(0) << u"name:form1"_s;
    QTest::newRow("UTF-8 caption") << QStringList{u"net:纳税人申报表生成程序 - 天成汽车"_s}
                                   << u"纳税人申报表生成程序"_s << qint16(0)
                                   << u"net:纳税人申报表生成程序 - 天成汽车"_s;
    // _NET_WM_NAME wins over WM_NAME, so "Old", which appears only in WM_NAME, is not found even
    // in contains mode.
    QTest::newRow("_NET_WM_NAME before WM_NAME, old")
        << QStringList{u"both:Old Title|New Title"_s} << u"Old"_s << qint16(1) << QString();
    QTest::newRow("_NET_WM_NAME before WM_NAME, new")
        << QStringList{u"both:Old Title|New Title"_s} << u"New"_s << qint16(0)
        << u"both:Old Title|New Title"_s;
    // The caption-less window is topmost but skipped, and an empty search then matches Form1.
    QTest::newRow("empty search skips caption-less windows")
        << QStringList{form1, u"bare:"_s} << QString() << qint16(0) << form1;
    QTest::newRow("empty search, contains")
        << QStringList{form1, u"bare:"_s} << QString() << qint16(1) << form1;
    QTest::newRow("owned windows skipped") << QStringList{u"name:Main Window"_s, u"owned:Main Dialog"_s}
                                           << u"Main"_s << qint16(0) << u"name:Main Window"_s;
    QTest::newRow("withdrawn windows skipped")
        << QStringList{form1, u"hidden:Form2"_s} << u"Form"_s << qint16(0) << form1;
    QTest::newRow("override-redirect windows skipped")
        << QStringList{form1, u"override:Form2"_s} << u"Form"_s << qint16(0) << form1;
    QTest::newRow("client inside a frame")
        << QStringList{form1, u"framed:Form2"_s} << u"Form"_s << qint16(0) << u"framed:Form2"_s;
    QTest::newRow("iconic client found")
        << QStringList{form1, u"framed-iconic:Form2"_s} << u"Form"_s << qint16(0) << u"framed-iconic:Form2"_s;
    QTest::newRow("withdrawn client skipped")
        << QStringList{form1, u"framed-withdrawn:Form2"_s} << u"Form"_s << qint16(0) << form1;
    // 255 'a' still matches the 300 'A' caption without regard to case, but 256 'A' does not match
    // even in contains mode, because only the first 255 bytes of the caption are compared.
    QTest::newRow("caption compared up to 255 bytes")
        << QStringList{longCaption} << QString(255, u'a') << qint16(0) << longCaption;
    QTest::newRow("caption cut after 255 bytes")
        << QStringList{longCaption} << QString(256, u'A') << qint16(1) << QString();
}

void tst_WindowSearch::findPartWindow()
{
    QFETCH(QStringList, windows);
    QFETCH(QString, search);
    QFETCH(qint16, mode);
    QFETCH(QString, expected);

    for (const QString& recipe : windows)
        createWindow(recipe);

    X11TopLevelWindows desktop;
    // No match gives handle 0, and m_recipes.value(0) then returns an empty string.
    const TopLevelWindows::Handle found = MFindPartLoop(desktop).FindPartWindow(search, mode);
    QCOMPARE(m_recipes.value(found), expected);
    // The handle is 0 exactly when no window is expected.
    QCOMPARE(found == 0, expected.isEmpty());
}

void tst_WindowSearch::topmostFirst()
{
    const ::Window a = createWindow(u"name:Form A"_s);
    const ::Window b = createWindow(u"name:Form B"_s);
    X11TopLevelWindows desktop;
    const MFindPartLoop loop(desktop);

    // b was created last, so it is topmost; after a is raised, the same loop returns a, so the
    // stacking order is read again on each call.
    QCOMPARE(loop.FindPartWindow(u"Form"_s, 0), TopLevelWindows::Handle(b));
    XRaiseWindow(m_display, a);
    XSync(m_display, False);
    QCOMPARE(loop.FindPartWindow(u"Form"_s, 0), TopLevelWindows::Handle(a));
}

void tst_WindowSearch::activationRaisesAndFocuses()
{
    const ::Window alpha = createWindow(u"name:Alpha Window"_s);
    const ::Window beta = createWindow(u"name:Beta Window"_s);
    QCOMPARE(topmostMapped(), beta);

    X11TopLevelWindows desktop;
    const MFindPartLoop loop(desktop);
    // "alpha" in contains mode matches "Alpha Window" without regard to case, and activation must
    // both raise it and give it the input focus.
    QVERIFY(loop.ActivatePartWindow(u"alpha"_s, 1));
    QCOMPARE(topmostMapped(), alpha);
    QCOMPARE(focused(), alpha);

    // A failed activation returns false and leaves the stacking as it was.
    QVERIFY(!loop.ActivatePartWindow(u"Gamma"_s, 1));
    QCOMPARE(topmostMapped(), alpha);
}

// With a window manager running, activation is also asked of it, as EWMH wants.
void tst_WindowSearch::activationAsksTheWindowManager()
{
    const ::Window managed = createWindow(u"name:Managed Window"_s);
    createWindow(u"name:Other Window"_s);

    // Play the window manager: advertise EWMH support and take the root's redirect.
    const ::Window root = DefaultRootWindow(m_display);
    // m_wmCheck is kept so that cleanup can undo this setup even if an assertion below fails.
    m_wmCheck = XCreateSimpleWindow(m_display, root, 0, 0, 1, 1, 0, 0, 0);
    XChangeProperty(m_display, root, XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&m_wmCheck), 1);
    // EWMH activation requests are client messages sent to the root with substructure masks, so
    // selecting them here makes this connection receive the request.
    XSelectInput(m_display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(m_display, False);

    X11TopLevelWindows desktop;
    QVERIFY(MFindPartLoop(desktop).ActivatePartWindow(u"Managed"_s, 0));

    const Atom activeWindow = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    bool asked = false;
    // The sync lets the request arrive first; then every queued event is drained, looking for
    // _NET_ACTIVE_WINDOW naming the managed window.
    XSync(m_display, False);
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == activeWindow &&
            event.xclient.window == managed)
            asked = true;
    }
    QVERIFY(asked);
}

void tst_WindowSearch::findRunForm()
{
    // This caption needs UTF-8, so it is set only through _NET_WM_NAME.
    const ::Window running = createWindow(u"net:纳税人申报表生成程序 [天成汽车销售有限公司]"_s);
    createWindow(u"name:Another Program"_s);

    CommonClass common;
    // FindRunForm searches for the stored title, which here is a prefix of the running window's
    // caption, and activates the window it finds.
    common.setAppTitle(u"纳税人申报表生成程序"_s);
    QVERIFY(common.FindRunForm(common.AppTitle()));
    QCOMPARE(topmostMapped(), running);
    QCOMPARE(focused(), running);

    // No window carries this caption, so nothing is activated and the call returns false.
    QVERIFY(!common.FindRunForm(u"经销商信息"_s));
}

void tst_WindowSearch::noDisplayFindsNothing_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::newRow("DISPLAY unset") << QByteArray();
    QTest::newRow("DISPLAY unreachable") << QByteArray(":4711");
}

void tst_WindowSearch::noDisplayFindsNothing()
{
    QFETCH(QByteArray, display);
    // A matching window exists, so only the missing display can make the searches below fail.
    createWindow(u"name:Form1"_s);

    // DISPLAY is restored before any assertion, because a failing QVERIFY returns at once and
    // would leave it changed for the tests that follow.
    const QByteArray saved = qgetenv("DISPLAY");
    if (display.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", display);

    // The desktop object is built while DISPLAY is unset or unreachable.
    X11TopLevelWindows desktop;
    const bool listed = !desktop.list().isEmpty();
    const TopLevelWindows::Handle found = MFindPartLoop(desktop).FindPartWindow(u"Form"_s, 0);
    const bool ran = CommonClass().FindRunForm(u"Form"_s);
    qputenv("DISPLAY", saved);

    QVERIFY(!listed);
    QCOMPARE(found, TopLevelWindows::Handle(0));
    QVERIFY(!ran);
    // The same desktop object finds the window once DISPLAY is restored, so the display is opened
    // when listing, not when the object is built.
    QVERIFY(MFindPartLoop(desktop).FindPartWindow(u"Form"_s, 0) != 0); // and back with DISPLAY restored
}

// No Qt application object is created; the test talks to X through its own Xlib connection.
QTEST_APPLESS_MAIN(tst_WindowSearch)
#include "tst_windowsearch.moc"
