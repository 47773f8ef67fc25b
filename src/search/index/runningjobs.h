#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <functional>

// Jobs started on threads of their own that their owner must outlive: the
// owner's destructor waits for them.
class RunningJobs final
{
public:
    RunningJobs() = default;
    RunningJobs(const RunningJobs&) = delete;
    RunningJobs& operator=(const RunningJobs&) = delete;
    ~RunningJobs() { waitForAll(); }

    // Runs `job` on a new thread (AppThread).
    void start(std::function<void()> job);
    void waitForAll();

private:
    void finished();

    QMutex m_lock;
    QWaitCondition m_done;
    int m_count = 0;
};
