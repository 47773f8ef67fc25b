#pragma once

#include <QString>

class AppWindow;
class QObject;

// The tool window a script object belongs to: the window of the engine that
// wraps it, else the nearest window among its parents; null when none.
AppWindow* toolWindowOf(QObject* object);

// Asks the user, in a blocking dialog over the tool's window, whether the
// tool may do what the message (a language key, "S1" standing for the tool's
// name) says; `detail`, when not empty, is shown below it as plain text.
// False when the user declines, or when no tool window is known: a
// downloaded script never does these things unasked.
bool askForTool(QObject* object, const char* messageKey, const QString& detail);
