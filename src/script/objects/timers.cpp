#include "script/objects/timers_p.h"

#include <QJSEngine>
#include <QMetaMethod>
#include <QWidget>

namespace {

const QMetaMethod& timeoutSignal()
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&QTimer::timeout);
    return signal;
}

} // namespace

Timer::Timer(QWidget* parent) : QTimer(parent)
{
    setObjectName(QStringLiteral("Timer"));
}

Timer::Timer() : Timer(nullptr) {}

Timer::~Timer() = default;

void Timer::connectNotify(const QMetaMethod& signal)
{
    if (signal != timeoutSignal() || parent() || !m_keepAlive.isUndefined())
        return;
    // A handle on its own script wrapper: the collector sees the timer as
    // in use. The engine deletes it when it goes itself.
    if (QJSEngine* engine = qjsEngine(this))
        m_keepAlive = engine->newQObject(this);
}

void Timer::disconnectNotify(const QMetaMethod& signal)
{
    if (signal.isValid() && signal != timeoutSignal())
        return;
    if (!isSignalConnected(timeoutSignal()))
        m_keepAlive = QJSValue();
}

ElapsedTimer::ElapsedTimer(QWidget* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ElapsedTimer"));
}

ElapsedTimer::ElapsedTimer() : ElapsedTimer(nullptr) {}

ElapsedTimer::~ElapsedTimer() = default;

qlonglong ElapsedTimer::restart()
{
    if (!isValid()) {
        QElapsedTimer::start();
        return -1;
    }
    return QElapsedTimer::restart();
}

qlonglong ElapsedTimer::nsecsElapsed() const
{
    return isValid() ? QElapsedTimer::nsecsElapsed() : -1;
}

qlonglong ElapsedTimer::elapsed() const
{
    return isValid() ? QElapsedTimer::elapsed() : -1;
}

bool ElapsedTimer::hasExpired(qlonglong timeout) const
{
    // A negative timeout never expires, as Qt has it.
    return quint64(elapsed()) > quint64(timeout);
}
