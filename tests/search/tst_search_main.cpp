#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QtTest>

#include <memory>

QObject* createIgnoreRulesTest();
QObject* createIndexTest();
QObject* createSettingsTest();

// The quick search's index, its rules and settings need no widgets: a
// guiless executable (the runs over an index are test_search_run).
int main(int argc, char* argv[])
{
    testsupport::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    useReversibleFileNames();
    int failures = 0;
    for (const auto make : {createIgnoreRulesTest, createIndexTest, createSettingsTest}) {
        const std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
