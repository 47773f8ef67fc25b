#include "core/runtime/appthread.h"

#include <QThreadPool>

AppThread::AppThread(QObject* parent, bool autoQuit, const std::function<void(AppThread*)>& fn)
    : QThread(parent), autoQuit(autoQuit), fn(fn)
{
    // The object lives in the creator's thread, so this is a queued call that
    // runs there after the worker has ended.
    connect(this, &QThread::finished, this, &AppThread::finish);
}

AppThread::~AppThread() = default;

AppThread* AppThread::runAsync(const std::function<void(AppThread*)>& fn)
{
    auto* thread = new AppThread(nullptr, true, fn);
    thread->start(QThread::InheritPriority);
    return thread;
}

AppThread* AppThread::runAsync(const std::function<void()>& fn)
{
    return runAsync([fn](AppThread*) { fn(); });
}

void AppThread::finish()
{
    // QThread's destructor waits for the thread's last steps after finished().
    delete this;
}

void AppThread::start(QThread::Priority priority)
{
    QThread::start(priority);
}

void AppThread::run()
{
    if (!fn)
        return;
    fn(this);
    if (!autoQuit)
        QThread::run();
}

AppRunnable::AppRunnable(const std::function<void(AppRunnable*)>& fn) : fn(fn) {}

AppRunnable::~AppRunnable() = default;

void AppRunnable::run()
{
    if (fn)
        fn(this);
}

void AppRunnable::startCopy(QThreadPool* pool)
{
    pool->start(new AppRunnable(fn), 0);
}
