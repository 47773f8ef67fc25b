#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QtTest>

#include <memory>

QObject* createFileIndexTest();
QObject* createSearchRunTest();
QObject* createSearchEngineTest();

// The searches over an index, the index kept up to date and the engine that
// runs both need no widgets: a guiless executable.
int main(int argc, char* argv[])
{
    testsupport::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    useReversibleFileNames();
    int failures = 0;
    for (const auto make : {createFileIndexTest, createSearchRunTest, createSearchEngineTest}) {
        const std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
