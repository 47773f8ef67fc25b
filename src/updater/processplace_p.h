#pragma once

#include <QStringList>

// pkexec runs the updater where its caller runs: in the caller's cgroup,
// which systemd hands to the user (who can then freeze or kill all that is
// in it), with the caller's nice value, I/O class, scheduling policy, CPUs
// and OOM score. An install held or cut half-way would leave the program
// mixed, so root takes its own before it touches the installation, and the
// program it starts at the end gets the caller's back.

// Run as root, first thing: records the caller's cgroup and scheduling,
// leaves that cgroup for one the user cannot freeze or kill (a system scope
// of its own where systemd runs, else a cgroup of its own at the top of the
// cgroup v2 hierarchy), and sets nice 0, best-effort I/O, SCHED_OTHER,
// every CPU and OOM score adjustment 0. What it could not do, it says in
// processPlaceNotes() and goes on.
void takeProcessPlace();

// Where the updater runs, and what takeProcessPlace could not do: a line
// each, for the log.
QStringList processPlaceNotes();

// At the updater's end: out of a cgroup of its own, which then goes (the
// updater may be the last process in it).
void leaveOwnCgroup();

// In a child about to take the user's rights to start the user's program:
// the caller's cgroup (or the nearest above it that still takes a
// process) and the caller's scheduling, I/O class, CPUs and OOM score.
// Only async-signal-safe calls.
void restoreCallersPlace();
