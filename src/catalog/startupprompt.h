#pragma once

#include <QtGlobal>

class QWidget;

// Offers to start the program with the desktop session while it does not:
// over `parent`, at most once per run and once a week after "Not Now".
void promptRunAtStartup(QWidget* parent);

// Whether a week has passed since "Not Now" at `declined` (the global
// configuration's unit, ms / 1,000,000; 0 never) by `nowMs`.
bool isRunAtStartupPromptDue(qint64 declined, qint64 nowMs);

// The offer itself, not blocking: "Enable" turns start with the system on
// (or says that it was refused), "Not Now" and Escape note the time.
void showRunAtStartupPrompt(QWidget* parent);
