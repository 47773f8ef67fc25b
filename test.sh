#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UBSan and runs them all.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# The "sanitize" preset of CMakePresets.json: Debug at -O1 with line tables
# only (-g1: what the sanitizers need for their stack traces), ASan and UBSan.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  # Paths below this folder are hashed relative to it, so another clone of the
  # project reuses what one built.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The trees are made by Ninja; one that another generator made is configured
# afresh (its cache names the other generator, which CMake will not switch).
fresh() {
  if [ -f "$1/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$1/CMakeCache.txt"; then
    echo --fresh
  fi
}
cmake --preset sanitize $(fresh build-test) "${launcher[@]}" >/dev/null
# BRIMLET_JOBS caps parallel compiles and tests on a shared machine.
jobs="${BRIMLET_JOBS:-$(nproc)}"
cmake --build --preset sanitize -j"$jobs"

# The fuzz targets (fuzz/README.md), built with clang in build-fuzz and run for
# a bounded time each before the tests, so that ctest's summary stays the
# last line. A crash fails the run after the tests.
fuzz_status=0
if command -v clang++ >/dev/null 2>&1; then
  cmake -S fuzz -B build-fuzz -G Ninja $(fresh build-fuzz) -DCMAKE_CXX_COMPILER=clang++ \
    -DBRIMLET_UNITY_BUILD=ON "${launcher[@]}" >/dev/null
  cmake --build build-fuzz -j"$jobs"
  fuzz/run.sh build-fuzz "${BRIMLET_FUZZ_SECONDS:-12}" || fuzz_status=$?
else
  echo "test.sh: clang++ not found: the fuzz targets are skipped" >&2
fi

ctest --preset sanitize -j"$jobs" "$@"
if [ "$fuzz_status" -ne 0 ]; then
  echo "test.sh: a fuzz target failed (its input is printed above the tests)" >&2
  exit "$fuzz_status"
fi
