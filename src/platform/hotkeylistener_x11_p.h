#pragma once

#include "platform/keyboardhold.h"

#include <QList>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

namespace platform::x11 {

// The global hotkeys' own X connection, read on a thread of its own, and the
// keyboard hold after a hotkey press.
//
// The hotkeys are grabbed with a synchronous keyboard: the X server stops
// the keyboard at the press and keeps every later key in order until the
// program says what the press does. When it shows a window that is to take
// typing, the keyboard is held (grabbed) and what is typed is kept here until
// that window is active, then sent to it as the key events they were, before
// any later key; otherwise the keyboard goes on at once. A thread that never
// waits for the GUI makes the first answer and ends every hold after
// `limitMs` from the press, however busy the GUI thread is.
class HotkeyListener final
{
public:
    // A hotkey's press or release, for the GUI thread.
    struct HotkeyEvent
    {
        quint64 press = 0; // the press it belongs to; 0 for a release
        quint32 keycode = 0;
        quint32 state = 0;
        quint32 time = 0;
        bool release = false;
    };
    using Handler = std::function<void(const HotkeyEvent&)>;
    using Clock = std::function<qint64()>;

    static constexpr qint64 limitMs = keyboardHoldLimitMs;

    // Connects to the display Qt uses; null when there is none.
    static std::unique_ptr<HotkeyListener> open();
    ~HotkeyListener();
    HotkeyListener(const HotkeyListener&) = delete;
    HotkeyListener& operator=(const HotkeyListener&) = delete;

    // Grabs `keycode` with each of `modifierSets` on the root window; false,
    // holding none of them, when another client holds one. `hotkeyModifiers`
    // is the combination's own modifier mask: events whose state, masked by
    // `relevantModifiers`, equals it are the hotkey's.
    bool grab(quint32 keycode, quint32 hotkeyModifiers, const QList<quint32>& modifierSets);
    void ungrab(quint32 keycode, quint32 hotkeyModifiers, const QList<quint32>& modifierSets);
    void setRelevantModifiers(quint32 mask);

    // Called on the listener's thread, for each hotkey press and release.
    void setHandler(Handler handler);

    // What press `press` does: hold the keyboard for `window` (0: no hold).
    // The press itself reaches no window: a hotkey is never typed. Later
    // answers to the same press change nothing.
    void decide(quint64 press, quint32 window);
    // The program's window that has the input focus now, or 0. A hold for it
    // ends with its keys sent to it.
    void setFocusWindow(quint32 window);
    // `window` was hidden: its hold ends and its keys are dropped. Returns
    // once the X server has let the keyboard go.
    void end(quint32 window);

    // Looks at the clock again (after a test moved it).
    void wake();

private:
    enum class State
    {
        Idle,     // only the passive grabs
        Deciding, // stopped at a hotkey press, waiting for decide()
        Holding,  // grabbed; keys kept for the held window
    };

    struct Command
    {
        enum Kind
        {
            Decide,
            Focus,
            End,
        } kind;
        quint64 press = 0;
        quint32 window = 0;
        quint64 ticket = 0; // End: counted in m_endsDone once the server has it
    };

    HotkeyListener(xcb_connection_t* connection, xcb_window_t root);
    bool start();
    void run();
    void post(Command command);
    void notify(const HotkeyEvent& event);
    void execute(const Command& command);
    void handle(xcb_generic_event_t* event);
    void setHeldWindow(xcb_window_t window);
    void decideNow(const Command& command);
    void finish();
    void release();
    // Nothing held: the keyboard goes on, the keys kept are dropped.
    void letGo();
    bool grabKeyboard(uint8_t keyboardMode);
    void freezeAndDrain();
    void send(xcb_key_press_event_t event, xcb_window_t window);
    void sendQueue(size_t count, xcb_window_t window);
    void checkLimit();
    qint64 now();
    bool isHotkey(const xcb_key_press_event_t& key);

    xcb_connection_t* m_c;
    xcb_window_t m_root;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;

    // Shared with the GUI thread.
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::deque<Command> m_commands;
    std::set<quint64> m_hotkeys; // keycode << 32 | modifiers
    quint32 m_relevant = 0;
    bool m_stop = false;
    quint32 m_heldWindow = 0; // mirrored for end()'s quick answer
    quint64 m_endsAsked = 0;
    quint64 m_endsDone = 0;
    std::mutex m_handlerMutex;
    Handler m_handler;

    // The thread's own.
    State m_state = State::Idle;
    bool m_grabbed = false; // an active grab of ours (beyond the passive one)
    quint64 m_pressCount = 0;
    quint64 m_press = 0;
    qint64 m_deadline = 0;
    xcb_window_t m_window = 0; // the held window
    xcb_window_t m_focus = 0;
    std::vector<xcb_key_press_event_t> m_queue;
    size_t m_beforePress = 0; // keys of the queue typed before a press of a hotkey
};

// The listener of the program, opened on first use (GUI thread); null
// without an X display.
HotkeyListener* hotkeyListener();

// The clock of the holds' time limit (ms, monotonic); null: the steady clock.
void setHoldClock(HotkeyListener::Clock clock);

} // namespace platform::x11
