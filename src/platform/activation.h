#pragma once

#include <QtGlobal>

class QWidget;

namespace platform {

// Gives one of our windows the keyboard after a user action, such as a global
// hotkey, when another program had the focus. Window managers refuse focus
// requests that look older than the user's last input elsewhere, so the
// request carries the X time of the action that caused it.

// Asks the window manager to activate `window` (shown, top-level) as of the
// X time `timestamp`, with _NET_ACTIVE_WINDOW; without a window manager the
// window takes the input focus itself. Outside X11 only Qt's request.
void activate(QWidget* window, quint32 timestamp);

// Shows `window` (top-level) without the window manager's activation at its
// map (_NET_WM_USER_TIME 0 on X11): a window the program shows on its own
// leaves the keyboard where the user has it. For this show only: later
// shows of the window take the focus as before.
void showWithoutActivation(QWidget* window);

// The X time of the latest user input the program saw, global hotkeys
// included; 0 outside X11.
quint32 userEventTime();

// Notes the X time of a user action that Qt did not see as one of its own
// events (a key grabbed on the root window).
void noteUserEventTime(quint32 timestamp);

// Carries the activation requests. Tests install a recording stand-in.
class Activation
{
public:
    virtual ~Activation();
    virtual void activate(QWidget* window, quint32 timestamp);
};

// The activation in use; setActivation(nullptr) restores the window
// manager's. The object is not owned.
Activation* activation();
void setActivation(Activation* activation);

} // namespace platform
