#pragma once

#include <QString>

namespace platform {

// The keys that paste the clipboard into a window.
enum class PasteKeys
{
    ControlV,
    ControlShiftV, // terminals, where Ctrl+V reaches the program as a character
};

// The paste keys of a window by the two parts of its WM_CLASS (instance and
// class name, either may be empty), compared without case.
PasteKeys pasteKeysFor(const QString& instanceName, const QString& className);

// Simulated key presses, as if the user typed them, for pasting a record
// back into the window that has the keyboard focus.
class KeySimulation
{
public:
    virtual ~KeySimulation();
    // Presses the paste keys of the window that has the focus now (Ctrl+V,
    // or Ctrl+Shift+V in a terminal), holds them 30 ms and releases them.
    // Runs on a worker thread. False when keys cannot be simulated here.
    virtual bool sendPaste();
};

// The simulation in use: XTest on its own display connection, or nothing
// (one log line) without XTest. setKeySimulation(nullptr) restores it; the
// object is not owned.
KeySimulation* keySimulation();
void setKeySimulation(KeySimulation* simulation);

} // namespace platform
