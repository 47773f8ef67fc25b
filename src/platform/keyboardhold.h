#pragma once

#include <QtGlobal>

#include <functional>

class QWidget;

namespace platform {

// The keys typed right after a global hotkey, before the window it shows has
// the keyboard. On a busy machine the window manager maps and focuses a new
// window some hundred milliseconds after the key, and what is typed before
// would land in the program that had the focus. A hold keeps the keyboard
// from the hotkey's press on and hands the keys to the window once it is
// active, in order, as if they were typed then. It ends when the window is
// active, when it hides (so before any paste back), or keyboardHoldLimitMs
// after the press, whatever the window manager does.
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

constexpr qint64 keyboardHoldLimitMs = 1500;

// The clock of the time limit, ms on a monotonic clock; null restores the
// steady clock. Tests move their own; setting it makes a hold look at the
// time again.
void setKeyboardHoldClock(std::function<qint64()> clock);

} // namespace platform
