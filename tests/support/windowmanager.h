#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace testsupport {

// Runs the window manager for the life of the object, so that focus moves
// through _NET_ACTIVE_WINDOW as on a desktop.
class WindowManager final
{
public:
    WindowManager()
    {
        // Openbox runs the start-up command once it manages windows. Its
        // _NET_SUPPORTING_WM_CHECK is no sign of that: it is set before, and
        // the one of an earlier window manager stays on the root window
        // after it ended. A window mapped in between is never shown.
        QVERIFY(m_folder.isValid());
        const QString started = m_folder.filePath(QStringLiteral("started"));
        m_process.setProgram(QStringLiteral("openbox"));
        m_process.setArguments(
            {QStringLiteral("--startup"), QStringLiteral("touch '%1'").arg(started)});
        // The window manager is the machine's, not the program's: it reads
        // its theme and configuration from the system folders, which the
        // tests' own XDG folders leave out (without a theme it ends at once).
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_DATA_DIRS"));
        environment.remove(QStringLiteral("XDG_CONFIG_DIRS"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        // A loaded machine's start, not a timing rule.
        m_ready = QTest::qWaitFor(
            [this, &started] {
                return m_process.state() != QProcess::Running || QFileInfo::exists(started);
            },
            60000);
        m_ready = m_ready && QFileInfo::exists(started);
    }
    ~WindowManager()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool isRunning() const { return m_ready && m_process.state() == QProcess::Running; }
    // For a test that stops it (SIGSTOP) to play a busy window manager.
    qint64 processId() const { return m_process.processId(); }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    bool m_ready = false;
};

} // namespace testsupport
