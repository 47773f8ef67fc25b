#include "support/testclasses.h"

QObject* createHotkeyTest();
QObject* createAutostartTest();
QObject* createActivationTest();
QObject* createKeySimulationTest();
QObject* createKeyboardHoldTest();

// Global hotkeys, the keys held after one, window activation, autostart entries and paste
// keys share one executable under a real X server.
int main(int argc, char* argv[])
{
    return testsupport::execTestClasses(argc, argv,
                                        {createHotkeyTest, createKeyboardHoldTest,
                                         createAutostartTest, createActivationTest,
                                         createKeySimulationTest});
}
