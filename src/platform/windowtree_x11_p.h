#pragma once

#include "platform/windowtree.h"

namespace platform::x11 {

// The X11 window tree on its own xcb connection (DISPLAY); null when the
// display cannot be opened.
std::unique_ptr<WindowTree> openWindowTree();

} // namespace platform::x11
