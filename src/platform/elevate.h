#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Starts `program` with `arguments` as the administrator through pkexec,
// each argument passed as it is (no shell, no quoting). Waits, keeping the
// windows painted, until pkexec has either started the program or given up:
// true once the program runs (or ran), false with a log line when pkexec is
// missing, cannot start, is refused (the user cancelled, no authority) or
// gives no answer within `timeoutMs`. An empty `workDir` keeps ours.
//
// With `handOverMs` above 0 the program's standard output is a pipe (pkexec
// keeps the caller's 0-2 and closes the rest), and once it runs this waits
// at most that long more for its first line there, or for it to close that
// output: a program that takes something from us while we still run says
// so. Past the bound it logs that and returns true all the same.
bool runElevated(const QString& program, const QStringList& arguments,
                 const QString& workDir = QString(), int timeoutMs = 120000, int handOverMs = 0);

// A bound for that line from a program that only reads a little of ours.
constexpr int defaultHandOverMs = 10000;

} // namespace platform
