#!/usr/bin/env bash
# Runs every benchmark, each beside its peer in the same run, on an X server
# of its own, and prints one table of the figures they report:
#
#   figure | Brimlet | peer or floor | ratio | target | met
#
# A benchmark reports a figure by printing a tab-separated line
# "row<TAB>figure<TAB>brimlet<TAB>peer<TAB>ratio<TAB>target<TAB>met"; the rest
# of its output goes to the log. Not part of ./test.sh: it installs the peers
# (scripts/install-deps.sh --peers) and builds an optimised tree.
#
#   bench/run-all.sh [build folder]     (default: build-bench)
#   BENCH_ONLY="codec memory" bench/run-all.sh    only these
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
./scripts/install-deps.sh
./scripts/install-deps.sh --peers
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMLET_BUILD_TESTS=OFF \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

work=$(mktemp -d)
log="$work/log.txt"
rows="$work/rows.tsv"
: >"$rows"
pids=()
group=
cleanup() {
  [ -n "$group" ] && kill -KILL -- "-$group" 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# The server picks a free display number itself and writes it to fd 3: no
# race with another server starting at the same moment.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -dpi 96 -nolisten tcp \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
number=$(head -n1 "$work/display")
[ -n "$number" ] || { echo "run-all: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
# Activation goes through a window manager, as on a desktop.
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
start_load=$(loadavg)

wanted() {
  [ -z "${BENCH_ONLY:-}" ] && return 0
  [[ " $BENCH_ONLY " == *" $1 "* ]]
}

# Runs one benchmark; its "row" lines go to the table, all of it to the log.
# Each runs in a session of its own, its output to a file rather than a pipe:
# whatever it leaves running is ended with its group once it is done (or
# after BENCH_TIMEOUT seconds), and cannot hold the table up by keeping a
# pipe open.
run() {
  local name=$1
  shift
  wanted "$name" || return 0
  echo "run-all: $name (load $(loadavg))" >&2
  local out="$work/$name.out" status=0
  setsid timeout -k 10 "${BENCH_TIMEOUT:-1800}" "$@" >"$out" 2>&1 </dev/null &
  group=$!
  wait "$group" || status=$?
  kill -TERM -- "-$group" 2>/dev/null || true
  sleep 0.2
  kill -KILL -- "-$group" 2>/dev/null || true
  group=
  {
    echo "==== $name: $*"
    cat "$out"
    if [ "$status" -ne 0 ]; then echo "==== $name failed with status $status"; fi
  } >>"$log"
  grep -P '^row\t' "$out" >>"$rows" || true
  if [ "$status" -ne 0 ]; then echo "run-all: $name failed with status $status" >&2; fi
}

b="$build/bench"
run codec "$b/bench_codec"
run match "$b/bench_match"
run calc "$b/bench_calc"
run recycler env QT_QPA_PLATFORM=offscreen "$b/bench_recycler"
run grid env QT_QPA_PLATFORM=offscreen "$b/bench_grid"
run inflate env QT_QPA_PLATFORM=offscreen "$b/bench_inflate"
run documents "$b/bench_documents"
run launcher "$b/bench_launcher"
run startup "$b/bench_startup"
run hotkey "$b/bench_hotkey_latency"
run showfocus "$b/bench_showfocus" --tries 50
run clipboard "$b/bench_clipboard"
run memory python3 bench/memory.py "$build/src/app/brimlet"
run snip "$b/bench_snip"
run search ./scripts/search-bench.sh "$build"

end_load=$(loadavg)
echo
echo "Benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores;" \
  "load average at start $start_load, at end $end_load"
echo
echo "| figure | Brimlet | peer or floor | ratio | target | met |"
echo "|---|---|---|---|---|---|"
while IFS=$'\t' read -r _ figure ours theirs ratio target met; do
  echo "| $figure | $ours | $theirs | $ratio | $target | $met |"
done <"$rows"
echo
echo "Each benchmark's own output: $log"
trap - EXIT
cleanup
