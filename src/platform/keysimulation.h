#pragma once

namespace platform {

// Simulated key presses, as if the user typed them, for pasting a record
// back into the window that has the keyboard focus.
class KeySimulation
{
public:
    virtual ~KeySimulation();
    // Presses Ctrl, presses V, waits 30 ms, releases V, releases Ctrl. Runs
    // on a worker thread. False when keys cannot be simulated here.
    virtual bool sendPaste();
};

// The simulation in use: XTest on its own display connection, or nothing
// (one log line) without XTest. setKeySimulation(nullptr) restores it; the
// object is not owned.
KeySimulation* keySimulation();
void setKeySimulation(KeySimulation* simulation);

} // namespace platform
