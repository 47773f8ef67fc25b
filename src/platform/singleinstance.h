#pragma once

#include "platform/instanceprotocol.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QLockFile;
class QThread;

namespace platform {

// One primary instance of the program per user. A later start finds the
// primary and hands it a message (its command line) instead of running on.
// The application object holds one of these; tests give it a stand-in.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    ~SingleInstance() override;

    virtual bool isPrimary() const = 0;
    bool isSecondary() const { return !isPrimary(); }
    // 0 for the primary; a secondary's number as the primary sees it.
    virtual quint32 instanceId() const = 0;

    // Hands `message` to the primary; true when it was delivered: the
    // primary confirmed it, or its whole frame waits for a primary that has
    // not answered within `timeoutMs`. False when no primary was reached
    // within `timeoutMs`, the message is too long, or the primary dropped it.
    // A primary has nobody to send to: false.
    virtual bool sendMessage(const QByteArray& message, int timeoutMs) = 0;

signals:
    // The primary received `message` from the secondary `instanceId`.
    void receivedMessage(quint32 instanceId, QByteArray message);

protected:
    explicit SingleInstance(QObject* parent);
};

// The real one: a lock file elects the primary, which listens on a local
// socket; both live in a folder of the user's runtime folder (or cache
// folder) that only the user may enter (mode 0700). A lock or socket left by a primary that died
// is taken over, and the primary serves only peers of its own user. The
// primary confirms a message from a thread of its own, and emits it on the
// thread the instance lives in.
class LocalSingleInstance final : public SingleInstance
{
    Q_OBJECT

public:
    // `name` tells programs apart; `folder` is where the lock and the socket
    // live, by default runtimeFolder(name).
    explicit LocalSingleInstance(const QString& name, QObject* parent = nullptr,
                                 const QString& folder = QString());
    ~LocalSingleInstance() override;

    bool isPrimary() const override { return m_primary; }
    quint32 instanceId() const override { return m_instanceId; }
    bool sendMessage(const QByteArray& message, int timeoutMs) override;

    QString socketPath() const { return m_socketPath; }
    QString lockPath() const { return m_lockPath; }

    // "<runtime folder>/<name>", created with mode 0700; without a usable
    // runtime folder "<cache folder>/<name>-instance" (the cache folder must
    // be the user's own, writable by nobody else). Empty when no folder of
    // ours can be made.
    static QString runtimeFolder(const QString& name);

    // Messages longer than this are refused: a command line is far shorter.
    static constexpr int maxMessageBytes = instanceprotocol::maxMessageBytes;

private:
    void becomePrimary();

    QString m_socketPath;
    QString m_lockPath;
    bool m_primary = false;
    quint32 m_instanceId = 0;
    std::unique_ptr<QLockFile> m_lock;
    // A primary's listener thread (see the source).
    std::unique_ptr<QThread> m_thread;
};

// The frame a secondary sends: "BRIM", its instance id and the message
// length (both 32-bit big-endian), then the message.
QByteArray instanceFrame(quint32 instanceId, const QByteArray& message);

// Reads one frame from the start of `buffer`. Complete: true with the id and
// message; incomplete: false with `bad` false; not a frame of ours or longer
// than `maxBytes`: false with `bad` true.
bool readInstanceFrame(const QByteArray& buffer, int maxBytes, quint32* instanceId,
                       QByteArray* message, bool* bad);

} // namespace platform
