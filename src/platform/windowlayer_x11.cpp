#include "platform/windowlayer_x11_p.h"

#include <QVector>
#include <QX11Info>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>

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

void flush()
{
    if (xcb_connection_t* connection = QX11Info::connection())
        xcb_flush(connection);
}

std::optional<QRect> viewableGeometry(unsigned long window)
{
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection)
        return std::nullopt;
    const auto id = xcb_window_t(window);
    // Errors (a window gone meanwhile) come back here, not to Qt's log.
    xcb_generic_error_t* error = nullptr;
    auto* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), &error);
    std::free(error);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (!viewable)
        return std::nullopt;
    const xcb_translate_coordinates_cookie_t origin =
        xcb_translate_coordinates(connection, id, xcb_window_t(QX11Info::appRootWindow()), 0, 0);
    const xcb_get_geometry_cookie_t extent = xcb_get_geometry(connection, xcb_drawable_t(id));
    error = nullptr;
    auto* translated = xcb_translate_coordinates_reply(connection, origin, &error);
    std::free(error);
    error = nullptr;
    auto* size = xcb_get_geometry_reply(connection, extent, &error);
    std::free(error);
    std::optional<QRect> geometry;
    if (translated && size)
        geometry = QRect(translated->dst_x, translated->dst_y, size->width, size->height);
    std::free(translated);
    std::free(size);
    return geometry;
}

} // namespace platform::x11
