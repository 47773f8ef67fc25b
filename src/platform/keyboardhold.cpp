#include "platform/keyboardhold.h"

#include "platform/hotkeylistener_x11_p.h"
#include "platform/keyboardhold_p.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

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
// It also keeps from Qt the FocusOut that a grab of the keyboard on an
// ancestor (the root window: a hotkey's, the hold's own) gives the focused
// window. The focus has not moved; Qt takes it as lost and deactivates the
// program 100 ms later unless a FocusIn comes first. A hold lasts until the
// window manager focuses the hotkey's window, often longer than that on a
// busy machine: the program would deactivate the window the hotkey had just
// activated, and it would hide. A real move of the focus during a grab comes
// as its own FocusOut (NotifyWhileGrabbed), which Qt still gets.
class HoldWatcher final : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit HoldWatcher(x11::HotkeyListener& listener)
        : QObject(QCoreApplication::instance()), m_listener(listener)
    {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
                [this](QWindow* window) { m_listener.setFocusWindow(nativeId(window)); });
        m_listener.setFocusWindow(nativeId(QGuiApplication::focusWindow()));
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
        if ((event->response_type & 0x7f) != XCB_FOCUS_OUT)
            return false;
        const auto* focus = static_cast<const xcb_focus_out_event_t*>(message);
        return focus->mode == XCB_NOTIFY_MODE_GRAB && focus->detail == XCB_NOTIFY_DETAIL_ANCESTOR;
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
