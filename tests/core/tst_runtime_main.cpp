#include "support/testclasses.h"

QObject* createThreadsTest();
QObject* createScreensTest();
QObject* createSeamsTest();
QObject* createShortcutsTest();
QObject* createGlobalConfigTest();

// Worker threads, screen placement, the seams, the shortcut table and the
// global configuration share one executable.
int main(int argc, char* argv[])
{
    return testsupport::execTestClasses(argc, argv,
                                        {createThreadsTest, createScreensTest, createSeamsTest,
                                         createShortcutsTest, createGlobalConfigTest});
}
