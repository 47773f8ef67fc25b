#include "platform/hotkeylistener_x11_p.h"

#include "platform/platforminfo_p.h"

#include <QLoggingCategory>
#include <QX11Info>

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace platform::x11 {

namespace {

Q_LOGGING_CATEGORY(lcHold, "brimlet.hotkey.hold")

std::mutex clockMutex;
HotkeyListener::Clock holdClock;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

quint64 comboKey(quint32 keycode, quint32 modifiers)
{
    return quint64(keycode) << 32 | modifiers;
}

std::unique_ptr<HotkeyListener>& listenerSlot()
{
    static std::unique_ptr<HotkeyListener> listener;
    return listener;
}

} // namespace

HotkeyListener::HotkeyListener(xcb_connection_t* connection, xcb_window_t root)
    : m_c(connection), m_root(root)
{}

std::unique_ptr<HotkeyListener> HotkeyListener::open()
{
    Display* display = isX11() ? QX11Info::display() : nullptr;
    if (!display)
        return nullptr;
    xcb_connection_t* connection = xcb_connect(DisplayString(display), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        qCWarning(lcHold) << "no X connection for the hotkeys";
        return nullptr;
    }
    std::unique_ptr<HotkeyListener> listener(
        new HotkeyListener(connection, xcb_window_t(QX11Info::appRootWindow())));
    if (!listener->start())
        return nullptr;
    return listener;
}

bool HotkeyListener::start()
{
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_wake[0] = m_wake[1] = -1;
        return false;
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

HotkeyListener::~HotkeyListener()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
    // Closing the connection lets go of every grab it holds.
    xcb_disconnect(m_c);
    for (int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool HotkeyListener::grab(quint32 keycode, quint32 hotkeyModifiers,
                          const QList<quint32>& modifierSets)
{
    // A synchronous keyboard: the server stops it at the press until the
    // thread says how to go on, so no key typed after the hotkey slips past.
    std::vector<xcb_void_cookie_t> cookies;
    for (quint32 modifiers : modifierSets)
        cookies.push_back(xcb_grab_key_checked(m_c, 0, m_root, uint16_t(modifiers),
                                               xcb_keycode_t(keycode), XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_SYNC));
    bool failed = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_c, cookie)) {
            failed = true;
            std::free(error);
        }
    }
    if (failed) {
        for (quint32 modifiers : modifierSets)
            xcb_ungrab_key(m_c, xcb_keycode_t(keycode), m_root, uint16_t(modifiers));
        xcb_flush(m_c);
    } else {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hotkeys.insert(comboKey(keycode, hotkeyModifiers));
    }
    // Waiting for the answers may have read events into the connection's
    // queue, which the thread's poll would not see.
    wake();
    return !failed;
}

void HotkeyListener::ungrab(quint32 keycode, quint32 hotkeyModifiers,
                            const QList<quint32>& modifierSets)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hotkeys.erase(comboKey(keycode, hotkeyModifiers));
    }
    for (quint32 modifiers : modifierSets)
        xcb_ungrab_key(m_c, xcb_keycode_t(keycode), m_root, uint16_t(modifiers));
    xcb_flush(m_c);
}

void HotkeyListener::setRelevantModifiers(quint32 mask)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_relevant = mask;
}

void HotkeyListener::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    m_handler = std::move(handler);
}

void HotkeyListener::decide(quint64 press, quint32 window)
{
    Command command{Command::Decide};
    command.press = press;
    command.window = window;
    post(command);
}

void HotkeyListener::setFocusWindow(quint32 window)
{
    Command command{Command::Focus};
    command.window = window;
    post(command);
}

void HotkeyListener::end(quint32 window)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (window == 0 || m_heldWindow != window)
        return;
    Command command{Command::End};
    command.window = window;
    command.ticket = ++m_endsAsked;
    m_commands.push_back(command);
    lock.unlock();
    wake();
    lock.lock();
    // The thread answers within a round trip; the bound only guards a dead
    // connection.
    m_ended.wait_for(lock, std::chrono::seconds(2),
                     [this, &command] { return m_endsDone >= command.ticket || m_stop; });
}

void HotkeyListener::wake()
{
    if (m_wake[1] >= 0) {
        const char byte = 1;
        // A full pipe already wakes the thread.
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
    }
}

void HotkeyListener::post(Command command)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.push_back(command);
    }
    wake();
}

qint64 HotkeyListener::now()
{
    std::lock_guard<std::mutex> lock(clockMutex);
    return holdClock ? holdClock() : steadyMs();
}

bool HotkeyListener::isHotkey(const xcb_key_press_event_t& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hotkeys.count(comboKey(key.detail, key.state & m_relevant)) != 0;
}

void HotkeyListener::notify(const HotkeyEvent& event)
{
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    if (m_handler)
        m_handler(event);
}

void HotkeyListener::run()
{
    pollfd descriptors[2] = {{xcb_get_file_descriptor(m_c), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    for (;;) {
        char drained[64];
        while (::read(m_wake[0], drained, sizeof drained) > 0) {
        }
        std::deque<Command> commands;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                break;
            commands.swap(m_commands);
        }
        for (const Command& command : commands)
            execute(command);
        checkLimit();
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
            handle(event);
            std::free(event);
        }
        if (xcb_connection_has_error(m_c)) {
            qCWarning(lcHold) << "the hotkeys' X connection broke";
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_ended.notify_all();
            break;
        }
        int timeout = -1;
        if (m_state != State::Idle)
            timeout = int(std::clamp<qint64>(m_deadline - now(), 0, limitMs));
        ::poll(descriptors, 2, timeout);
    }
}

void HotkeyListener::execute(const Command& command)
{
    switch (command.kind) {
    case Command::Decide:
        decideNow(command);
        break;
    case Command::Focus:
        m_focus = command.window;
        if (m_state == State::Holding && m_window != 0 && m_focus == m_window)
            finish();
        break;
    case Command::End:
        if (m_window == command.window) {
            setHeldWindow(0);
            if (m_state == State::Holding) {
                freezeAndDrain();
                // A hotkey pressed with the last keys is still to be
                // decided: the keyboard stays stopped for it.
                if (m_state == State::Holding)
                    release();
            }
            m_queue.clear();
            m_beforePress = 0;
        }
        // The answer comes after the server took the release: a key
        // simulated next goes where the focus is.
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_endsDone = std::max(m_endsDone, command.ticket);
        }
        m_ended.notify_all();
        break;
    }
}

void HotkeyListener::handle(xcb_generic_event_t* event)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return;
    const xcb_key_press_event_t key = *reinterpret_cast<xcb_key_press_event_t*>(event);
    if (isHotkey(key)) {
        if (type == XCB_KEY_RELEASE) {
            notify({0, key.detail, key.state, key.time, true});
            return;
        }
        if (m_state == State::Deciding) {
            qCDebug(lcHold) << "hotkey pressed again before its last press was handled: ignored";
            return;
        }
        if (m_state == State::Holding) {
            // Stops the keyboard as the passive grab does from idle; the
            // keys that came meanwhile are the next window's.
            grabKeyboard(XCB_GRAB_MODE_SYNC);
            m_beforePress = m_queue.size();
        } else {
            m_beforePress = 0;
        }
        m_state = State::Deciding;
        m_press = ++m_pressCount;
        m_deadline = now() + limitMs;
        notify({m_press, key.detail, key.state, key.time, false});
        return;
    }
    if (m_state == State::Idle) {
        // A key pressed while the hotkey's key is still down: it reaches a
        // window of ours that has the focus, as it would without the grab.
        if (m_focus != 0) {
            send(key, m_focus);
            xcb_flush(m_c);
        }
        return;
    }
    m_queue.push_back(key);
}

void HotkeyListener::decideNow(const Command& command)
{
    if (m_state != State::Deciding || command.press != m_press) {
        if (command.window != 0)
            qCDebug(lcHold) << "keyboard not held: the press was handled too late";
        return;
    }
    if (command.window != 0) {
        // Keys typed before this press belong to the window held before.
        if (m_window != 0 && m_window != command.window)
            sendQueue(m_beforePress, m_window);
        setHeldWindow(command.window);
    }
    m_beforePress = 0;
    if (m_window == 0) {
        letGo();
        return;
    }
    // The grab is ours already (the hotkey's passive one, or the hold):
    // taking it again cannot come too late, and it lets the keyboard go on.
    if (!grabKeyboard(XCB_GRAB_MODE_ASYNC)) {
        qCDebug(lcHold) << "keyboard not held: the grab was refused";
        sendQueue(m_queue.size(), m_window);
        setHeldWindow(0);
        release();
        return;
    }
    m_state = State::Holding;
    if (m_focus == m_window)
        finish();
}

void HotkeyListener::finish()
{
    const bool deciding = m_state == State::Deciding;
    freezeAndDrain();
    if (!deciding && m_state == State::Deciding) {
        // A hotkey came among the last keys: those before it are the
        // window's, the press is still to be decided.
        sendQueue(m_beforePress, m_window);
        m_beforePress = 0;
        return;
    }
    sendQueue(m_queue.size(), m_window);
    setHeldWindow(0);
    release();
}

void HotkeyListener::release()
{
    xcb_ungrab_keyboard(m_c, XCB_CURRENT_TIME);
    xcb_flush(m_c);
    m_grabbed = false;
    m_state = State::Idle;
    m_queue.clear();
    m_beforePress = 0;
}

bool HotkeyListener::grabKeyboard(uint8_t keyboardMode)
{
    auto* reply = xcb_grab_keyboard_reply(
        m_c, xcb_grab_keyboard(m_c, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, keyboardMode),
        nullptr);
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    m_grabbed = m_grabbed || grabbed;
    return grabbed;
}

void HotkeyListener::freezeAndDrain()
{
    // Stopped, the keyboard sends nothing more; the answer to the grab comes
    // after every key sent before it, so the queue is then complete and what
    // is typed later waits for the release, behind the keys sent from here.
    grabKeyboard(XCB_GRAB_MODE_SYNC);
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_c)) {
        handle(event);
        std::free(event);
    }
}

void HotkeyListener::send(xcb_key_press_event_t event, xcb_window_t window)
{
    // Sent to the client that made the window (event mask 0); Qt reads a
    // sent key event with the modifiers of its own state field.
    event.response_type &= 0x7f;
    event.sequence = 0;
    event.event = window;
    event.child = XCB_NONE;
    event.same_screen = 1;
    xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
}

void HotkeyListener::sendQueue(size_t count, xcb_window_t window)
{
    count = std::min(count, m_queue.size());
    for (size_t i = 0; i < count; ++i)
        send(m_queue[i], window);
    m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(count));
    xcb_flush(m_c);
}

void HotkeyListener::checkLimit()
{
    if (m_state == State::Idle || now() < m_deadline)
        return;
    qCDebug(lcHold) << "keyboard hold ended at its time limit";
    if (m_window != 0) {
        // The window's focus never came: its keys are still its own.
        finish();
        return;
    }
    letGo();
}

void HotkeyListener::letGo()
{
    m_queue.clear();
    if (m_grabbed) {
        release();
        return;
    }
    // The passive grab goes on until the hotkey's key is up.
    xcb_allow_events(m_c, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
    xcb_flush(m_c);
    m_state = State::Idle;
}

void HotkeyListener::setHeldWindow(xcb_window_t window)
{
    m_window = window;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_heldWindow = window;
}

HotkeyListener* hotkeyListener()
{
    static bool opened = false;
    if (!opened) {
        opened = true;
        listenerSlot() = HotkeyListener::open();
    }
    return listenerSlot().get();
}

void setHoldClock(HotkeyListener::Clock clock)
{
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        holdClock = std::move(clock);
    }
    if (HotkeyListener* listener = listenerSlot().get())
        listener->wake();
}

} // namespace platform::x11
