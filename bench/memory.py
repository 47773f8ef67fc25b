#!/usr/bin/env python3
"""Resident memory of the running program beside a clipboard manager peer.

Both run on the X server named by DISPLAY (bench/run-all.sh starts one), each
with a home folder of its own, in turns: Brimlet, the peer, Brimlet, the peer.
Measured over the whole process tree (the peer runs its clipboard monitor as a
second process): RSS and PSS from /proc/<pid>/smaps_rollup,

- idle, a few seconds after start-up;
- with 4,999 history rows, after the history window was shown and hidden.

Target: below the peer's total in both states.

    DISPLAY=:N bench/memory.py build-rel/src/app/brimlet
"""

import os
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROWS = 4999
SETTLE_S = 3.0
ROUNDS = 2


def tree(pid):
    """pid and every descendant."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def memory_mb(pids):
    rss = pss = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pass
    return rss / 1024, pss / 1024


def home_env(home):
    env = dict(os.environ)
    env.update(
        HOME=home,
        XDG_CONFIG_HOME=f"{home}/.config",
        XDG_DATA_HOME=f"{home}/.local/share",
        XDG_CACHE_HOME=f"{home}/.cache",
        XDG_RUNTIME_DIR=f"{home}/runtime",
        QT_QPA_PLATFORM="xcb",
    )
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return env


def visible_windows(pid):
    """The ids of the visible windows of process pid (by _NET_WM_PID)."""
    r = subprocess.run(
        ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", ".*"],
        capture_output=True,
        text=True,
    )
    return set(r.stdout.split())


def settled_windows(pid, quiet=1.0, timeout=20.0):
    """The process's visible windows once they stayed the same for `quiet` s:
    a window mapped late at start-up is not taken for the one a hotkey shows."""
    deadline = time.monotonic() + timeout
    seen = visible_windows(pid)
    since = time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = visible_windows(pid)
        if now != seen:
            seen, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            break
    return seen


def wait_new_window(pid, before, timeout=20.0):
    """Waits until the process shows a window that was not among `before`.
    Found by process, not by title: every float window has the same title."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        new = visible_windows(pid) - before
        if new:
            return sorted(new)[0]
        time.sleep(0.05)
    return None


def wait_unmapped(window, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        r = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True)
        if "IsViewable" not in r.stdout:
            return True
        time.sleep(0.05)
    return False


def end_group(process, grace=20.0):
    """Ends a process started in a group of its own, and all it started."""
    if process is None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


class Brimlet:
    def __init__(self, program):
        self.program = program
        self.process = None

    def start(self, env):
        # A group of its own: whatever it starts ends with it, also when a
        # step here fails.
        self.process = subprocess.Popen(
            [self.program],
            env=env,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            text=True,
            start_new_session=True,
        )
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            if line.strip().endswith(": ready"):
                # Keep reading, so that the log never blocks the program.
                threading.Thread(target=self.process.stdout.read, daemon=True).start()
                return
        raise RuntimeError("brimlet did not get ready")

    def stop(self):
        end_group(self.process)
        self.process = None

    @staticmethod
    def database(home):
        """The history's SQLite file the first start made."""
        for root, _, files in os.walk(home):
            for name in files:
                path = os.path.join(root, name)
                try:
                    with open(path, "rb") as f:
                        if f.read(16) != b"SQLite format 3\0":
                            continue
                    db = sqlite3.connect(path)
                    if db.execute("SELECT 1 FROM sqlite_master WHERE name='clipboard'").fetchone():
                        return db
                    db.close()
                except (OSError, sqlite3.Error):
                    pass
        return None

    def run(self, home):
        try:
            return self.measure(home)
        finally:
            self.stop()

    def measure(self, home):
        env = home_env(home)
        self.start(env)
        time.sleep(SETTLE_S)
        idle = memory_mb(tree(self.process.pid))
        self.stop()
        db = self.database(home)
        if db is None:
            raise RuntimeError("no history database after the first start")
        with db:
            db.executemany(
                "INSERT INTO clipboard (hash, createT, updateT, pinned, text)"
                " VALUES (?, ?, ?, 0, ?)",
                [(i + 1, 1000000 + i, 1000000 + i, f"record {i} " + "x" * 200)
                 for i in range(ROWS)],
            )
        db.close()
        self.start(env)
        before = settled_windows(self.process.pid)
        subprocess.run(["xdotool", "key", "ctrl+grave"], check=True)
        window = wait_new_window(self.process.pid, before)
        if window is None:
            raise RuntimeError("the history window did not show")
        time.sleep(1.0)
        subprocess.run(["xdotool", "key", "ctrl+grave"], check=True)
        if not wait_unmapped(window):
            raise RuntimeError("the history window did not hide")
        time.sleep(SETTLE_S)
        full = memory_mb(tree(self.process.pid))
        return idle, full


class Peer:
    def run(self, home):
        env = home_env(home)
        server = subprocess.Popen(["copyq"], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, start_new_session=True)

        def copyq(*args, timeout=60):
            return subprocess.run(["copyq", *args], env=env, capture_output=True,
                                  text=True, timeout=timeout)

        try:
            deadline = time.monotonic() + 60
            while copyq("eval", "1").returncode != 0:
                if time.monotonic() > deadline:
                    raise RuntimeError("copyq did not start")
                time.sleep(0.1)
            time.sleep(SETTLE_S)
            idle = memory_mb(tree(server.pid))
            copyq("eval", f"for (var i = 0; i < {ROWS}; ++i) "
                          "add('record ' + i + ' ' + 'x'.repeat(200))", timeout=300)
            copyq("show")
            time.sleep(1.0)
            copyq("hide")
            time.sleep(SETTLE_S)
            full = memory_mb(tree(server.pid))
            # Asked to end first: a killed server may leave its session behind.
            copyq("exit")
            try:
                server.wait(20)
            except subprocess.TimeoutExpired:
                pass
            return idle, full
        finally:
            end_group(server)


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    if len(sys.argv) != 2 or not os.environ.get("DISPLAY"):
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    have_peer = shutil.which("copyq") is not None
    print(f"load average at start: {loadavg()}")
    ours = {"idle": [], "full": []}
    theirs = {"idle": [], "full": []}
    for _ in range(ROUNDS):
        with tempfile.TemporaryDirectory() as home:
            idle, full = Brimlet(sys.argv[1]).run(home)
            ours["idle"].append(idle)
            ours["full"].append(full)
        if have_peer:
            with tempfile.TemporaryDirectory() as home:
                idle, full = Peer().run(home)
                theirs["idle"].append(idle)
                theirs["full"].append(full)

    print(f"{'MB':40} {'RSS':>8} {'PSS':>8}")
    for state, label in (("idle", "idle"), ("full", f"{ROWS} rows, window shown and hidden")):
        for who, runs in (("Brimlet", ours), ("copyq", theirs)):
            if runs[state]:
                rss = statistics.median(r for r, _ in runs[state])
                pss = statistics.median(p for _, p in runs[state])
                print(f"{who + ', ' + label:40} {rss:8.1f} {pss:8.1f}")
    for state, label in (("idle", "idle"), ("full", f"{ROWS:,} rows")):
        for kind, index in (("RSS", 0), ("PSS", 1)):
            mine = statistics.median(r[index] for r in ours[state])
            if theirs[state]:
                peer = statistics.median(r[index] for r in theirs[state])
                ratio = mine / peer
                met = "yes" if mine < peer else "no"
                print(f"row\tmemory {label}, {kind} (MB)\t{mine:.1f}\t{peer:.1f}\t{ratio:.2f}"
                      f"\t< copyq\t{met}")
            else:
                print(f"row\tmemory {label}, {kind} (MB)\t{mine:.1f}\t-\t-\t< copyq\t-")
    print(f"load average at end: {loadavg()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
