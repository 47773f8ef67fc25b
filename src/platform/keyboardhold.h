#pragma once

#include <QtGlobal>

#include <functional>

class QWidget;

namespace platform {

// The keys typed right after a global hotkey, before the window it shows has
// the keyboard. On a busy machine the window manager maps and focuses a new
// window some hundred milliseconds after the key, and what is typed before
// would land in the program that had the focus. A hotkey that keeps typed
// keys (QHotkey::setKeepsTypedKeys) takes them from its press on, without
// stopping the keyboard, and hands them to the window its press shows once
// that window has the input focus, in order, as if they were typed then.
// When the press shows nothing, the window hides first, or keyboardHoldLimitMs
// pass after the program handled the press (keyboardHoldUnhandledLimitMs
// after the press while it has not), they go to the window the user typed
// in, which had the focus at the press: typed again as real keys once it has
// the focus, sent to it if another window (one of this program's, say) took
// the focus meanwhile. However busy the program is, no key waits longer than
// keyboardHoldUnhandledLimitMs, and every key another program gets down comes
// up for it again.
class KeyboardHold
{
public:
    virtual ~KeyboardHold();
    // Holds the keyboard for the top-level `window`, which a hotkey is
    // showing. Only while the hotkey's `activated` is emitted, once per press;
    // false otherwise, and without X11.
    virtual bool holdFor(QWidget* window);
};

// The hold in use; setKeyboardHold(nullptr) restores the X11 one. The
// object is not owned.
KeyboardHold* keyboardHold();
void setKeyboardHold(KeyboardHold* hold);

// How long the keys wait for the window once the program has handled the
// press, and in all for a press the program has yet to handle (a busy
// start may build the hotkey's window for a second or more).
constexpr qint64 keyboardHoldLimitMs = 1500;
constexpr qint64 keyboardHoldUnhandledLimitMs = 6000;

// The clock of the time limit, ms on a monotonic clock; null restores the
// steady clock. Tests move their own; setting it makes a hold look at the
// time again, and returns once it has.
void setKeyboardHoldClock(std::function<qint64()> clock);

} // namespace platform
