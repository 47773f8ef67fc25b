#pragma once

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace testsupport {

// QCoreApplication::exit() outside exec() leaves a quit request behind that
// makes every later event loop return at once (blocking dialogs, menus,
// QSignalSpy::wait). A short exec() of its own takes the request back.
inline void clearQuitRequest()
{
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
}

// Guards a test that waits in a nested event loop (a blocking dialog, a
// prompting menu): a loop still running after `timeoutMs` fails the test and
// is ended, so a fault costs a minute instead of the CTest time limit. The
// bound is a hung loop's, not a timing rule: with every core busy a settings
// dialog under the sanitizers takes seconds to come up. Create it right
// before the blocking call; it only acts while a loop runs.
class LoopWatchdog final
{
public:
    explicit LoopWatchdog(int timeoutMs = 60000, const char* file = __builtin_FILE(),
                          int line = __builtin_LINE())
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this, timeoutMs, file, line] {
            if (QThread::currentThread()->loopLevel() == 0)
                return;
            m_fired = true;
            const QByteArray message =
                "a nested event loop still ran after " + QByteArray::number(timeoutMs) + " ms";
            // As a failed QVERIFY, so that QEXPECT_FAIL can announce it.
            QTest::qVerify(false, "the nested event loop ended", message.constData(), file, line);
            // Ends every running loop; the destructor clears the request.
            QCoreApplication::exit(1);
        });
        m_timer.start(timeoutMs);
    }

    ~LoopWatchdog()
    {
        if (m_fired)
            clearQuitRequest();
    }

    LoopWatchdog(const LoopWatchdog&) = delete;
    LoopWatchdog& operator=(const LoopWatchdog&) = delete;

private:
    QTimer m_timer;
    bool m_fired = false;
};

} // namespace testsupport
