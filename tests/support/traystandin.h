#pragma once

#include <QByteArray>

#include <X11/Xlib.h>

namespace testsupport {

// Stands in for a system tray: owns the tray selection, so the program
// sees a tray and may start hidden. It embeds nothing.
class TrayStandIn final
{
public:
    TrayStandIn() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(m_display));
        const Atom selection = XInternAtom(m_display, name.constData(), False);
        m_owner = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(m_display, selection, m_owner, CurrentTime);
        XSync(m_display, False);
    }
    ~TrayStandIn()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    TrayStandIn(const TrayStandIn&) = delete;
    TrayStandIn& operator=(const TrayStandIn&) = delete;

    bool isOpen() const { return m_display; }

private:
    Display* m_display;
    Window m_owner = 0;
};

} // namespace testsupport
