#include "platform/keyboardhold.h"

#include "platform/hotkeylistener_x11_p.h"
#include "platform/keyboardhold_p.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QX11Info>

#include <cstdlib>
#include <utility>

#include <xcb/xcb.h>

namespace platform {

namespace {

// The hotkey press whose signals are being emitted, if any.
struct PressScope
{
    x11::HotkeyListener* listener = nullptr;
    quint64 press = 0;
    bool decided = false;
};
PressScope* currentPress = nullptr;

quint32 nativeId(QWindow* window)
{
    return window ? quint32(window->winId()) : 0;
}

// Ends the hold of the window it watches when that window hides or goes, and
// tells the listener where the focus is.
//
// It also keeps two X events from Qt that make it take a window for active
// before the window manager has given it the focus. Qt deactivates the
// program 100 ms after a FocusOut unless a FocusIn comes first; a window that
// Qt activated early was then deactivated while its FocusIn was still on the
// way (the hold waits for the window manager, often longer than that on a
// busy machine), and the hotkey's window hid as if the user had left it.
// - The FocusOut that a grab of the keyboard on an ancestor (the root
//   window: a hotkey's, the hold's own) gives the focused window. The focus
//   has not moved; a real move during a grab comes as its own FocusOut
//   (NotifyWhileGrabbed), which Qt still gets.
// - The echo of the program's own _NET_ACTIVE_WINDOW request: sent to the
//   root window, which Qt watches, it reaches Qt as a message to the window
//   that asked, and Qt activates that window at once. Qt activates it at its
//   FocusIn instead, once the window manager has given it the focus.
class HoldWatcher final : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit HoldWatcher(x11::HotkeyListener& listener)
        : QObject(QCoreApplication::instance()), m_listener(listener)
    {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
                [this](QWindow* window) { m_listener.setFocusWindow(nativeId(window)); });
        m_listener.setFocusWindow(nativeId(QGuiApplication::focusWindow()));
        if (xcb_connection_t* connection = QX11Info::connection()) {
            const char name[] = "_NET_ACTIVE_WINDOW";
            auto* reply = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
            m_activeWindow = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~HoldWatcher() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_FOCUS_OUT: {
            const auto* focus = static_cast<const xcb_focus_out_event_t*>(message);
            return focus->mode == XCB_NOTIFY_MODE_GRAB &&
                   focus->detail == XCB_NOTIFY_DETAIL_ANCESTOR;
        }
        case XCB_CLIENT_MESSAGE:
            return m_activeWindow != XCB_ATOM_NONE &&
                   static_cast<const xcb_client_message_event_t*>(message)->type == m_activeWindow;
        default:
            return false;
        }
    }

    void watch(QWidget* window, quint32 id)
    {
        if (m_window)
            m_window->removeEventFilter(this);
        disconnect(m_destroyed);
        m_window = window;
        m_id = id;
        window->installEventFilter(this);
        m_destroyed =
            connect(window, &QObject::destroyed, this, [this, id] { m_listener.end(id); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Hide)
            m_listener.end(m_id);
        return false;
    }

private:
    x11::HotkeyListener& m_listener;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    QPointer<QWidget> m_window;
    quint32 m_id = 0;
    QMetaObject::Connection m_destroyed;
};

QPointer<HoldWatcher> watcher;

KeyboardHold x11Hold;
KeyboardHold* currentHold = &x11Hold;

} // namespace

KeyboardHold::~KeyboardHold() = default;

bool KeyboardHold::holdFor(QWidget* window)
{
    if (!window || !currentPress || currentPress->decided || !watcher)
        return false;
    QWidget* top = window->window();
    // Made here if need be: the keys are sent to this X window.
    const quint32 id = quint32(top->winId());
    currentPress->decided = true;
    watcher->watch(top, id);
    currentPress->listener->decide(currentPress->press, id);
    return true;
}

KeyboardHold* keyboardHold()
{
    return currentHold;
}

void setKeyboardHold(KeyboardHold* hold)
{
    currentHold = hold ? hold : &x11Hold;
}

void setKeyboardHoldClock(std::function<qint64()> clock)
{
    x11::setHoldClock(std::move(clock));
}

void runHotkeyPress(x11::HotkeyListener& listener, quint64 press,
                    const std::function<void()>& emitSignals)
{
    PressScope scope{&listener, press};
    PressScope* outer = std::exchange(currentPress, &scope);
    emitSignals();
    currentPress = outer;
    if (!scope.decided)
        listener.decide(press, 0);
}

void followFocus(x11::HotkeyListener& listener)
{
    if (!watcher && qGuiApp)
        watcher = new HoldWatcher(listener);
}

} // namespace platform
