#pragma once

#include <QByteArray>

// The updater's standard output and error lead wherever its caller pointed
// them: a terminal the user stops with ^S, a pipe nobody reads, a reader
// that ended. None of them may hold the install. Each stream is written
// without blocking; one that takes nothing more for `standardStreamWaitMs`
// in all is given up, and the writes to it are dropped from then on.
constexpr int standardStreamWaitMs = 2000;

// Writes `bytes` to standard output (1) or standard error (2); false when
// they did not all go, and from then on for that stream.
bool writeStandard(int fd, const QByteArray& bytes);
