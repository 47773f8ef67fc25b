#!/usr/bin/env bash
# Renders the galleries into PNGs: the toolkit's views page and windows page
# a script tool's window and the quick search window, in the light and the dark theme, the windows
# page once without and once with a compositor (xcompmgr). Each picture is
# taken on its own virtual X server. Then the real program's windows, menus,
# dialogs and toasts in both themes and in English and Chinese
# (scripts/screens.sh, into the folder's program/).
#
#   scripts/gallery.sh [folder]      (default: gallery/ in the repository)
#
# Uses the test build (build-test, the "sanitize" preset test.sh builds); set
# BUILD_DIR for another. Without xcompmgr the composited pictures are left out.
set -euo pipefail
cd "$(dirname "$0")/.."

out=$(realpath -m "${1:-gallery}")
build=${BUILD_DIR:-build-test}
mkdir -p "$out"

./scripts/install-deps.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  if [ -n "${BUILD_DIR:-}" ]; then
    echo "gallery: $build is not configured" >&2
    exit 1
  fi
  cmake --preset sanitize >/dev/null
fi
cmake --build "$build" --target widget_gallery tool_gallery search_gallery -j4 >/dev/null
widgets=$(realpath "$build/tests/widget/widget_gallery")
tool=$(realpath "$build/tests/script/tool_gallery")
search=$(realpath "$build/tests/search/search_gallery")

# One picture: render <gallery> <page> <theme> <compositor: plain|composited> <file>.
render() {
  local gallery=$1 page=$2 theme=$3 mode=$4 file=$5
  local dark=()
  [ "$theme" = dark ] && dark=(--dark)
  # The gallery is a sanitizer build; what it leaks at exit is of no interest here.
  xvfb-run -a -s "-screen 0 1600x1000x24 -dpi 96" \
    env QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 ASAN_OPTIONS=detect_leaks=0 \
    bash -c '
      if [ "$1" = composited ]; then
        xcompmgr & cm=$!
        trap "kill $cm" EXIT
        set -- "$@" --composited   # the gallery waits until xcompmgr runs
      fi
      "${@:2}"
    ' _ "$mode" "$gallery" --page "$page" "${dark[@]}" --out "$file"
  echo "$file"
}

modes=(plain)
if command -v xcompmgr >/dev/null; then
  modes+=(composited)
else
  echo "gallery: xcompmgr is not installed (apt-get install xcompmgr): no composited pictures" >&2
fi

for theme in light dark; do
  render "$widgets" views "$theme" plain "$out/views-$theme.png"
  for mode in "${modes[@]}"; do
    render "$widgets" windows "$theme" "$mode" "$out/windows-$theme-$mode.png"
  done
  render "$tool" window "$theme" plain "$out/tool-$theme.png"
  for page in results favorites settings; do
    render "$search" "$page" "$theme" plain "$out/search-$page-$theme.png"
  done
done

./scripts/screens.sh "$out/program"
