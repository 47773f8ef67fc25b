#include "support/testenvironment.h"

#include <QObject>

QObject* createHotkeyTest();
QObject* createAutostartTest();

// Global hotkeys and autostart entries share one executable under a real X server.
int main(int argc, char* argv[])
{
    testsupport::TestEnvironment environment;
    QApplication app(argc, argv);
    int failures = 0;
    for (QObject* test : {createHotkeyTest(), createAutostartTest()}) {
        failures += QTest::qExec(test, argc, argv);
        delete test;
    }
    return failures;
}
