#!/usr/bin/env bash
# Runs every fuzz target of a build for a bounded time, from its seed corpus.
#   fuzz/run.sh BUILD_DIR [SECONDS]
# BRIMLET_JOBS caps how many run at once. New inputs go to BUILD_DIR/fuzz-run,
# never into fuzz/corpus. A crash, leak, timeout or exhausted memory fails the
# run; its log and the input that caused it are printed.
# Each target runs in a fresh folder of its own (fuzz-run/<target>/work) with
# a HOME and TMPDIR of its own beside it. A target that passes but leaves
# anything in them fails the run, and so does anything that appears in the
# folder the run started in, in BUILD_DIR or in fuzz/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}" && pwd)"
seconds="${2:-12}"
jobs="${BRIMLET_JOBS:-$(nproc)}"
start="$PWD"

out="$build/fuzz-run"
rm -rf "$out"
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=disabled:
# Leaks are checked after each input; what the process (Qt, fontconfig) still
# holds at exit is no leak of an input.
export ASAN_OPTIONS="detect_leaks=1:leak_check_at_exit=0:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/../tests/lsan.supp:print_suppressions=0"

# The paths in a folder, down to a depth, leaving out the run's own folder.
listing() {
  find "$1" -mindepth 1 -maxdepth "$2" -path "$out" -prune -o -printf '%p\n' 2>/dev/null
}
watched() {
  listing "$start" 1
  listing "$build" 1
  listing "$here" 32
}
before="$(watched | LC_ALL=C sort -u)"

targets=()
for program in "$build"/fuzz_*; do
  [ -f "$program" ] && [ -x "$program" ] && targets+=("$(basename "$program")")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz_* programs in $build" >&2
  exit 1
fi

run_one() {
  local target="$1" name="${1#fuzz_}"
  local seeds="$here/corpus/$name" dict="$here/dict/$name.dict" own="$out/$name"
  mkdir -p "$own/new" "$own/work" "$own/home" "$own/tmp"
  chmod 700 "$own/tmp"
  export HOME="$own/home" TMPDIR="$own/tmp" XDG_RUNTIME_DIR="$own/tmp"
  export XDG_CONFIG_HOME="$own/home/.config" XDG_DATA_HOME="$own/home/.local/share"
  export XDG_CACHE_HOME="$own/home/.cache"
  local args=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=60
    -print_final_stats=1 -artifact_prefix="$out/$name/")
  [ -f "$dict" ] && args+=(-dict="$dict")
  if [ ! -d "$seeds" ]; then
    echo "no seed corpus $seeds" > "$out/$name.log"
    echo 1 > "$out/$name.status"
    return 0
  fi
  local status=0
  (cd "$own/work" && exec "$build/$target" "${args[@]}" "$own/new" "$seeds") \
    < /dev/null > "$out/$name.log" 2>&1 || status=$?
  echo "$status" > "$out/$name.status"
}
export -f run_one
export out build here seconds

echo "fuzz: ${#targets[@]} targets, ${seconds} s each, $jobs at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

failed=0
for target in "${targets[@]}"; do
  name="${target#fuzz_}"
  status="$(cat "$out/$name.status" 2>/dev/null || echo 1)"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$name.log" | tail -1)"
  if [ "$status" = 0 ]; then
    # What a failed target leaves is kept for a look; a passing one leaves
    # nothing in its current folder, HOME or TMPDIR.
    left="$(find "$out/$name/work" "$out/$name/home" "$out/$name/tmp" -mindepth 1 -maxdepth 1)"
    if [ -z "$left" ]; then
      echo "fuzz: $name passed (${runs:-?} inputs)"
      continue
    fi
    failed=1
    echo "fuzz: $name FAILED: it left in its current folder, HOME or TMPDIR:"
    printf '%s\n' "$left" | sed 's/^/  /'
    continue
  fi
  failed=1
  echo "fuzz: $name FAILED (exit $status); the end of its log:"
  tail -n 80 "$out/$name.log" | sed 's/^/  /'
  for input in "$out/$name"/crash-* "$out/$name"/leak-* "$out/$name"/timeout-* "$out/$name"/oom-*; do
    [ -f "$input" ] || continue
    echo "fuzz: $name input $input ($(stat -c %s "$input") bytes), base64:"
    base64 -w 76 "$input" | head -n 200 | sed 's/^/  /'
    echo "  (keep it: cp '$input' fuzz/corpus/$name/<what-it-tests>; see fuzz/README.md)"
  done
done
appeared="$(LC_ALL=C comm -13 <(printf '%s\n' "$before") <(watched | LC_ALL=C sort -u))"
if [ -n "$appeared" ]; then
  failed=1
  echo "fuzz: FAILED: these appeared outside the targets' own folders during the run:"
  printf '%s\n' "$appeared" | sed 's/^/  /'
fi
exit "$failed"
