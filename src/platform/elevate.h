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
bool runElevated(const QString& program, const QStringList& arguments,
                 const QString& workDir = QString(), int timeoutMs = 120000);

} // namespace platform
