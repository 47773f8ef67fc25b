#!/usr/bin/env bash
# Makes the quick search's benchmark data (once) and runs bench_search on it
# beside the peers that are installed: find and grep always; fdfind and fzf
# from `scripts/install-deps.sh --peers`, which the build and the tests never
# need. Build the benchmark in Release first:
#   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBRIMLET_BUILD_TESTS=OFF
#   cmake --build build-bench --target bench_search
set -euo pipefail
cd "$(dirname "$0")/.."

optional_peers=(fd-find fzf)
for package in "${optional_peers[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    echo "search-bench: $package is not installed; its column shows \"-\"" >&2
  fi
done

build=${1:-build-bench}
data=${BRIMLET_SEARCH_BENCH_DATA:-/tmp/brimlet-search-bench}
python3 scripts/make-search-bench-data.py "$data"
"$build/bench/bench_search" "$data/tree" "$data/list.txt"
