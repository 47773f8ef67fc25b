#include "script/host/scriptwatchdog_p.h"

#include <QJSEngine>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class Watchdog final
{
public:
    static Watchdog& instance()
    {
        static Watchdog watchdog;
        return watchdog;
    }

    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void watch(QJSEngine* engine, QObject* context, std::function<void()> onStopped)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_entries.push_back({engine, context, std::move(onStopped)});
            m_lastBeat = nowMs();
        }
        if (!m_heartbeat) {
            m_heartbeat = new QTimer;
            m_heartbeat->setInterval(beatInterval());
            QObject::connect(m_heartbeat, &QTimer::timeout, [this] { beat(); });
            m_heartbeat->start();
        }
        if (!m_thread.joinable()) {
            m_stop = false;
            m_thread = std::thread([this] { run(); });
        }
    }

    void unwatch(QJSEngine* engine)
    {
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = std::remove_if(m_entries.begin(), m_entries.end(),
                                           [engine](const Entry& e) { return e.engine == engine; });
            m_entries.erase(it, m_entries.end());
            last = m_entries.empty();
            if (last)
                m_stop = true;
        }
        if (!last)
            return;
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        delete m_heartbeat;
        m_heartbeat = nullptr;
    }

    void setLimit(int ms)
    {
        {
            // A new limit counts from now, not from a beat the GUI thread
            // gave under the old one.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_limit = qMax(1, ms);
            m_lastBeat = nowMs();
        }
        m_wake.notify_all();
        if (m_heartbeat)
            m_heartbeat->setInterval(beatInterval());
    }
    int limit() const { return m_limit; }

    void enter(QJSEngine* engine)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(engine);
    }

    void leave()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_calls.empty())
                m_calls.pop_back();
            ++m_progress;
        }
        m_wake.notify_all();
    }

    void sleep(int ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const quint64 interrupts = m_interrupts;
        // A sleep that ended by itself at the limit would race the watchdog,
        // which stops its script at the limit too: while one watches, it is
        // the watchdog that ends the sleep, and the cap is only for a
        // watchdog thread that comes too late.
        const qint64 limit = m_limit.load();
        const qint64 cap = m_entries.empty() ? limit : 2 * limit;
        m_sleepOver.wait_for(lock, std::chrono::milliseconds(qBound<qint64>(0, ms, cap)),
                             [&] { return m_interrupts != interrupts; });
    }

private:
    struct Entry
    {
        QJSEngine* engine;
        QObject* context;
        std::function<void()> onStopped;
    };

    int beatInterval() const { return qBound(10, m_limit / 4, 1000); }

    void beat()
    {
        m_lastBeat = nowMs();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_progress;
        }
        m_wake.notify_all();
    }

    Entry* find(QJSEngine* engine)
    {
        for (Entry& e : m_entries) {
            if (e.engine == engine)
                return &e;
        }
        return nullptr;
    }

    // The engines to try, most likely first: the innermost marked call, then
    // every other one (a handler a script connected itself runs unmarked).
    std::vector<QJSEngine*> suspects() const
    {
        std::vector<QJSEngine*> list(m_calls.rbegin(), m_calls.rend());
        for (const Entry& e : m_entries) {
            if (std::find(list.begin(), list.end(), e.engine) == list.end())
                list.push_back(e.engine);
        }
        return list;
    }

    bool hung() const { return nowMs() - m_lastBeat > m_limit; }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::milliseconds(beatInterval()));
            if (m_stop || !hung())
                continue;
            // When no script was to blame (the GUI thread was in the
            // program's own code), look again after another limit: a script
            // may run next without the event loop turning in between.
            if (!stopRunningScript(lock))
                m_lastBeat = nowMs();
        }
    }

    // Interrupts each suspect in turn until the GUI thread moves again; an
    // engine that was not the one running gets its interrupt back.
    bool stopRunningScript(std::unique_lock<std::mutex>& lock)
    {
        // A script aborts at once when interrupted, and the GUI thread is back
        // in its event loop soon after: only a move that quick blames it.
        const auto grace = std::chrono::milliseconds(500);
        for (QJSEngine* engine : suspects()) {
            if (!find(engine))
                continue;
            const quint64 progress = m_progress;
            engine->setInterrupted(true);
            // A script asleep would not notice before it wakes.
            ++m_interrupts;
            m_sleepOver.notify_all();
            const bool moved =
                m_wake.wait_for(lock, grace, [&] { return m_stop || m_progress != progress; });
            Entry* entry = find(engine);
            if (!entry)
                continue;
            if (moved && !m_stop) {
                // The engine stays interrupted and is no suspect any more.
                QMetaObject::invokeMethod(entry->context, entry->onStopped, Qt::QueuedConnection);
                m_entries.erase(m_entries.begin() + (entry - m_entries.data()));
                m_lastBeat = nowMs();
                return true;
            }
            engine->setInterrupted(false);
        }
        qWarning() << "GUI thread busy for" << m_limit << "ms outside any script";
        return false;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_sleepOver;
    quint64 m_interrupts = 0;
    std::vector<Entry> m_entries;
    std::vector<QJSEngine*> m_calls;
    quint64 m_progress = 0;
    bool m_stop = false;
    std::thread m_thread;
    QTimer* m_heartbeat = nullptr; // GUI thread
    std::atomic<qint64> m_lastBeat{0};
    std::atomic<int> m_limit{30000};
};

} // namespace

void watchScriptEngine(QJSEngine* engine, QObject* context, std::function<void()> onStopped)
{
    Watchdog::instance().watch(engine, context, std::move(onStopped));
}

void unwatchScriptEngine(QJSEngine* engine)
{
    Watchdog::instance().unwatch(engine);
}

void setScriptTimeLimit(int ms)
{
    Watchdog::instance().setLimit(ms);
}

int scriptTimeLimit()
{
    return Watchdog::instance().limit();
}

ScriptCall::ScriptCall(QJSEngine* engine)
{
    Watchdog::instance().enter(engine);
}

ScriptCall::~ScriptCall()
{
    Watchdog::instance().leave();
}

void scriptSleep(int ms)
{
    Watchdog::instance().sleep(ms);
}
