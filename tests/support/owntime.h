#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace testsupport {

// How long the thread that made it has been ready to run but had no CPU, in
// ns, from the scheduler's own count for the thread (always 0 where the
// kernel keeps none). Read it on that thread only.
class RunQueueTime final
{
public:
    RunQueueTime() : m_fd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~RunQueueTime()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RunQueueTime(const RunQueueTime&) = delete;
    RunQueueTime& operator=(const RunQueueTime&) = delete;

    qint64 ns() const
    {
        if (m_fd < 0)
            return 0;
        // "<ns on a CPU> <ns waiting for one> <times run>"
        char text[96];
        const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
        if (n <= 0)
            return 0;
        text[n] = '\0';
        char* rest = nullptr;
        std::strtoll(text, &rest, 10);
        return std::strtoll(rest, nullptr, 10);
    }

private:
    int m_fd;
};

// A stopwatch of the thread that made it which leaves out the time the
// thread waited for a CPU: its own work and its waits (for a reply, a lock,
// a timer) count in full, a loaded machine's queue does not. A bound on it
// tells a slow or stuck program from a busy machine.
class OwnTime final
{
public:
    OwnTime() { restart(); }

    void restart()
    {
        m_queuedAtStart = m_queue.ns();
        m_clock.start();
    }
    qint64 nsecsElapsed() const
    {
        return m_clock.nsecsElapsed() - (m_queue.ns() - m_queuedAtStart);
    }
    qint64 elapsed() const { return nsecsElapsed() / 1000000; }
    // The time by the clock, for messages.
    qint64 wallElapsed() const { return m_clock.elapsed(); }

private:
    RunQueueTime m_queue;
    QElapsedTimer m_clock;
    qint64 m_queuedAtStart = 0;
};

} // namespace testsupport
