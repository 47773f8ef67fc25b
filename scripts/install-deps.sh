#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Only what is missing is installed; apt-get update runs at most once.
#
#   scripts/install-deps.sh --peers   the programs the benchmarks measure
#                                     Brimlet against, instead (never needed
#                                     by the build or the tests)
set -euo pipefail

packages=(
  build-essential cmake pkg-config python3 ccache
  ninja-build  # the sanitizer and fuzz trees' generator: it keeps every job busy
  qtbase5-dev qtbase5-dev-tools qtdeclarative5-dev libqt5svg5-dev libqt5x11extras5-dev
  rapidjson-dev libsqlite3-dev zlib1g-dev libqzxing-dev libquazip1-qt5-dev
  libx11-dev libxtst-dev qttranslations5-l10n
  xdg-utils  # xdg-open: files and folders open with the desktop's program for them
  libxcb1-dev libxcb-xfixes0-dev  # the clipboard read off the GUI thread
  libxcb-xtest0-dev  # keys kept after a hotkey, typed again for the focus
  xvfb xauth xdotool xclip x11-utils imagemagick dbus-daemon
  openbox  # a small window manager: activation under Xvfb as on a desktop
  trayer  # a real tray host: the tray icon and its menu under Xvfb
  stterm  # a terminal that pastes with Ctrl+Shift+V: the paste-back test
  fonts-dejavu-core
  fonts-wqy-microhei  # Chinese glyphs: the Chinese language table, Chinese names
  locales python3
  # The fuzz targets: clang with libFuzzer and the sanitizer runtimes (only
  # recommended by clang, and recommends are not installed), lld to link them.
  clang libclang-rt-14-dev lld
  clang-format  # the format check
)
if [ "${1:-}" = "--peers" ]; then
  # copyq-plugins: without its image plugin CopyQ keeps no images
  packages=(rofi copyq copyq-plugins flameshot plocate fd-find fzf)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    echo "install-deps: missing packages (${missing[*]}) and not root" >&2; exit 1
  fi
else
  SUDO=
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
