#pragma once

#include <QRunnable>
#include <QThread>

#include <functional>

class QThreadPool;

// One callback on a thread of its own. The object lives in its creator's
// thread and deletes itself there, from that thread's event loop, once the
// thread has finished; nobody else deletes it.
class AppThread final : public QThread
{
    Q_OBJECT

public:
    // With `autoQuit` false the thread runs its own event loop after `fn`
    // until it is told to quit.
    AppThread(QObject* parent, bool autoQuit, const std::function<void(AppThread*)>& fn);
    ~AppThread() override;

    // Starts `fn` on a new thread at the caller's priority. The pointer stays
    // valid until the finished job was deleted in the calling thread, which
    // must run an event loop.
    static AppThread* runAsync(const std::function<void(AppThread*)>& fn);
    static AppThread* runAsync(const std::function<void()>& fn);

    bool autoQuit = true;
    std::function<void(AppThread*)> fn;

signals:
    void onTime();

public slots:
    void finish();
    void start(QThread::Priority priority = QThread::InheritPriority);

protected:
    void run() override;
};

// One callback on a thread pool that its user made for the job; a job that
// finds more work can start copies of itself on the same pool.
class AppRunnable final : public QRunnable
{
public:
    explicit AppRunnable(const std::function<void(AppRunnable*)>& fn);
    ~AppRunnable() override;

    void run() override;
    // Starts a new runnable with a copy of `fn` on `pool`.
    void startCopy(QThreadPool* pool);

    std::function<void(AppRunnable*)> fn;
};
