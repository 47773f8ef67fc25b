#pragma once

#include <QElapsedTimer>
#include <QJSValue>
#include <QObject>
#include <QTimer>

class QWidget;

// QTimer for scripts: start(), stop(), timeout() and the timer's properties
// as Qt offers them. A timer without a parent that runs a script handler is
// kept from the script engine's garbage collection while the handler stays
// connected, so that it is not deleted under its tool while the tool waits
// for it; it goes with the engine, when the tool's window closes.
class Timer final : public QTimer
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Timer(QWidget* parent);
    Q_INVOKABLE Timer();
    ~Timer() override;

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    QJSValue m_keepAlive;
};

// QElapsedTimer for scripts. Unlike Qt's, a timer that was never started
// answers -1 for the time elapsed (and so has expired) instead of nonsense.
class ElapsedTimer final : public QObject, public QElapsedTimer
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit ElapsedTimer(QWidget* parent);
    Q_INVOKABLE ElapsedTimer();
    ~ElapsedTimer() override;

public Q_SLOTS:
    int clockType() const { return int(QElapsedTimer::clockType()); }
    bool isMonotonic() const { return QElapsedTimer::isMonotonic(); }
    void start() { QElapsedTimer::start(); }
    qlonglong restart();
    void invalidate() { QElapsedTimer::invalidate(); }
    bool isValid() const { return QElapsedTimer::isValid(); }
    qlonglong nsecsElapsed() const;
    qlonglong elapsed() const;
    bool hasExpired(qlonglong timeout) const;
};
