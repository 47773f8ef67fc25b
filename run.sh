#!/usr/bin/env bash
# Builds Brimlet and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMLET_BUILD_TESTS=OFF >/dev/null
cmake --build build --target brimlet -j"$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no DISPLAY set, starting Brimlet under xvfb-run" >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" ./build/src/app/brimlet "$@"
fi
exec ./build/src/app/brimlet "$@"
