#!/usr/bin/env python3
"""Every Qt Test executable's watchdog follows the test's own time limit.

Qt Test 5.15's watchdog can miss the end of one function and the start of
the next when its thread does not run in between (a loaded machine): it then
ends a run once its limit for one function has passed since an earlier
function began. A test given a longer limit than that watchdog's would be
cut short at the watchdog's, whatever its own limit says.
"""
import json
import subprocess
import sys


def main(ctest, build):
    shown = subprocess.run([ctest, "--show-only=json-v1"], cwd=build,
                           check=True, capture_output=True, text=True).stdout
    wrong = []
    checked = 0
    for test in json.loads(shown)["tests"]:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        env = dict(e.split("=", 1) for e in props.get("ENVIRONMENT", []))
        if "QT_QPA_PLATFORM" not in env:
            continue  # not a Qt Test executable
        checked += 1
        limit_ms = float(props.get("TIMEOUT", 1500)) * 1000
        watchdog = env.get("QTEST_FUNCTION_TIMEOUT")
        if watchdog is None:
            if limit_ms > 300000:  # the watchdog's own default
                wrong.append(f"{test['name']}: limit {limit_ms / 1000:.0f} s, "
                             "watchdog at its default 300 s")
        elif not limit_ms - 60000 <= int(watchdog) <= limit_ms:
            wrong.append(f"{test['name']}: limit {limit_ms / 1000:.0f} s, "
                         f"watchdog {int(watchdog) / 1000:.0f} s")
    if checked == 0:
        print("no Qt Test executable found")
        return 1
    for line in wrong:
        print(line)
    print(f"{checked} Qt Test executables, {len(wrong)} with a watchdog "
          "that does not follow their limit")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
