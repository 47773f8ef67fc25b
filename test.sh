#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UBSan and runs them all.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# The "sanitize" preset of CMakePresets.json: Debug at -O1, ASan and UBSan.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  # Paths below this folder are hashed relative to it, so another clone of the
  # project reuses what one built.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake --preset sanitize "${launcher[@]}" >/dev/null
# BRIMLET_JOBS caps parallel compiles and tests on a shared machine.
jobs="${BRIMLET_JOBS:-$(nproc)}"
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize -j"$jobs" "$@"
