#include "support/testclasses.h"

QObject* createHotkeyTest();
QObject* createAutostartTest();
QObject* createActivationTest();

// Global hotkeys, window activation and autostart entries share one executable under a real X server.
int main(int argc, char* argv[])
{
    return testsupport::execTestClasses(argc, argv, {createHotkeyTest, createAutostartTest, createActivationTest});
}
