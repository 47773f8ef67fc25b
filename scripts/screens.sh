#!/usr/bin/env bash
# Renders the real program as a user meets it into PNGs: the main window and
# its pages, the quick search, the clipboard history, the snipping tool, the
# sticky launcher and float icons, a script tool, with their menus, dialogs
# and toasts, in the light and the dark theme, in English and in Chinese. The
# program runs on its own virtual X server (1920x1080) under openbox, with a
# fresh HOME and the fixture catalogue as its service.
#
#   scripts/screens.sh [folder] [part ...]   (default: gallery/program; parts:
#                                            mainWindow quickSearch clipboard
#                                            snipping launcher startupPrompt
#                                            trayMenu themeSwitch)
#
# Uses the test build (build-test); set BUILD_DIR for another.
set -euo pipefail
cd "$(dirname "$0")/.."

out=$(realpath -m "${1:-gallery/program}")
shift || true
build=${BUILD_DIR:-build-test}
mkdir -p "$out"

if [ ! -f "$build/CMakeCache.txt" ]; then
  if [ -n "${BUILD_DIR:-}" ]; then
    echo "screens: $build is not configured" >&2
    exit 1
  fi
  cmake --preset sanitize >/dev/null
fi
cmake --build "$build" --target program_screens -j4 >/dev/null

# The program is a sanitizer build; what it leaks at exit is of no interest
# here. No session bus: nothing outside the run is touched.
xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" \
  env QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 ASAN_OPTIONS=detect_leaks=0 \
  DBUS_SESSION_BUS_ADDRESS=disabled: BRIMLET_SCREENS="$out" \
  "$build/tests/app/program_screens" "$@"
echo "screens: pictures in $out"
