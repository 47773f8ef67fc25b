#pragma once

#include <QtGlobal>

#include <functional>

namespace platform {

namespace x11 {
class HotkeyListener;
}

// Runs `emitSignals` for press `press` of `listener`: a holdFor() meanwhile
// holds the keyboard for that press. Afterwards the listener learns what the
// press did. GUI thread.
void runHotkeyPress(x11::HotkeyListener& listener, quint64 press,
                    const std::function<void()>& emitSignals);

// Keeps `listener` told which window of the program has the focus. GUI
// thread, once.
void followFocus(x11::HotkeyListener& listener);

} // namespace platform
