#pragma once

// pkexec runs the updater as root with much of its caller's process state:
// the terminal and its session, the open descriptors, the umask, the
// resource limits and the signals the caller ignores. Root trusts none of it.

// Takes the process state the updater works with: first thing in main,
// before any other descriptor or thread exists. Every updater ignores
// SIGPIPE (a reader of its output that went away must not end an install).
// Run as root it also leaves the caller's terminal and session and ignores
// what a terminal sends, handles again the signals the caller ignored,
// closes every descriptor but 0-2 (0 reads nothing), sets its umask and the
// resource limits it needs, writes no core file, and leaves the caller's
// cgroup and scheduling (see takeProcessPlace). When leaving the session
// takes a process of its own (the caller made this one a group leader), the
// process the caller started waits there for the other and ends as it ends:
// this returns only in the process that goes on.
void takeProcessState();

// In a child about to become the user's program: the caller's umask and
// resource limits (its core file size too), and no signal ignored. Only
// async-signal-safe calls.
void restoreCallersState();

// In a child that works for the user: the caller's umask, so that what it
// creates is made as the user would make it.
void restoreCallersUmask();
