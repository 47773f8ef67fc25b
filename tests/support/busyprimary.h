#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QString>
#include <QThread>
#include <QtEndian>

#include <future>
#include <memory>

namespace testsupport {

// A primary instance that is busy when a later start connects: it listens
// on `socketPath` (in the single instance's protocol), lets the one
// connection wait `busyMs` before it reads, then reads until the frame is
// whole or the peer is gone, and answers a whole frame. It runs on a thread
// of its own, so the test may block on the later start meanwhile.
class BusyPrimary final
{
public:
    BusyPrimary(const QString& socketPath, int busyMs)
    {
        std::promise<bool> listening;
        m_listening = listening.get_future();
        // A QThread: the sockets want its event dispatcher, though nothing
        // runs an event loop.
        m_thread.reset(
            QThread::create([this, socketPath, busyMs, promise = std::move(listening)]() mutable {
                serve(socketPath, busyMs, promise);
            }));
        m_thread->start();
        m_listens = m_listening.get();
    }
    ~BusyPrimary() { finish(); }
    BusyPrimary(const BusyPrimary&) = delete;
    BusyPrimary& operator=(const BusyPrimary&) = delete;

    bool listens() const { return m_listens; }

    // Waits for the connection to end; what the peer sent, and whether it
    // was a whole frame, which was then answered.
    QByteArray received()
    {
        finish();
        return m_received;
    }
    bool whole()
    {
        finish();
        return m_whole;
    }

private:
    void finish() { m_thread->wait(); }

    void serve(const QString& socketPath, int busyMs, std::promise<bool>& listening)
    {
        QLocalServer server;
        QLocalServer::removeServer(socketPath);
        const bool ok = server.listen(socketPath);
        listening.set_value(ok);
        if (!ok || !server.waitForNewConnection(30000))
            return;
        QLocalSocket* peer = server.nextPendingConnection();
        QThread::msleep(static_cast<unsigned long>(busyMs));
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            m_received += peer->readAll();
            if (m_received.size() >= 12 &&
                m_received.size() - 12 >=
                    qint64(qFromBigEndian<quint32>(m_received.constData() + 8))) {
                m_whole = true;
                break;
            }
            if (clock.elapsed() > 30000 ||
                (!peer->waitForReadyRead(1000) && peer->state() != QLocalSocket::ConnectedState)) {
                m_received += peer->readAll();
                break;
            }
        }
        if (m_whole) {
            peer->putChar('A');
            peer->waitForBytesWritten(5000);
        }
        peer->disconnectFromServer();
        delete peer;
    }

    std::future<bool> m_listening;
    bool m_listens = false;
    std::unique_ptr<QThread> m_thread;
    QByteArray m_received;
    bool m_whole = false;
};

} // namespace testsupport
