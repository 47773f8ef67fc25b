#include "platform/hotkeylistener_x11_p.h"

#include "platform/platforminfo_p.h"

#include <QLoggingCategory>
#include <QX11Info>

#include <X11/Xlib.h>
#include <xcb/xtest.h>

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

// Whether `code` is down in the server's keymap (none: not known down).
bool isDownIn(const xcb_query_keymap_reply_t* keymap, xcb_keycode_t code)
{
    return keymap && (keymap->keys[code / 8] & (1 << (code % 8))) != 0;
}

// The keys that are modifiers now, with the modifier mask of each.
std::map<xcb_keycode_t, uint16_t> modifierKeys(xcb_connection_t* c)
{
    std::map<xcb_keycode_t, uint16_t> modifiers;
    if (auto* map = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
        const int perModifier = map->keycodes_per_modifier;
        for (int i = 0; i < 8 * perModifier; ++i) {
            if (codes[i] != 0)
                modifiers.emplace(codes[i], uint16_t(1u << (i / perModifier)));
        }
        std::free(map);
    }
    return modifiers;
}

bool isPress(const xcb_key_press_event_t& key)
{
    return (key.response_type & 0x7f) == XCB_KEY_PRESS;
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
                          const QList<quint32>& modifierSets, bool holds)
{
    // A synchronous keyboard: the server stops it at the press until the
    // thread has read it, so no key typed right after slips past.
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
        m_hotkeys[comboKey(keycode, hotkeyModifiers)] = holds;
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

void HotkeyListener::setHolds(quint32 keycode, quint32 hotkeyModifiers, bool holds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_hotkeys.find(comboKey(keycode, hotkeyModifiers));
    if (it != m_hotkeys.end())
        it->second = holds;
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
    command.time = now();
    if (window != 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_heldWindows.insert(window);
    }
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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (window == 0 || m_heldWindows.count(window) == 0)
            return;
    }
    Command command{Command::End};
    command.window = window;
    postAndWait(command);
}

void HotkeyListener::lookAgain()
{
    postAndWait(Command{Command::Look});
}

void HotkeyListener::postAndWait(Command command)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    command.ticket = ++m_ticketsAsked;
    m_commands.push_back(command);
    lock.unlock();
    wake();
    lock.lock();
    // The thread answers within a round trip; the bound only guards a dead
    // connection.
    m_ended.wait_for(lock, std::chrono::seconds(2),
                     [this, &command] { return m_ticketsDone >= command.ticket || m_stop; });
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

bool HotkeyListener::isHotkey(const xcb_key_press_event_t& key, bool* holds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_hotkeys.find(comboKey(key.detail, key.state & m_relevant));
    if (it == m_hotkeys.end())
        return false;
    if (holds)
        *holds = it->second;
    return true;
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
        quint64 ticket = 0;
        for (const Command& command : commands) {
            execute(command);
            ticket = std::max(ticket, command.ticket);
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
            handle(event);
            std::free(event);
        }
        settle();
        if (ticket != 0) {
            // The answer comes after the server took what was sent: a key
            // simulated next follows the keys kept.
            std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ticketsDone = std::max(m_ticketsDone, ticket);
            m_ended.notify_all();
        }
        if (xcb_connection_has_error(m_c)) {
            qCWarning(lcHold) << "the hotkeys' X connection broke";
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_ended.notify_all();
            break;
        }
        int timeout = -1;
        if (!m_presses.empty()) {
            const qint64 next = std::min_element(m_presses.cbegin(), m_presses.cend(),
                                                 [](const Press& a, const Press& b) {
                                                     return a.deadline < b.deadline;
                                                 })
                                    ->deadline;
            timeout = int(std::clamp<qint64>(next - now(), 0, limitMs));
            // The focus is looked at again now and then, in case its event
            // went to a window inside the held one.
            if (std::any_of(m_presses.cbegin(), m_presses.cend(),
                            [](const Press& press) { return press.window != 0; }))
                timeout = std::min(timeout, 50);
            // Nor does the focus coming to a window wake the thread.
            if (m_awaitingFocus)
                timeout = std::min(timeout, 20);
        }
        // The replies waited for since the last read (the hold's, the answer
        // above) may have read events into the connection's queue, where
        // poll() does not see them: a hotkey's press left there keeps the
        // keyboard stopped by its grab until something else wakes the thread.
        if (xcb_generic_event_t* queued = xcb_poll_for_queued_event(m_c)) {
            handle(queued);
            std::free(queued);
            continue;
        }
        ::poll(descriptors, 2, timeout);
    }
}

void HotkeyListener::execute(const Command& command)
{
    switch (command.kind) {
    case Command::Decide: {
        const auto press =
            std::find_if(m_presses.begin(), m_presses.end(),
                         [&command](const Press& p) { return p.id == command.press; });
        if (press == m_presses.end() || press->decided) {
            if (command.window != 0) {
                qCDebug(lcHold) << "keyboard not held: the press was handled too late";
                std::lock_guard<std::mutex> lock(m_mutex);
                m_heldWindows.erase(command.window);
            }
            break;
        }
        press->decided = true;
        press->window = command.window;
        // The window's time counts from the program's answer: a busy program
        // may have taken long to build it.
        press->deadline = std::min(press->deadline, command.time + limitMs);
        if (command.window != 0) {
            // Its focus events wake the thread.
            const uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
            xcb_change_window_attributes(m_c, command.window, XCB_CW_EVENT_MASK, &mask);
        }
        break;
    }
    case Command::Focus:
        m_focus = command.window;
        break;
    case Command::End:
        for (Press& press : m_presses) {
            if (press.window == command.window)
                press.window = 0;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_heldWindows.erase(command.window);
        }
        break;
    case Command::Look:
        break;
    }
}

void HotkeyListener::handle(xcb_generic_event_t* event)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return;
    const xcb_key_press_event_t key = *reinterpret_cast<xcb_key_press_event_t*>(event);
    m_lastTime = key.time;
    bool holds = false;
    if (isHotkey(key, &holds)) {
        // A hotkey is never typed.
        if (type == XCB_KEY_RELEASE) {
            m_swallowed.erase(key.detail);
            notify({0, key.detail, key.state, key.time, true});
        } else {
            pressHotkey(key, holds);
        }
        return;
    }
    if (m_grabbed) {
        if (isPress(key) || pressKept(key.detail))
            m_presses.back().keys.push_back(key);
        else
            routeRelease(key);
        return;
    }
    // A key pressed while the key of a hotkey that holds nothing is still
    // down: it reaches a window of ours that has the focus, as it would
    // without the grab.
    if (m_focus != 0) {
        send(key, m_focus);
        xcb_flush(m_c);
    }
}

void HotkeyListener::pressHotkey(const xcb_key_press_event_t& key, bool holds)
{
    if (!m_grabbed) {
        // Stopped by the passive grab: taking the keyboard lets it go on at
        // once, its keys coming here; without a hold it just goes on. Every
        // key down now went to the focus, the last hold's too (see
        // letGo()): their releases go there.
        if (!holds || !grabKeyboard(XCB_GRAB_MODE_ASYNC)) {
            xcb_allow_events(m_c, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
            xcb_flush(m_c);
            holds = false;
        } else {
            m_origin = inputFocus();
            m_handedTo.clear();
            m_swallowed.clear();
        }
    } else {
        swallowModifiers(key);
    }
    const quint64 id = ++m_pressCount;
    if (m_grabbed) {
        m_swallowed.insert(key.detail);
        Press press;
        press.id = id;
        // A hotkey that holds nothing, pressed during a hold: the keys after
        // it go where the focus is.
        press.decided = !holds;
        press.deadline = now() + (holds ? unhandledLimitMs : limitMs);
        m_presses.push_back(std::move(press));
    }
    notify({id, key.detail, key.state, key.time, false});
}

xcb_window_t HotkeyListener::inputFocus()
{
    auto* reply = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_NONE);
    std::free(reply);
    return focus;
}

bool HotkeyListener::hotkeyKeysDown()
{
    if (m_swallowed.empty())
        return false;
    auto* keymap = xcb_query_keymap_reply(m_c, xcb_query_keymap(m_c), nullptr);
    const bool down = std::any_of(m_swallowed.cbegin(), m_swallowed.cend(),
                                  [keymap](xcb_keycode_t code) { return isDownIn(keymap, code); });
    std::free(keymap);
    return down;
}

bool HotkeyListener::pressKept(xcb_keycode_t keycode) const
{
    for (auto press = m_presses.crbegin(); press != m_presses.crend(); ++press) {
        for (auto key = press->keys.crbegin(); key != press->keys.crend(); ++key) {
            if (key->detail == keycode)
                return isPress(*key);
        }
    }
    return false;
}

void HotkeyListener::routeRelease(const xcb_key_press_event_t& key)
{
    if (m_swallowed.erase(key.detail) != 0)
        return;
    xcb_window_t window = m_origin;
    if (const auto handed = m_handedTo.find(key.detail); handed != m_handedTo.end()) {
        // Typed again: already let up (see retype()).
        window = handed->second;
        m_handedTo.erase(handed);
    }
    if (window != XCB_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT) {
        send(key, window);
        xcb_flush(m_c);
    }
}

void HotkeyListener::swallowModifiers(const xcb_key_press_event_t& hotkey)
{
    std::vector<xcb_key_press_event_t>& keys = m_presses.back().keys;
    if (keys.empty())
        return;
    const std::map<xcb_keycode_t, uint16_t> modifiers = modifierKeys(m_c);
    const auto maskOf = [&modifiers](xcb_keycode_t code) {
        const auto modifier = modifiers.find(code);
        return modifier == modifiers.end() ? 0u : modifier->second;
    };
    while (!keys.empty() && isPress(keys.back()) &&
           (maskOf(keys.back().detail) & hotkey.state) != 0) {
        m_swallowed.insert(keys.back().detail);
        keys.pop_back();
    }
}

void HotkeyListener::handOn(const std::vector<xcb_key_press_event_t>& keys, xcb_window_t window)
{
    for (const xcb_key_press_event_t& key : keys) {
        if (isPress(key)) {
            m_handedTo[key.detail] = window;
            send(key, window);
            continue;
        }
        // Its press may have gone to the window of an earlier hotkey.
        const auto handed = m_handedTo.find(key.detail);
        if (handed == m_handedTo.end()) {
            send(key, window);
        } else {
            if (handed->second != XCB_NONE)
                send(key, handed->second);
            m_handedTo.erase(handed);
        }
    }
}

void HotkeyListener::settle()
{
    m_awaitingFocus = false;
    while (!m_presses.empty()) {
        // Both the X server and the program must have moved the focus: keys
        // sent before the program has activated the window miss the field
        // its activation focuses. The window of a later press takes the keys
        // of the presses before it too: the user has gone on to it.
        auto target = m_presses.end();
        if (m_focus != 0) {
            const auto last =
                std::find_if(m_presses.rbegin(), m_presses.rend(),
                             [this](const Press& press) { return press.window == m_focus; });
            if (last != m_presses.rend() && inputFocus() == m_focus)
                target = std::prev(last.base());
        }
        if (target != m_presses.end()) {
            const xcb_window_t window = target->window;
            const auto count = std::distance(m_presses.begin(), target) + 1;
            // Stopped for as long as the thread takes to send the keys (no
            // GUI thread involved), so that every key typed before the stop
            // reaches the window before any typed after it.
            grabKeyboard(XCB_GRAB_MODE_SYNC);
            while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_c)) {
                handle(event);
                std::free(event);
            }
            for (decltype(m_presses)::difference_type i = 0; i < count; ++i) {
                const std::vector<xcb_key_press_event_t> keys = std::move(m_presses.front().keys);
                m_presses.front().keys.clear();
                handOn(keys, window);
                // Kept, for the keys typed meanwhile, until the hotkey's
                // keys are up: let go, their releases would reach the
                // window alone.
                if (m_presses.size() == 1 && now() < m_presses.front().deadline &&
                    hotkeyKeysDown()) {
                    grabKeyboard(XCB_GRAB_MODE_ASYNC);
                    return;
                }
                forget(m_presses.front().window);
                m_presses.pop_front();
            }
            if (m_presses.empty())
                letGo(window, {});
            else
                grabKeyboard(XCB_GRAB_MODE_ASYNC);
            continue;
        }
        Press& press = m_presses.front();
        if (!(press.decided && press.window == 0) && now() < press.deadline)
            return;
        if (press.window == 0 && !press.decided)
            qCDebug(lcHold) << "keyboard hold ended at its time limit";
        if (m_presses.size() > 1) {
            // Kept for the next press, in front of its own keys, as long as
            // the limit allows: its window is where the user is going.
            Press& next = m_presses[1];
            next.keys.insert(next.keys.begin(), press.keys.cbegin(), press.keys.cend());
            next.deadline = std::min(next.deadline, press.deadline);
            forget(press.window);
            m_presses.pop_front();
            continue;
        }
        // Not before the hotkey's keys are up, within the limit: let go,
        // their releases would reach the focus alone.
        if (now() < press.deadline && hotkeyKeysDown())
            return;
        // While the focus is on no window (the window that had it hid, and
        // the window manager has yet to hand it on), keys typed again would
        // reach none.
        if (!isWindow(inputFocus()) && now() < press.deadline) {
            m_awaitingFocus = true;
            return;
        }
        // Letters down now are let up first, while their releases still
        // come here: their presses are typed again.
        const std::multiset<xcb_keycode_t> own = letUp(press.keys);
        // Stopped while the hold lets go: what the server sent before is the
        // hold's (a hotkey pressed meanwhile is a press of its own, a
        // release goes with its press); what comes after goes on as if there
        // had been no hold, a hotkey's press through its grab.
        grabKeyboard(XCB_GRAB_MODE_SYNC);
        std::multiset<xcb_keycode_t> ownReleases = own;
        bool more = false;
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_c)) {
            const uint8_t type = event->response_type & 0x7f;
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            const auto ownRelease = ownReleases.find(key->detail);
            if (type == XCB_KEY_RELEASE && ownRelease != ownReleases.end()) {
                ownReleases.erase(ownRelease);
            } else if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                handle(event);
                more = true;
            }
            std::free(event);
        }
        if (more) {
            grabKeyboard(XCB_GRAB_MODE_ASYNC);
            continue;
        }
        const std::vector<xcb_key_press_event_t> keys = std::move(m_presses.front().keys);
        forget(m_presses.front().window);
        m_presses.pop_front();
        letGo(inputFocus(), keys);
    }
}

void HotkeyListener::letGo(xcb_window_t focus, const std::vector<xcb_key_press_event_t>& keys)
{
    // The keys go to the window the user typed in, which had the focus as
    // the hold began. Typed again as real keys when it has the focus, for
    // any program takes those; sent to it otherwise: typed again, they
    // would reach a window of this program that took the focus meanwhile
    // (one the program showed by itself, or the hotkey's window that the
    // program has yet to take and may hide).
    const xcb_window_t origin = isWindow(m_origin) && isViewable(m_origin) ? m_origin : XCB_NONE;
    const bool typedAgain = origin == XCB_NONE || focus == origin;
    // The keyboard is stopped: the keymap is that of the keys read.
    auto* keymap = xcb_query_keymap_reply(m_c, xcb_query_keymap(m_c), nullptr);
    const std::map<xcb_keycode_t, uint16_t> modifiers = modifierKeys(m_c);
    handOver(focus, keys, typedAgain, keymap, modifiers);
    if (!typedAgain)
        sendInPairs(keys, origin, keymap, modifiers);
    xcb_ungrab_keyboard(m_c, XCB_CURRENT_TIME);
    m_grabbed = false;
    // A key typed in the instant between letting go and typing these may
    // come before them.
    if (typedAgain)
        retype(keys, focus, keymap, modifiers);
    std::free(keymap);
    m_handedTo.clear();
    m_swallowed.clear();
    xcb_flush(m_c);
}

void HotkeyListener::handOver(xcb_window_t focus, const std::vector<xcb_key_press_event_t>& keys,
                              bool typedAgain, const xcb_query_keymap_reply_t* keymap,
                              const std::map<xcb_keycode_t, uint16_t>& modifiers)
{
    uint16_t state = 0;
    for (const auto& [code, mask] : modifiers) {
        if (isDownIn(keymap, code))
            state |= mask;
    }
    for (int code = 0; code < 256; ++code) {
        const auto keycode = xcb_keycode_t(code);
        if (!isDownIn(keymap, keycode))
            continue;
        const auto last =
            std::find_if(keys.crbegin(), keys.crend(), [keycode](const xcb_key_press_event_t& key) {
                return key.detail == keycode;
            });
        // Where its press went: nowhere for a hotkey's key; typed again and
        // let up, or to a window, during the hold; to the focus as the hold
        // began for a key pressed before it.
        xcb_window_t pressedFor = m_origin;
        if (last != keys.crend() && isPress(*last)) {
            // Kept: typed again with the rest, the user's press for the focus.
            if (typedAgain)
                continue;
            pressedFor = XCB_NONE; // a held modifier: not sent
        } else if (m_swallowed.count(keycode) != 0) {
            pressedFor = XCB_NONE;
        } else if (const auto handed = m_handedTo.find(keycode); handed != m_handedTo.end()) {
            pressedFor = handed->second;
        }
        if (pressedFor == focus)
            continue;
        xcb_key_press_event_t key{};
        key.detail = keycode;
        key.time = m_lastTime;
        key.root = m_root;
        key.state = state;
        if (isWindow(pressedFor)) {
            key.response_type = XCB_KEY_RELEASE;
            send(key, pressedFor);
        }
        // A modifier the user holds: the keys typed next carry it. (A letter
        // pressed for the focus would type it.)
        if (modifiers.count(keycode) != 0 && isWindow(focus)) {
            key.response_type = XCB_KEY_PRESS;
            send(key, focus);
        }
    }
}

void HotkeyListener::sendInPairs(const std::vector<xcb_key_press_event_t>& keys,
                                 xcb_window_t window, const xcb_query_keymap_reply_t* keymap,
                                 const std::map<xcb_keycode_t, uint16_t>& modifiers)
{
    std::map<xcb_keycode_t, xcb_key_press_event_t> down;
    for (const xcb_key_press_event_t& key : keys) {
        // A modifier the user holds now goes on to the focus (see
        // handOver()): the keys sent carry it, and alone (an Alt let up)
        // it could open a menu.
        if (modifiers.count(key.detail) != 0 && isDownIn(keymap, key.detail))
            continue;
        if (isPress(key)) {
            down[key.detail] = key;
            send(key, window);
        } else if (down.erase(key.detail) != 0) {
            send(key, window);
        } else {
            routeRelease(key);
        }
    }
    for (auto& [code, key] : down) {
        key.response_type = XCB_KEY_RELEASE;
        send(key, window);
    }
}

bool HotkeyListener::isWindow(xcb_window_t window) const
{
    return window != XCB_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT && window != m_root;
}

bool HotkeyListener::isViewable(xcb_window_t window)
{
    auto* attributes =
        xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

void HotkeyListener::forget(xcb_window_t window)
{
    const auto holding = [window](const Press& press) { return press.window == window; };
    if (window == 0 || std::count_if(m_presses.cbegin(), m_presses.cend(), holding) > 1)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_heldWindows.erase(window);
}

std::multiset<xcb_keycode_t> HotkeyListener::letUp(const std::vector<xcb_key_press_event_t>& keys)
{
    std::multiset<xcb_keycode_t> released;
    auto* keymap = xcb_query_keymap_reply(m_c, xcb_query_keymap(m_c), nullptr);
    const std::map<xcb_keycode_t, uint16_t> modifiers = modifierKeys(m_c);
    std::set<xcb_keycode_t> typed;
    for (const xcb_key_press_event_t& key : keys) {
        if (isPress(key))
            typed.insert(key.detail);
    }
    for (const xcb_keycode_t code : typed) {
        if (isDownIn(keymap, code) && modifiers.count(code) == 0) {
            xcb_test_fake_input(m_c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            released.insert(code);
        }
    }
    std::free(keymap);
    return released;
}

void HotkeyListener::retype(const std::vector<xcb_key_press_event_t>& keys, xcb_window_t focus,
                            const xcb_query_keymap_reply_t* keymap,
                            const std::map<xcb_keycode_t, uint16_t>& modifiers)
{
    const auto lastOf = [&keys](size_t i) {
        return std::none_of(keys.begin() + std::ptrdiff_t(i) + 1, keys.end(),
                            [&keys, i](const xcb_key_press_event_t& later) {
                                return later.detail == keys[i].detail;
                            });
    };
    std::set<xcb_keycode_t> pressed; // here, typed again or not
    std::set<xcb_keycode_t> down;    // in the XTEST device
    for (size_t i = 0; i < keys.size(); ++i) {
        const xcb_key_press_event_t& key = keys[i];
        const bool press = isPress(key);
        if (!press && pressed.count(key.detail) == 0) {
            routeRelease(key);
            continue;
        }
        if (press)
            pressed.insert(key.detail);
        // A modifier the user holds now is down in the server: the keys
        // typed carry it. Typed again, its release would let it up under the
        // user's finger. The focus gets its press, as it will its release.
        if (modifiers.count(key.detail) != 0 && isDownIn(keymap, key.detail)) {
            if (press && lastOf(i) && isWindow(focus))
                send(key, focus);
            continue;
        }
        xcb_test_fake_input(m_c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key.detail,
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        if (press)
            down.insert(key.detail);
        else
            down.erase(key.detail);
    }
    // A key still down when its press is typed again is let up at once: a
    // key left down in the XTEST device would repeat until pressed again.
    for (const xcb_keycode_t code : down)
        xcb_test_fake_input(m_c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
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
        listener->lookAgain();
}

} // namespace platform::x11
