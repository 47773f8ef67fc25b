#pragma once

#include <functional>

class QJSEngine;
class QObject;

// A script that never returns to the event loop (an endless loop in main()
// or in a handler) would freeze the whole tray program: hotkeys, clipboard
// capture, the search. The watchdog notices when the GUI thread has not
// come back to its event loop for the time limit (30 s, a script's own
// sleep() counted like any other work), interrupts the script engine that is
// running then (QJSEngine::setInterrupted) and leaves it interrupted: that
// tool's script is stopped for good. `onStopped` then runs on the GUI thread
// through `context`, unless `context` is gone.
void watchScriptEngine(QJSEngine* engine, QObject* context, std::function<void()> onStopped);
// Must run before the engine is destroyed; the watchdog never touches an
// engine after this returns.
void unwatchScriptEngine(QJSEngine* engine);

// The time limit in ms (30,000 unless changed).
void setScriptTimeLimit(int ms);
int scriptTimeLimit();

// Marks a call into a script for as long as it lives: the engine of the
// innermost call is the first suspect when the GUI thread hangs. GUI thread.
class ScriptCall final
{
public:
    explicit ScriptCall(QJSEngine* engine);
    ~ScriptCall();
    ScriptCall(const ScriptCall&) = delete;
    ScriptCall& operator=(const ScriptCall&) = delete;
};

// A script's deliberate block of the GUI thread (its sleep()): ms, at most
// the time limit (twice that while the watchdog watches a script: it is the
// watchdog that ends a sleep past the limit, and stops the script), and over
// at once when the watchdog stops a script.
void scriptSleep(int ms);
