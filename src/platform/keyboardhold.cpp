#include "platform/keyboardhold.h"

#include "platform/hotkeylistener_x11_p.h"
#include "platform/keyboardhold_p.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <utility>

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
class HoldWatcher final : public QObject
{
public:
    explicit HoldWatcher(x11::HotkeyListener& listener)
        : QObject(QCoreApplication::instance()), m_listener(listener)
    {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
                [this](QWindow* window) { m_listener.setFocusWindow(nativeId(window)); });
        m_listener.setFocusWindow(nativeId(QGuiApplication::focusWindow()));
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
