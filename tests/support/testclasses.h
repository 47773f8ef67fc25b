#pragma once

#include "support/testenvironment.h"

#include <functional>
#include <memory>

namespace testsupport {

// Runs each test class in turn with the application's `arguments`; "-class
// Name" among them runs only that class. The result is the sum of the
// classes' failures and the windows they left open.
inline int runTestClasses(QStringList arguments, const QList<std::function<QObject*()>>& makeTests)
{
    QString only;
    const int option = arguments.indexOf(QStringLiteral("-class"));
    if (option > 0 && option + 1 < arguments.size()) {
        only = arguments.at(option + 1);
        arguments.erase(arguments.begin() + option, arguments.begin() + option + 2);
    }
    int failures = 0;
    for (const auto& make : makeTests) {
        const std::unique_ptr<QObject> test(make());
        if (only.isEmpty() || only == QLatin1String(test->metaObject()->className()))
            failures += QTest::qExec(test.get(), arguments);
    }
    return failures + reportLeakedWindows();
}

// The entry point of a test executable that holds several test classes: the
// environment and the application object as BRIMLET_TEST_MAIN makes them,
// then each class in turn (runTestClasses).
inline int execTestClasses(int argc, char* argv[],
                           const QList<std::function<QObject*()>>& makeTests)
{
    TestEnvironment environment;
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    setAppIdentity();
    return runTestClasses(app.arguments(), makeTests);
}

} // namespace testsupport
