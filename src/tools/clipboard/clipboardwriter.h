#pragma once

#include "tools/clipboard/clipboardstorage.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Writes the history's table on a thread and connection of its own, one
// change at a time and in the order they were posted: a large row costs the
// GUI thread nothing, and rows reach the file in the order they were made.
// A change that throws is logged there. Only the thread that made the
// writer posts to it.
class ClipboardWriter final
{
public:
    using Change = std::function<void(ClipboardStorage&)>;

    // Opens its connection to `path` on its thread. `startedAfresh` runs on
    // that thread after a damaged file was kept aside, with where it went.
    ClipboardWriter(const QString& path, std::function<void(const QString&)> startedAfresh);
    // Finishes with the bound of a quit.
    ~ClipboardWriter();
    ClipboardWriter(const ClipboardWriter&) = delete;
    ClipboardWriter& operator=(const ClipboardWriter&) = delete;

    // `what` names the change in the log line of its failure.
    void post(const char* what, Change change);
    // Waits until every change posted so far ran, at most `timeoutMs`;
    // true when they all did.
    bool flush(int timeoutMs);
    // Runs what is posted, waiting at most `timeoutMs`; the changes still
    // queued then are dropped with one log line, a running statement is
    // interrupted. The thread ends; later posts are dropped and logged.
    void finish(int timeoutMs);

    // How long a quit waits for the changes still queued.
    static constexpr int quitBoundMs = 5000;

private:
    struct Queued
    {
        const char* what;
        Change change;
    };
    void run(const QString& path, const std::function<void(const QString&)>& startedAfresh);

    std::mutex m_mutex;
    std::condition_variable m_wake; // a change was posted, or stop
    std::condition_variable m_idle; // the queue ran empty
    std::deque<Queued> m_queue;
    bool m_running = false; // a change is being run
    bool m_stop = false;
    bool m_finished = false;
    std::atomic<bool> m_interrupt{false};
    std::thread m_thread;
};
