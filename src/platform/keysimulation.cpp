#include "platform/keysimulation.h"

#include <QByteArray>
#include <QThread>
#include <QtDebug>

#include <atomic>

#ifdef BRIMLET_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace platform {

namespace {

std::atomic<KeySimulation*> g_simulation{nullptr};

void noteUnavailable(const char* why)
{
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        qInfo("paste unavailable: %s; the record is on the clipboard", why);
}

} // namespace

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
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode v = XKeysymToKeycode(display, XK_v);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, v, True, CurrentTime);
    XFlush(display);
    QThread::msleep(30);
    XTestFakeKeyEvent(display, v, False, CurrentTime);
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
