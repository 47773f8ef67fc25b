#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

namespace testsupport {

// Runs the window manager for the life of the object, so that focus moves
// through _NET_ACTIVE_WINDOW as on a desktop.
class WindowManager final
{
public:
    WindowManager()
    {
        m_process.setProgram(QStringLiteral("openbox"));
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
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000 && !managed())
            QTest::qWait(50);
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

    bool isRunning() const { return m_process.state() == QProcess::Running && managed(); }

private:
    static bool managed()
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        xprop.waitForFinished(5000);
        return xprop.readAllStandardOutput().contains("window id");
    }

    QProcess m_process;
};

} // namespace testsupport
