#include "platform/keysimulation.h"

#include <QByteArray>
#include <QList>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#ifdef BRIMLET_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#endif

namespace platform {

namespace {

std::atomic<KeySimulation*> g_simulation{nullptr};

// Terminals that paste the clipboard with Ctrl+Shift+V, by either part of
// their WM_CLASS: the VTE terminals, Konsole, Alacritty, kitty, st and a few
// more. Ctrl+V reaches the program running in them as a character.
const char* const shiftPasteTerminals[] = {
    "gnome-terminal", "gnome-terminal-server",
    "xfce4-terminal", "tilix",
    "terminator",     "mate-terminal",
    "lxterminal",     "kgx",
    "guake",          "sakura",
    "konsole",        "alacritty",
    "kitty",          "st",
    "st-256color",    "qterminal",
};

void noteUnavailable(const char* why)
{
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        qInfo("paste unavailable: %s; the record is on the clipboard", why);
}

#ifdef BRIMLET_HAVE_XTEST

// A window's WM_CLASS, read through a connection of our own: xcb hands
// errors (a window closed meanwhile) back with the reply instead of to a
// process-wide handler.
class WindowClassReader final
{
public:
    WindowClassReader() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~WindowClassReader() { xcb_disconnect(m_connection); }

    // The two parts of the WM_CLASS of the window that has the keyboard
    // focus: of the focus window or its nearest ancestor that has one; of
    // the window manager's active window when the focus is nowhere or
    // follows the pointer. False when none is found.
    bool focusedClass(QString& instance, QString& name)
    {
        if (xcb_connection_has_error(m_connection))
            return false;
        xcb_window_t window = XCB_WINDOW_NONE;
        if (auto* reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection),
                                                    nullptr)) {
            window = reply->focus;
            std::free(reply);
        }
        if (window == XCB_WINDOW_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT)
            window = activeWindow();
        return classOf(window, instance, name);
    }

private:
    xcb_window_t root() const
    {
        return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }

    xcb_window_t activeWindow()
    {
        static const char atomName[] = "_NET_ACTIVE_WINDOW";
        xcb_atom_t atom = XCB_ATOM_NONE;
        if (auto* reply = xcb_intern_atom_reply(
                m_connection, xcb_intern_atom(m_connection, 1, sizeof atomName - 1, atomName),
                nullptr)) {
            atom = reply->atom;
            std::free(reply);
        }
        if (atom == XCB_ATOM_NONE)
            return XCB_WINDOW_NONE;
        xcb_window_t window = XCB_WINDOW_NONE;
        const auto cookie = xcb_get_property(m_connection, 0, root(), atom, XCB_ATOM_WINDOW, 0, 1);
        if (auto* reply = xcb_get_property_reply(m_connection, cookie, nullptr)) {
            if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
                window = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
            std::free(reply);
        }
        return window;
    }

    bool classOf(xcb_window_t window, QString& instance, QString& name)
    {
        const xcb_window_t top = root();
        // A bound against a tree that changes while it is walked.
        for (int depth = 0; depth < 32 && window != XCB_WINDOW_NONE && window != top; ++depth) {
            const auto cookie = xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS,
                                                 XCB_ATOM_STRING, 0, 256);
            if (auto* reply = xcb_get_property_reply(m_connection, cookie, nullptr)) {
                const int length = xcb_get_property_value_length(reply);
                const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
                                       length);
                std::free(reply);
                if (length > 0) {
                    // "instance\0class\0"
                    const QList<QByteArray> parts = value.split('\0');
                    instance = QString::fromLocal8Bit(parts.value(0));
                    name = QString::fromLocal8Bit(parts.value(1));
                    return true;
                }
            }
            auto* tree =
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
            if (!tree)
                return false;
            window = tree->parent;
            std::free(tree);
        }
        return false;
    }

    xcb_connection_t* m_connection;
};

#endif

} // namespace

PasteKeys pasteKeysFor(const QString& instanceName, const QString& className)
{
    const auto isTerminal = [](const QString& part) {
        return std::any_of(std::begin(shiftPasteTerminals), std::end(shiftPasteTerminals),
                           [&part](const char* name) {
                               return part.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
                           });
    };
    return isTerminal(instanceName) || isTerminal(className) ? PasteKeys::ControlShiftV
                                                             : PasteKeys::ControlV;
}

KeySimulation::~KeySimulation() = default;

bool KeySimulation::sendPaste()
{
#ifdef BRIMLET_HAVE_XTEST
    // A connection of its own: Xlib connections are not shared across
    // threads, and this runs on a worker.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        noteUnavailable("no X display");
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        noteUnavailable("the X server has no XTest");
        return false;
    }
    // Asked now, not when the record was chosen: the keys go where the
    // focus is once our window is gone.
    QString instance, name;
    WindowClassReader().focusedClass(instance, name);
    const bool shifted = pasteKeysFor(instance, name) == PasteKeys::ControlShiftV;
    qDebug().noquote() << "paste into" << (instance + QLatin1Char('/') + name)
                       << (shifted ? "with Ctrl+Shift+V" : "with Ctrl+V");

    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode v = XKeysymToKeycode(display, XK_v);
    // Pressed and let go in one batch, with nothing between press and
    // release: a key left down while this thread is held up (a busy
    // machine) repeats into the focused window, and one left down when the
    // program dies (a release the X server was told to delay too) repeats
    // there until the user presses a key.
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, v, True, CurrentTime);
    XTestFakeKeyEvent(display, v, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
    return true;
#else
    noteUnavailable("built without XTest");
    return false;
#endif
}

KeySimulation* keySimulation()
{
    static KeySimulation xtest;
    KeySimulation* current = g_simulation.load();
    return current ? current : &xtest;
}

void setKeySimulation(KeySimulation* simulation)
{
    g_simulation = simulation;
}

} // namespace platform
