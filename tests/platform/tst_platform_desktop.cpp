#include "support/testclasses.h"

QObject* createHotkeyTest();
QObject* createAutostartTest();

// Global hotkeys and autostart entries share one executable under a real X server.
int main(int argc, char* argv[])
{
    return testsupport::execTestClasses(argc, argv, {createHotkeyTest, createAutostartTest});
}
