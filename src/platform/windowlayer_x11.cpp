#include "platform/windowlayer_x11.h"

#include <QVector>
#include <QX11Info>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::x11 {

namespace {

constexpr long stateRemove = 0;
constexpr long stateAdd = 1;
constexpr long sourceApplication = 1;

Atom atom(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

QVector<Atom> readStates(Display* display, Window window, Atom state)
{
    QVector<Atom> states;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, state, 0, 1024, False, XA_ATOM, &type, &format, &count,
                           &remaining, &data) == Success &&
        type == XA_ATOM && format == 32 && data) {
        // Format 32 comes as an array of long, whatever the width of long.
        const auto* values = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            states << Atom(values[i]);
    }
    if (data)
        XFree(data);
    return states;
}

} // namespace

void requestAbove(unsigned long window, bool on, bool withdrawn)
{
    Display* display = QX11Info::display();
    if (!display || !window)
        return;
    const Atom state = atom(display, "_NET_WM_STATE");
    const Atom above = atom(display, "_NET_WM_STATE_ABOVE");
    if (withdrawn) {
        // A window manager reads the property when the window is mapped.
        QVector<Atom> states = readStates(display, window, state);
        states.removeAll(above);
        if (on)
            states << above;
        if (states.isEmpty())
            XDeleteProperty(display, window, state);
        else
            XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(states.constData()),
                            states.size());
    } else {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = on ? stateAdd : stateRemove;
        event.xclient.data.l[1] = long(above);
        event.xclient.data.l[2] = 0;
        event.xclient.data.l[3] = sourceApplication;
        XSendEvent(display, QX11Info::appRootWindow(), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    XFlush(display);
}

void requestActive(unsigned long window, unsigned long timestamp)
{
    Display* display = QX11Info::display();
    if (!display || !window)
        return;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = sourceApplication;
    event.xclient.data.l[1] = long(timestamp);
    event.xclient.data.l[2] = 0; // none of our windows is active
    XSendEvent(display, QX11Info::appRootWindow(), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

bool compositorRunning()
{
    return QX11Info::isCompositingManagerRunning();
}

} // namespace platform::x11
