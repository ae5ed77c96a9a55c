#include "common/X11TopLevelWindows.h"

#include <QByteArray>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

namespace {

// A window can vanish between two requests; its BadWindow must not end the process.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

struct DisplayCloser
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// The caption is compared as a 256-byte buffer would hold it: at most 255 bytes.
constexpr int CaptionBytes = 255;

// WM_STATE is NormalState or IconicState (Xutil.h) for a managed client; this marks its absence.
constexpr long NoWmState = -1;

// How deep a window manager's frames may nest the client.
constexpr int MaxFrameDepth = 8;

struct Atoms
{
    Atom netWmName, utf8String, wmState, netActiveWindow, netSupportingWmCheck;

    explicit Atoms(Display* display)
    {
        const char* names[] = {"_NET_WM_NAME", "UTF8_STRING", "WM_STATE", "_NET_ACTIVE_WINDOW",
                               "_NET_SUPPORTING_WM_CHECK"};
        Atom atoms[5] = {};
        XInternAtoms(display, const_cast<char**>(names), 5, False, atoms);
        netWmName = atoms[0];
        utf8String = atoms[1];
        wmState = atoms[2];
        netActiveWindow = atoms[3];
        netSupportingWmCheck = atoms[4];
    }
};

// The first item of a 32-bit property, or fallback when the window lacks it.
long cardinalProperty(Display* display, ::Window window, Atom property, Atom type, long fallback)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long value = fallback;
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (actualType == type && format == 32 && count >= 1)
            value = reinterpret_cast<long*>(data)[0];
        XFree(data);
    }
    return value;
}

long wmStateOf(Display* display, ::Window window, const Atoms& atoms)
{
    return cardinalProperty(display, window, atoms.wmState, atoms.wmState, NoWmState);
}

// Under a reparenting window manager the root's child is a frame; the client
// is the window below it that carries WM_STATE.
::Window findClientBelow(Display* display, ::Window window, const Atoms& atoms, int depth)
{
    if (depth > MaxFrameDepth)
        return None;
    ::Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return None;
    ::Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        if (wmStateOf(display, children[i], atoms) != NoWmState)
            found = children[i];
    }
    for (unsigned int i = 0; i < count && found == None; ++i)
        found = findClientBelow(display, children[i], atoms, depth + 1);
    if (children)
        XFree(children);
    return found;
}

QString utf8Property(Display* display, ::Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString text;
    // 64 KiB is far beyond any caption and bounds a hostile property.
    if (XGetWindowProperty(display, window, property, 0, 16384, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (actualType == type && format == 8)
            text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(count));
        XFree(data);
    }
    return text;
}

QString wmName(Display* display, ::Window window, const Atoms& atoms)
{
    XTextProperty prop{};
    if (!XGetWMName(display, window, &prop) || !prop.value)
        return QString();
    QString text;
    const auto* bytes = reinterpret_cast<const char*>(prop.value);
    const qsizetype size = prop.format == 8 ? qsizetype(prop.nitems) : 0;
    if (prop.encoding == XA_STRING) {
        text = QString::fromLatin1(bytes, size);
    } else if (prop.encoding == atoms.utf8String) {
        text = QString::fromUtf8(bytes, size);
    } else {
        char** list = nullptr;
        int count = 0;
        if (Xutf8TextPropertyToTextList(display, &prop, &list, &count) >= Success && list) {
            if (count > 0 && list[0])
                text = QString::fromUtf8(list[0]);
            XFreeStringList(list);
        } else {
            text = QString::fromLocal8Bit(bytes, size);
        }
    }
    XFree(prop.value);
    return text;
}

QString limitCaption(const QString& caption)
{
    QByteArray bytes = caption.toUtf8();
    if (bytes.size() <= CaptionBytes)
        return caption;
    qsizetype cut = CaptionBytes;
    while (cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80) // do not split a character
        --cut;
    bytes.truncate(cut);
    return QString::fromUtf8(bytes);
}

QString captionOf(Display* display, ::Window window, const Atoms& atoms)
{
    QString caption = utf8Property(display, window, atoms.netWmName, atoms.utf8String);
    if (caption.isEmpty())
        caption = wmName(display, window, atoms);
    return limitCaption(caption);
}

bool windowManagerRuns(Display* display, const Atoms& atoms)
{
    return cardinalProperty(display, DefaultRootWindow(display), atoms.netSupportingWmCheck, XA_WINDOW, 0) !=
           0;
}

} // namespace

QList<TopLevelWindows::Window> X11TopLevelWindows::list()
{
    QList<Window> result;
    const DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return result;
    const auto previousHandler = XSetErrorHandler(ignoreXError);
    Display* d = display.get();
    const Atoms atoms(d);

    ::Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) && children) {
        // XQueryTree lists bottom to top.
        for (unsigned int i = count; i-- > 0;) {
            const ::Window top = children[i];
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(d, top, &attributes) || attributes.override_redirect ||
                attributes.c_class == InputOnly)
                continue;

            ::Window client = top;
            long state = wmStateOf(d, top, atoms);
            if (state == NoWmState) {
                const ::Window below = findClientBelow(d, top, atoms, 0);
                if (below != None) {
                    client = below;
                    state = wmStateOf(d, below, atoms);
                }
            }
            const bool shown = state == NoWmState ? attributes.map_state != IsUnmapped
                                                  : state == NormalState || state == IconicState;
            if (!shown)
                continue;

            ::Window owner = None;
            Window w;
            w.handle = client;
            w.owned = XGetTransientForHint(d, client, &owner) != 0;
            w.caption = captionOf(d, client, atoms);
            result.append(w);
        }
    }
    if (children)
        XFree(children);
    XSync(d, False);
    XSetErrorHandler(previousHandler);
    return result;
}

void X11TopLevelWindows::activate(Handle window)
{
    const DisplayPtr display(XOpenDisplay(nullptr));
    if (!display || window == 0)
        return;
    const auto previousHandler = XSetErrorHandler(ignoreXError);
    Display* d = display.get();
    const Atoms atoms(d);
    const auto client = ::Window(window);

    // Mapping an iconic client asks the window manager to restore it.
    XMapRaised(d, client);
    if (windowManagerRuns(d, atoms)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = client;
        event.xclient.message_type = atoms.netActiveWindow;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // source: a pager, which window managers obey
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    XSync(d, False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, client, &attributes) && attributes.map_state == IsViewable)
        XSetInputFocus(d, client, RevertToParent, CurrentTime);
    XSync(d, False);
    XSetErrorHandler(previousHandler);
}
