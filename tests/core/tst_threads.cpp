#include "core/runtime/appthread.h"
#include "support/ownmethods.h"

#include <QAtomicInt>
#include <QDir>
#include <QPointer>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

// Threads of this process as the kernel sees them.
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

} // namespace

class TestThreads final : public QObject
{
    Q_OBJECT

private slots:
    // What scripts and by-name connections see of a worker thread.
    void scriptInterface()
    {
        QCOMPARE(
            testsupport::ownMethods(AppThread::staticMetaObject),
            QStringList({"public signal void onTime()", "public slot void finish()",
                         "public slot void start(QThread::Priority)", "public slot void start()"}));
        // One slot with a default argument: the short form is moc's clone.
        const QMetaObject& meta = AppThread::staticMetaObject;
        const QMetaMethod shortForm = meta.method(meta.indexOfSlot("start()"));
        QVERIFY(shortForm.attributes() & QMetaMethod::Cloned);
    }

    void jobDeletesItselfAndLeavesNoThread()
    {
        const int before = threadCount();
        QThread* ranOn = nullptr;
        QPointer<AppThread> job =
            AppThread::runAsync([&ranOn] { ranOn = QThread::currentThread(); });
        QVERIFY(job);
        QTRY_VERIFY_WITH_TIMEOUT(job.isNull(), 5000);
        QVERIFY(ranOn != nullptr);
        QVERIFY(ranOn != QThread::currentThread());
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), before, 5000);
    }

    void jobGetsItsThreadObject()
    {
        QAtomicPointer<AppThread> given;
        AppThread* job = AppThread::runAsync([&given](AppThread* self) { given = self; });
        QPointer<AppThread> watch = job;
        QCOMPARE(job->autoQuit, true);
        QVERIFY(job->parent() == nullptr);
        QCOMPARE(job->thread(), QThread::currentThread());
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 5000);
        QCOMPARE(given.loadAcquire(), job);
    }

    // Each job waits for the other: both finish only when they run side by side.
    void twoJobsRunInParallel()
    {
        QSemaphore firstArrived;
        QSemaphore secondArrived;
        QAtomicInt met = 0;
        QPointer<AppThread> first = AppThread::runAsync([&] {
            firstArrived.release();
            if (secondArrived.tryAcquire(1, 5000))
                met.fetchAndAddOrdered(1);
        });
        QPointer<AppThread> second = AppThread::runAsync([&] {
            secondArrived.release();
            if (firstArrived.tryAcquire(1, 5000))
                met.fetchAndAddOrdered(1);
        });
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull() && second.isNull(), 10000);
        QCOMPARE(met.loadAcquire(), 2);
    }

    void emptyJobFinishesAtOnce()
    {
        QPointer<AppThread> job = AppThread::runAsync(std::function<void(AppThread*)>());
        QTRY_VERIFY_WITH_TIMEOUT(job.isNull(), 5000);
    }

    // Without autoQuit the thread keeps its event loop after the function until
    // it is told to quit, and only then deletes itself.
    void threadWithoutAutoQuitWaitsForQuit()
    {
        QAtomicPointer<QObject> made;
        auto* thread = new AppThread(nullptr, false, [&made](AppThread*) { made = new QObject; });
        QPointer<AppThread> watch = thread;
        thread->start();
        QTRY_VERIFY_WITH_TIMEOUT(made.loadAcquire(), 5000);
        // The object lives in the worker thread: a call queued to it runs only
        // if the thread's event loop runs after the function.
        const std::unique_ptr<QObject> probe(made.loadAcquire());
        QAtomicInt answered = 0;
        QMetaObject::invokeMethod(
            probe.get(), [&answered] { answered = 1; }, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(answered.loadAcquire(), 1, 5000);
        QVERIFY(watch);
        QVERIFY(thread->isRunning());
        thread->quit();
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 5000);
    }

    // A copy started on a pool whose only thread is busy waits in the queue and
    // runs once the thread is free; it runs the same function with itself.
    void copyWaitsForAFreePoolThread()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        QSemaphore release;
        QSemaphore copyStarted;
        QAtomicInt calls = 0;
        QAtomicPointer<AppRunnable> original;
        QAtomicPointer<AppRunnable> copy;
        auto* runnable = new AppRunnable([&](AppRunnable* self) {
            if (calls.fetchAndAddOrdered(1) == 0) {
                original = self;
                self->startCopy(&pool);
                release.acquire();
            } else {
                copy = self;
                copyStarted.release();
            }
        });
        pool.start(runnable);
        QVERIFY(!copyStarted.tryAcquire(1, 100));
        QCOMPARE(calls.loadAcquire(), 1);
        release.release();
        QVERIFY(copyStarted.tryAcquire(1, 5000));
        QVERIFY(pool.waitForDone(5000));
        QCOMPARE(calls.loadAcquire(), 2);
        QVERIFY(copy.loadAcquire() != original.loadAcquire());
    }

    // The fan-out its users follow: runnables take items from a shared queue
    // and start copies while the pool has free threads.
    void fanOutProcessesEveryItem()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        QMutex mutex;
        QList<int> queue{0};
        QSet<int> done;
        QSet<AppRunnable*> workers;
        std::function<void(AppRunnable*)> walk = [&](AppRunnable* self) {
            for (;;) {
                QMutexLocker locker(&mutex);
                workers.insert(self);
                if (queue.isEmpty())
                    return;
                const int item = queue.takeFirst();
                done.insert(item);
                for (int child = item * 4 + 1; child <= item * 4 + 4 && child < 200; ++child)
                    queue.append(child);
                locker.unlock();
                QThread::usleep(200);
                if (pool.activeThreadCount() < pool.maxThreadCount())
                    self->startCopy(&pool);
            }
        };
        pool.start(new AppRunnable(walk));
        QVERIFY(pool.waitForDone(10000));
        QCOMPARE(done.size(), 200);
        QVERIFY(workers.size() > 1);
    }
};

QObject* createThreadsTest()
{
    return new TestThreads;
}

#include "tst_threads.moc"
