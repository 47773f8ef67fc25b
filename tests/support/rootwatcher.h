#pragma once

#include <QVector>

#include <X11/Xlib.h>

namespace testsupport {

// A second connection to the X server that watches the root window for the
// client messages a window manager would get (state changes, activation
// requests). X11 tests only.
class RootWatcher final
{
public:
    RootWatcher() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, False);
    }
    ~RootWatcher()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    RootWatcher(const RootWatcher&) = delete;
    RootWatcher& operator=(const RootWatcher&) = delete;

    bool isOpen() const { return m_display; }

    // The messages of `type` (an atom name) that arrived since the watcher
    // was made or last forgot; repeatable, since what was read is kept.
    QVector<XClientMessageEvent> messages(const char* type)
    {
        readPending();
        const Atom atom = XInternAtom(m_display, type, False);
        QVector<XClientMessageEvent> found;
        for (const XClientMessageEvent& message : qAsConst(m_seen)) {
            if (message.message_type == atom && message.format == 32)
                found << message;
        }
        return found;
    }

    void forget()
    {
        readPending();
        m_seen.clear();
    }

private:
    void readPending()
    {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == ClientMessage)
                m_seen << event.xclient;
        }
    }

    Display* m_display;
    QVector<XClientMessageEvent> m_seen;
};

} // namespace testsupport
