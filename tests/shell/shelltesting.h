#pragma once

#include "core/runtime/hosts.h"
#include "shell/mainapplication.h"
#include "support/fixturehttpserver.h"
#include "widget/windows/appwindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace testsupport {

// Runs the program's run loop as main does. A loop still running after
// `timeoutMs` is ended with code 1 (runFlag cleared, so it does not start
// again), which the test's comparison then reports.
inline int runMainLoopGuarded(int timeoutMs = 5000)
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        runFlag = false;
        QCoreApplication::exit(1);
    });
    watchdog.start(timeoutMs);
    return runMainLoop();
}

// A downloaded tool, "Notes" (2005, catalogue time 10), without a package on
// disk, and the fixture server standing in for the download host.
class NotesToolFixture final
{
public:
    NotesToolFixture() : m_savedBase(baseUrl)
    {
        baseUrl = server.baseUrl();
        notes.id = 2005;
        notes.name = QStringLiteral("Notes");
        notes.time = 10;
        QFile::remove(packagePath());
    }
    ~NotesToolFixture() { baseUrl = m_savedBase; }

    NotesToolFixture(const NotesToolFixture&) = delete;
    NotesToolFixture& operator=(const NotesToolFixture&) = delete;

    QString packagePath() const { return AppWindow::getAppPath(&notes); }

    FixtureHttpServer server;
    AppInfo notes;

private:
    QString m_savedBase;
};

} // namespace testsupport
