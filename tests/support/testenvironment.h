#pragma once

#include "core/data/appidentity.h"
#include "core/data/filenames.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace testsupport {

// Points HOME and the XDG folders at a fresh temporary folder and fixes the
// logical DPI at 96 unless the caller chose another. Must exist before the
// application object: the data folder path is computed once per run.
class TestEnvironment final
{
public:
    TestEnvironment();
    ~TestEnvironment();

    QString home() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Names each top-level widget still alive after the tests and returns how many
// there are, to add to the failures. LeakSanitizer cannot report a leaked
// widget: the thread's posted-event list keeps stale pointers to every widget
// that was sent a polish request, so all of them still look reachable at exit.
int reportLeakedWindows();

} // namespace testsupport

// Test entry points: the environment first, then the application object,
// file names decoded as the program decodes them, and its identity
// (organisation and application names, version); windows left open by the
// tests count as failures.
#define BRIMLET_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        testsupport::TestEnvironment environment;                                                  \
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);                                     \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        useReversibleFileNames();                                                                  \
        setAppIdentity();                                                                          \
        int failures = 0;                                                                          \
        {                                                                                          \
            TestObject tc;                                                                         \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            failures = QTest::qExec(&tc, argc, argv);                                              \
        }                                                                                          \
        return failures + testsupport::reportLeakedWindows();                                      \
    }

#define BRIMLET_TEST_GUILESS_MAIN(TestObject)                                                      \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        testsupport::TestEnvironment environment;                                                  \
        QCoreApplication app(argc, argv);                                                          \
        useReversibleFileNames();                                                                  \
        setAppIdentity();                                                                          \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
