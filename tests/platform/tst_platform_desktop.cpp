#include "support/testclasses.h"

QObject* createHotkeyTest();
QObject* createAutostartTest();
QObject* createActivationTest();
QObject* createKeySimulationTest();

// Global hotkeys, window activation, autostart entries and paste keys share one executable
// under a real X server.
int main(int argc, char* argv[])
{
    return testsupport::execTestClasses(
        argc, argv,
        {createHotkeyTest, createAutostartTest, createActivationTest, createKeySimulationTest});
}
