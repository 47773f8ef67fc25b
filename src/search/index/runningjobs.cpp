#include "search/index/runningjobs.h"

#include "core/runtime/appthread.h"

#include <utility>

void RunningJobs::start(std::function<void()> job)
{
    {
        QMutexLocker locker(&m_lock);
        ++m_count;
    }
    AppThread::runAsync([this, job = std::move(job)] {
        job();
        finished();
    });
}

void RunningJobs::waitForAll()
{
    QMutexLocker locker(&m_lock);
    while (m_count > 0)
        m_done.wait(&m_lock);
}

void RunningJobs::finished()
{
    QMutexLocker locker(&m_lock);
    if (--m_count == 0)
        m_done.wakeAll();
}
