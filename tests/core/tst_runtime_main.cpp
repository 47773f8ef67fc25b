#include "core/appidentity.h"
#include "support/testenvironment.h"

QObject* createThreadsTest();
QObject* createScreensTest();
QObject* createShellTest();
QObject* createShortcutsTest();
QObject* createGlobalConfigTest();

// Worker threads, screen placement, shell seams, the shortcut table and the
// global configuration share one executable.
int main(int argc, char* argv[])
{
    testsupport::TestEnvironment environment;
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    setAppIdentity();
    // "-class Name" runs the test functions of one class only.
    QStringList arguments = app.arguments();
    QString only;
    const int option = arguments.indexOf(QStringLiteral("-class"));
    if (option > 0 && option + 1 < arguments.size()) {
        only = arguments.at(option + 1);
        arguments.erase(arguments.begin() + option, arguments.begin() + option + 2);
    }
    int failures = 0;
    for (QObject* test : {createThreadsTest(), createScreensTest(), createShellTest(),
                          createShortcutsTest(), createGlobalConfigTest()}) {
        if (only.isEmpty() || only == QLatin1String(test->metaObject()->className()))
            failures += QTest::qExec(test, arguments);
        delete test;
    }
    return failures;
}
