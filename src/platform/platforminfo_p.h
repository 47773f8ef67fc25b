#pragma once

namespace platform {

// True when the GUI runs on an X11 display (xcb), where the X11 backends work.
bool isX11();

} // namespace platform
