#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UBSan and runs them all.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# The "sanitize" preset of CMakePresets.json: Debug at -O1, ASan and UBSan.
cmake --preset sanitize >/dev/null
# BRIMLET_JOBS caps parallel compiles and tests on a shared machine.
jobs="${BRIMLET_JOBS:-$(nproc)}"
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize -j"$jobs" "$@"
