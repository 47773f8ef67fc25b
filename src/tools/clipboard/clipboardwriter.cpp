#include "tools/clipboard/clipboardwriter.h"

#include <QtDebug>

#include <chrono>

ClipboardWriter::ClipboardWriter(const QString& path,
                                 std::function<void(const QString&)> startedAfresh)
{
    m_thread = std::thread(
        [this, path, startedAfresh = std::move(startedAfresh)] { run(path, startedAfresh); });
}

ClipboardWriter::~ClipboardWriter()
{
    finish(quitBoundMs);
}

void ClipboardWriter::run(const QString& path,
                          const std::function<void(const QString&)>& startedAfresh)
{
    ClipboardStorage storage(path);
    storage.setInterruptFlag(&m_interrupt);
    // A change is handed back when its commit is done; the journal goes
    // into the file after, while nothing waits.
    storage.deferCheckpoints();
    storage.setStartedAfreshHandler([&storage, &startedAfresh] {
        if (startedAfresh)
            startedAfresh(storage.brokenPath());
    });
    // The table was made by the history's own connection already; without
    // it every change fails and says so.
    storage.syncSchema();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty())
            break;
        Queued next = std::move(m_queue.front());
        m_queue.pop_front();
        m_running = true;
        lock.unlock();
        try {
            next.change(storage);
        } catch (const std::exception& e) {
            qWarning("clipboard database: %s failed: %s", next.what, e.what());
        }
        // Its captures (payloads shared with the GUI thread) go before the
        // GUI thread hears that the queue ran empty.
        next.change = nullptr;
        lock.lock();
        const bool idle = m_queue.empty();
        lock.unlock();
        storage.checkpointIfDue(idle);
        lock.lock();
        m_running = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
}

void ClipboardWriter::post(const char* what, Change change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stop) {
        qWarning("clipboard database: %s not stored: the writer has ended", what);
        return;
    }
    m_queue.push_back({what, std::move(change)});
    m_wake.notify_one();
}

bool ClipboardWriter::flush(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_queue.empty() && !m_running; });
}

void ClipboardWriter::finish(int timeoutMs)
{
    if (m_finished)
        return;
    m_finished = true;
    const bool drained = flush(timeoutMs);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!drained) {
            qWarning("clipboard database: %d changes not stored: the writer did not finish in "
                     "%d ms",
                     int(m_queue.size()) + (m_running ? 1 : 0), timeoutMs);
            m_queue.clear();
            m_interrupt = true;
        }
        m_stop = true;
        m_wake.notify_one();
    }
    m_thread.join();
}
