#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QtTest>

#include <memory>

QObject* createIgnoreRulesTest();
QObject* createIndexTest();
QObject* createFileIndexTest();
QObject* createSettingsTest();
QObject* createSearchRunTest();
QObject* createSearchEngineTest();

// The quick search's engine needs no widgets: one guiless executable.
int main(int argc, char* argv[])
{
    testsupport::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    useReversibleFileNames();
    int failures = 0;
    for (const auto make : {createIgnoreRulesTest, createIndexTest, createFileIndexTest,
                            createSettingsTest, createSearchRunTest, createSearchEngineTest}) {
        const std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
