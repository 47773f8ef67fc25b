#pragma once

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

namespace testsupport {

// Another X client with the input focus, read on a thread of its own so that
// it goes on while the test's GUI thread is busy: it logs every key it gets.
// Its window is titled "other program".
class FocusedClient final
{
public:
    struct Key
    {
        bool press;
        xcb_keycode_t code;
        uint16_t state;
    };

    FocusedClient()
    {
        m_c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 400, 50, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                          &mask);
        const char title[] = "other program";
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                            8, sizeof title - 1, title);
        xcb_map_window(m_c, m_window);
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        m_thread = std::thread([this] {
            while (xcb_generic_event_t* event = xcb_wait_for_event(m_c)) {
                const uint8_t type = event->response_type & 0x7f;
                if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                    const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_keys.push_back({type == XCB_KEY_PRESS, key->detail, key->state});
                }
                const bool last = type == XCB_CLIENT_MESSAGE;
                std::free(event);
                if (last)
                    break;
            }
        });
    }

    ~FocusedClient()
    {
        // A message to itself ends the reading thread.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_window;
        xcb_connection_t* other = xcb_connect(nullptr, nullptr);
        xcb_send_event(other, 0, m_window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(other);
        m_thread.join();
        xcb_disconnect(other);
        xcb_disconnect(m_c);
    }

    bool hasFocus()
    {
        auto* reply = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
        const bool focused = reply && reply->focus == m_window;
        std::free(reply);
        return focused;
    }

    std::vector<Key> keys(size_t from = 0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return {m_keys.begin() + std::ptrdiff_t(std::min(from, m_keys.size())), m_keys.end()};
    }

    // The key codes pressed, in order.
    std::vector<xcb_keycode_t> presses()
    {
        std::vector<xcb_keycode_t> codes;
        for (const Key& key : keys()) {
            if (key.press)
                codes.push_back(key.code);
        }
        return codes;
    }

    // Whether `code` was pressed by now; waits up to `ms`, not serving the
    // GUI thread's events.
    bool waitForPress(xcb_keycode_t code, int ms)
    {
        for (QElapsedTimer timer; !timer.isValid() || timer.elapsed() < ms;) {
            if (!timer.isValid())
                timer.start();
            const std::vector<xcb_keycode_t> codes = presses();
            if (std::find(codes.begin(), codes.end(), code) != codes.end())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Whether `code` came down and up `count` times by now; waits up to
    // `ms` as waitForPress does.
    bool waitForReleases(xcb_keycode_t code, int count, int ms)
    {
        for (QElapsedTimer timer; !timer.isValid() || timer.elapsed() < ms;) {
            if (!timer.isValid())
                timer.start();
            const std::vector<Key> got = keys();
            if (std::count_if(got.begin(), got.end(), [code](const Key& key) {
                    return !key.press && key.code == code;
                }) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Empty when every key from the `from`th on came down and then up, in
    // turn, each press with its release; else all it got from there
    // ("+38/4": key 38 pressed with Control).
    QString unpaired(size_t from = 0)
    {
        const std::vector<Key> got = keys(from);
        std::map<xcb_keycode_t, bool> down;
        bool paired = true;
        for (const Key& key : got) {
            paired = paired && down[key.code] != key.press;
            down[key.code] = key.press;
        }
        paired = paired &&
                 std::none_of(down.begin(), down.end(), [](const auto& key) { return key.second; });
        return paired ? QString() : log(got);
    }

    // Empty when each press from the `from`th key on came up again before
    // the same key came down anew; else all it got from there, as
    // unpaired() gives it. A release alone passes.
    QString unreleased(size_t from = 0)
    {
        const std::vector<Key> got = keys(from);
        std::map<xcb_keycode_t, bool> down;
        bool released = true;
        for (const Key& key : got) {
            released = released && !(key.press && down[key.code]);
            down[key.code] = key.press;
        }
        released = released && std::none_of(down.begin(), down.end(),
                                            [](const auto& key) { return key.second; });
        return released ? QString() : log(got);
    }

    // All it got from the `from`th key on, as unpaired() gives it.
    QString got(size_t from = 0) { return log(keys(from)); }

    size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_keys.size();
    }

    xcb_window_t window() const { return m_window; }
    xcb_connection_t* connection() const { return m_c; }

private:
    static QString log(const std::vector<Key>& keys)
    {
        QString text;
        for (const Key& key : keys)
            text +=
                QStringLiteral("%1%2/%3 ").arg(key.press ? '+' : '-').arg(key.code).arg(key.state);
        return text;
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Key> m_keys;
};

// Whether a client of its own can take the keyboard now; it lets go again.
inline bool keyboardIsFree()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto* reply =
        xcb_grab_keyboard_reply(connection,
                                xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr);
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    xcb_disconnect(connection);
    return free;
}

} // namespace testsupport
