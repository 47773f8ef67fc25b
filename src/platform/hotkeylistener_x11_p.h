#pragma once

#include "platform/keyboardhold.h"

#include <QList>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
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
// A hotkey whose window takes typing (`holds`) keeps the keys typed right
// after its press: the thread takes the keyboard at the press and keeps what
// is typed, without ever stopping the keyboard, while the GUI thread decides
// what the press does. The keys then go, in order and once, to the window
// the press showed as soon as it has the focus, both the X server's and the
// program's; or else (the press showed nothing, the window hid, or `limitMs`
// passed since the GUI thread decided, `unhandledLimitMs` since the press
// while it has not) to the window the user typed in, which had the focus as the hold
// began: typed again through XTEST, so that any program takes them as real
// keys, when it has the focus again, sent to it otherwise. Every press that
// reaches a window comes with its release. Nothing here waits for the GUI
// thread.
//
// The hotkeys are grabbed with a synchronous keyboard so that no key typed
// right after the press slips past before the thread has taken the keyboard;
// the thread lets it go on as soon as it reads the press (a round trip, never
// the GUI thread's answer), well inside any key repeat delay: a keyboard
// stopped longer makes the X server repeat the last key.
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
    static constexpr qint64 unhandledLimitMs = keyboardHoldUnhandledLimitMs;

    // Connects to the display Qt uses; null when there is none.
    static std::unique_ptr<HotkeyListener> open();
    ~HotkeyListener();
    HotkeyListener(const HotkeyListener&) = delete;
    HotkeyListener& operator=(const HotkeyListener&) = delete;

    // Grabs `keycode` with each of `modifierSets` on the root window; false,
    // holding none of them, when another client holds one. `hotkeyModifiers`
    // is the combination's own modifier mask: events whose state, masked by
    // `relevantModifiers`, equals it are the hotkey's. With `holds`, the keys
    // typed after a press are kept for the window it shows.
    bool grab(quint32 keycode, quint32 hotkeyModifiers, const QList<quint32>& modifierSets,
              bool holds);
    void ungrab(quint32 keycode, quint32 hotkeyModifiers, const QList<quint32>& modifierSets);
    // Whether the presses of a grabbed combination hold the keys.
    void setHolds(quint32 keycode, quint32 hotkeyModifiers, bool holds);
    void setRelevantModifiers(quint32 mask);

    // Called on the listener's thread, for each hotkey press and release.
    void setHandler(Handler handler);

    // What press `press` did: showed `window`, which takes the keys typed
    // after it (0: nothing to take them). The press itself reaches no
    // window: a hotkey is never typed. Later answers to the same press
    // change nothing.
    void decide(quint64 press, quint32 window);
    // The program's window that has the input focus now, or 0: a window takes
    // its keys once both this and the X server say it has the focus; keys
    // pressed while a hotkey that holds nothing is down reach it.
    void setFocusWindow(quint32 window);
    // `window` was hidden: the keys kept for it go where the user typed
    // them. Returns once the thread has let them go, or, while the focus is
    // on no window, keeps them and what is typed next until a window has it
    // (within the limit): a key simulated next follows them.
    void end(quint32 window);

    // Looks at the clock again (after a test moved it); returns once the
    // thread has.
    void lookAgain();

private:
    struct Command
    {
        enum Kind
        {
            Decide,
            Focus,
            End,
            Look,
        } kind;
        quint64 press = 0;
        quint32 window = 0;
        quint64 ticket = 0; // counted in m_ticketsDone once done and the server has it
        qint64 time = 0;    // when it was asked for
    };

    // A press of a hotkey during a hold, and the keys typed after it.
    struct Press
    {
        quint64 id = 0;
        bool decided = false;
        xcb_window_t window = 0; // the window that takes its keys; 0: the focus
        qint64 deadline = 0;
        std::vector<xcb_key_press_event_t> keys;
    };

    HotkeyListener(xcb_connection_t* connection, xcb_window_t root);
    bool start();
    void run();
    void post(Command command);
    // Posts a command and waits until the thread has carried it out.
    void postAndWait(Command command);
    void wake();
    void notify(const HotkeyEvent& event);
    void execute(const Command& command);
    void handle(xcb_generic_event_t* event);
    void pressHotkey(const xcb_key_press_event_t& key, bool holds);
    // Hands on the keys of every press whose fate is known, in order; the
    // keyboard goes back once none is left.
    void settle();
    // Lets go of the keyboard, stopped, with every key event the server sent
    // read: `keys`, kept for no window, go to where the user typed them, and
    // the keys still down to `focus` (see handOver()).
    void letGo(xcb_window_t focus, const std::vector<xcb_key_press_event_t>& keys);
    // The keys down as the keyboard goes back get their releases from the
    // focus: a window that got the press of one gets its release now, and
    // the focus the press of a modifier, which the keys typed next carry.
    // Kept keys (`keys`) still down go with them when `typedAgain`.
    void handOver(xcb_window_t focus, const std::vector<xcb_key_press_event_t>& keys,
                  bool typedAgain, const xcb_query_keymap_reply_t* keymap,
                  const std::map<xcb_keycode_t, uint16_t>& modifiers);
    // Sends `keys` to `window`, each press with its release, but for the
    // modifiers down in `keymap`.
    void sendInPairs(const std::vector<xcb_key_press_event_t>& keys, xcb_window_t window,
                     const xcb_query_keymap_reply_t* keymap,
                     const std::map<xcb_keycode_t, uint16_t>& modifiers);
    // Whether `window` is one: not none, the pointer's root or the root.
    bool isWindow(xcb_window_t window) const;
    bool isViewable(xcb_window_t window);
    xcb_window_t inputFocus();
    // No press waits for `window` any more but the one being settled.
    void forget(xcb_window_t window);
    // Sends the keys to `window`, each release where its press went.
    void handOn(const std::vector<xcb_key_press_event_t>& keys, xcb_window_t window);
    // Lets up, while the keyboard is still ours, the letters to be typed
    // again that are down now: a press of a key down in the XTEST device
    // (which may be the user's too) would be lost. Returns those keys.
    std::multiset<xcb_keycode_t> letUp(const std::vector<xcb_key_press_event_t>& keys);
    // Types `keys` again for `focus`, with `keymap` as the keyboard was
    // stopped.
    void retype(const std::vector<xcb_key_press_event_t>& keys, xcb_window_t focus,
                const xcb_query_keymap_reply_t* keymap,
                const std::map<xcb_keycode_t, uint16_t>& modifiers);
    // Whether a key of a hotkey pressed during the hold is still down.
    bool hotkeyKeysDown();
    // Whether the last key event kept for `keycode` is a press.
    bool pressKept(xcb_keycode_t keycode) const;
    // A release whose press was not kept: sent where its press went (the
    // focus as the hold began, for a key pressed before it), or dropped.
    void routeRelease(const xcb_key_press_event_t& key);
    // The modifier presses kept right before a hotkey's key belong to it.
    void swallowModifiers(const xcb_key_press_event_t& hotkey);
    bool grabKeyboard(uint8_t keyboardMode);
    void send(xcb_key_press_event_t event, xcb_window_t window);
    qint64 now();
    // Whether the event is a hotkey's, and whether that hotkey holds.
    bool isHotkey(const xcb_key_press_event_t& key, bool* holds = nullptr);

    xcb_connection_t* m_c;
    xcb_window_t m_root;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;

    // Shared with the GUI thread.
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::deque<Command> m_commands;
    std::map<quint64, bool> m_hotkeys; // keycode << 32 | modifiers: holds
    quint32 m_relevant = 0;
    bool m_stop = false;
    std::set<quint32> m_heldWindows; // mirrored for end()'s quick answer
    quint64 m_ticketsAsked = 0;
    quint64 m_ticketsDone = 0;
    std::mutex m_handlerMutex;
    Handler m_handler;

    // The thread's own.
    bool m_grabbed = false; // the keyboard is ours: keys come here
    quint64 m_pressCount = 0;
    std::deque<Press> m_presses; // while the keyboard is ours
    xcb_window_t m_focus = 0;
    // Of the hold: the X focus as it began, where the keys down then went;
    // keys pressed during it and handed on, by where (0: typed again),
    // until released; keys of its hotkeys, whose releases are typed nowhere.
    xcb_window_t m_origin = 0;
    std::map<xcb_keycode_t, xcb_window_t> m_handedTo;
    std::set<xcb_keycode_t> m_swallowed;
    bool m_awaitingFocus = false;                  // to let go once a window has the focus
    xcb_timestamp_t m_lastTime = XCB_CURRENT_TIME; // of the last key read
};

// The listener of the program, opened on first use (GUI thread); null
// without an X display.
HotkeyListener* hotkeyListener();

// The clock of the holds' time limit (ms, monotonic); null: the steady clock.
void setHoldClock(HotkeyListener::Clock clock);

} // namespace platform::x11
