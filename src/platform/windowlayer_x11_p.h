#pragma once

#include <QRect>

#include <optional>

// The X11 side of the window layer, apart so that Xlib's macros stay out of
// the rest. Only called on an xcb platform.
namespace platform::x11 {

// Asks the window manager to add or remove _NET_WM_STATE_ABOVE on a mapped
// (or iconic) window; on a withdrawn one edits the _NET_WM_STATE property.
void requestAbove(unsigned long window, bool on, bool withdrawn);

bool compositorRunning();

// Sends what Qt's X connection holds back now.
void flush();

// A window's origin in root coordinates and its size, as the server has
// them; nothing when the window is not viewable or gone.
std::optional<QRect> viewableGeometry(unsigned long window);

// Asks the window manager to activate a mapped window, as a request of an
// application (source 1) made at X time `timestamp`.
void requestActive(unsigned long window, unsigned long timestamp);

} // namespace platform::x11
