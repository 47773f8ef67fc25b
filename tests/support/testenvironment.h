#pragma once

#include "core/appidentity.h"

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

} // namespace testsupport

// Test entry points: the environment first, then the application object and
// its identity (organisation and application names, version).
#define BRIMLET_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        testsupport::TestEnvironment environment;                                                  \
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);                                     \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        setAppIdentity();                                                                          \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

#define BRIMLET_TEST_GUILESS_MAIN(TestObject)                                                      \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        testsupport::TestEnvironment environment;                                                  \
        QCoreApplication app(argc, argv);                                                          \
        setAppIdentity();                                                                          \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
