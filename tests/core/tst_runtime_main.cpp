#include "support/testclasses.h"

QObject* createThreadsTest();
QObject* createScreensTest();
QObject* createShellTest();
QObject* createShortcutsTest();
QObject* createGlobalConfigTest();

// Worker threads, screen placement, shell seams, the shortcut table and the
// global configuration share one executable.
int main(int argc, char* argv[])
{
    return testsupport::execTestClasses(argc, argv,
                                        {createThreadsTest, createScreensTest, createShellTest,
                                         createShortcutsTest, createGlobalConfigTest});
}
