#include "platform/singleinstance.h"

#include "platform/instanceprotocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "brimlet.instance")

namespace protocol = instanceprotocol;

const QByteArray frameMagic(protocol::frameMagic, protocol::frameMagicSize);
constexpr int frameHeaderSize = protocol::frameHeaderSize;
constexpr char ackByte = protocol::ackByte;
// A peer that neither finishes its message nor goes away is dropped.
constexpr int peerTimeoutMs = protocol::peerTimeoutMs;

// Whether the peer on the other end of a local socket runs as our user.
bool peerIsOurUser(QLocalSocket* socket)
{
    struct ucred credentials = {};
    socklen_t size = sizeof(credentials);
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == geteuid();
}

// Makes `path` a folder that only we may enter: created 0700, or an existing
// real folder of ours narrowed to 0700.
bool makePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != geteuid())
        return false;
    if ((info.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

// Whether no other user can rename or replace what `path` holds: a folder of
// ours that others may not write (the group may: it is often the user's own).
bool isOwnFolder(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == geteuid() && (info.st_mode & S_IWOTH) == 0;
}

// The folder the lock and the socket of `name` live in without a usable
// runtime folder: in the user's own cache folder. Qt's fallback,
// "/tmp/runtime-<user>", is a name any local user can take first, which
// would switch the single-instance check off.
QString cacheRuntimeFolder(const QString& name)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache) || !isOwnFolder(cache)) {
        qCWarning(lcInstance) << "the cache folder" << cache << "is not the user's own";
        return {};
    }
    return cache + QLatin1Char('/') + name + QLatin1String(protocol::fallbackFolderSuffix);
}

quint32 readBigEndian(const QByteArray& bytes, int offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

// The primary's socket, served on the listener thread: it checks each peer,
// reads its frame, confirms it and hands the message to the instance on the
// instance's own thread.
class InstanceListener final : public QObject
{
public:
    InstanceListener(const QString& socketPath, SingleInstance* instance)
        : m_socketPath(socketPath), m_instance(instance)
    {}

    ~InstanceListener() override
    {
        if (m_server) {
            m_server->close();
            QLocalServer::removeServer(m_socketPath);
        }
    }

    void listen()
    {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        // We hold the lock, so a socket file there is what a dead primary left.
        QLocalServer::removeServer(m_socketPath);
        if (!m_server->listen(m_socketPath)) {
            qCWarning(lcInstance) << "cannot listen on" << m_socketPath << m_server->errorString();
            return;
        }
        connect(m_server, &QLocalServer::newConnection, this, &InstanceListener::onNewConnection);
    }

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);
    void dropPeer(QLocalSocket* socket);

    QString m_socketPath;
    SingleInstance* m_instance;
    QLocalServer* m_server = nullptr;
    QHash<QLocalSocket*, QByteArray> m_buffers;
};

void InstanceListener::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsOurUser(socket)) {
            qCWarning(lcInstance) << "refused a peer of another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { dropPeer(socket); });
        QTimer::singleShot(peerTimeoutMs, socket, [this, socket] {
            if (m_buffers.contains(socket))
                socket->abort();
            dropPeer(socket);
        });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void InstanceListener::onReadyRead(QLocalSocket* socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    it->append(socket->readAll());
    quint32 id = 0;
    QByteArray message;
    bool bad = false;
    if (!readInstanceFrame(*it, LocalSingleInstance::maxMessageBytes, &id, &message, &bad)) {
        if (bad) {
            qCWarning(lcInstance) << "dropped a malformed or oversized message";
            m_buffers.erase(it);
            socket->abort();
        }
        return;
    }
    m_buffers.erase(it);
    socket->putChar(ackByte);
    socket->flush();
    socket->disconnectFromServer();
    // Queued on the instance's thread, also when the receiver opens dialogs
    // with event loops of their own; dropped if the instance goes first.
    SingleInstance* instance = m_instance;
    QMetaObject::invokeMethod(
        instance, [instance, id, message] { emit instance->receivedMessage(id, message); },
        Qt::QueuedConnection);
}

void InstanceListener::dropPeer(QLocalSocket* socket)
{
    m_buffers.remove(socket);
    socket->deleteLater();
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QByteArray instanceFrame(quint32 instanceId, const QByteArray& message)
{
    QByteArray frame = frameMagic;
    frame.resize(frameHeaderSize);
    qToBigEndian<quint32>(instanceId, frame.data() + 4);
    qToBigEndian<quint32>(quint32(message.size()), frame.data() + 8);
    frame += message;
    return frame;
}

bool readInstanceFrame(const QByteArray& buffer, int maxBytes, quint32* instanceId,
                       QByteArray* message, bool* bad)
{
    *bad = false;
    const int magicSeen = qMin(buffer.size(), frameMagic.size());
    if (buffer.left(magicSeen) != frameMagic.left(magicSeen)) {
        *bad = true;
        return false;
    }
    if (buffer.size() < frameHeaderSize)
        return false;
    const quint32 length = readBigEndian(buffer, 8);
    if (length > quint32(maxBytes)) {
        *bad = true;
        return false;
    }
    if (quint32(buffer.size() - frameHeaderSize) < length)
        return false;
    *instanceId = readBigEndian(buffer, 4);
    *message = buffer.mid(frameHeaderSize, int(length));
    return true;
}

QString LocalSingleInstance::runtimeFolder(const QString& name)
{
    // Qt checks a runtime folder it is given; it is asked only then.
    const QString base = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                             ? QString()
                             : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString folder =
        base.isEmpty() ? cacheRuntimeFolder(name) : base + QLatin1Char('/') + name;
    return !folder.isEmpty() && makePrivateFolder(folder) ? folder : QString();
}

LocalSingleInstance::LocalSingleInstance(const QString& name, QObject* parent,
                                         const QString& folder)
    : SingleInstance(parent)
{
    QString dir = folder;
    if (dir.isEmpty())
        dir = runtimeFolder(name);
    else if (!makePrivateFolder(dir))
        dir.clear();
    if (dir.isEmpty()) {
        // Without a private folder nobody can find us: run on alone.
        qCWarning(lcInstance) << "no private runtime folder for" << name
                              << "; running without single-instance check";
        m_primary = true;
        return;
    }
    m_socketPath = dir + QLatin1Char('/') + name + QLatin1String(protocol::socketSuffix);
    m_lockPath = dir + QLatin1Char('/') + name + QLatin1String(protocol::lockSuffix);

    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Never by age: a primary may run for months. A lock whose process is
    // gone is still taken over (QLockFile checks the process it names).
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        becomePrimary();
        return;
    }
    m_lock.reset();
    m_instanceId = quint32(QCoreApplication::applicationPid());
}

LocalSingleInstance::~LocalSingleInstance()
{
    if (m_thread) {
        // The listener closes its socket and removes the file as it goes,
        // before the lock is let go.
        m_thread->quit();
        m_thread->wait();
    }
}

void LocalSingleInstance::becomePrimary()
{
    m_primary = true;
    m_instanceId = 0;
    // Later starts are answered on a thread of their own: a primary whose
    // own thread is busy (its start, a long operation) still takes a
    // command line at once, and hands it on when that thread is free.
    auto* listener = new InstanceListener(m_socketPath, this);
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("instance listener"));
    listener->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, listener, &QObject::deleteLater);
    m_thread->start();
    // Listening before the constructor returns: a start right after this
    // one must find the socket.
    QMetaObject::invokeMethod(
        listener, [listener] { listener->listen(); }, Qt::BlockingQueuedConnection);
}

bool LocalSingleInstance::sendMessage(const QByteArray& message, int timeoutMs)
{
    if (m_primary || m_socketPath.isEmpty() || message.size() > maxMessageBytes)
        return false;
    QElapsedTimer clock;
    clock.start();
    const auto remaining = [&clock, timeoutMs] {
        return int(qMax<qint64>(0, timeoutMs - clock.elapsed()));
    };
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(remaining()))
            break;
        if (remaining() == 0)
            return false;
        // The primary holds the lock but may not listen yet.
        QThread::msleep(5);
    }
    // The deadline bounds finding the primary and waiting for its answer.
    // A frame cut short would be dropped, so once begun it is sent whole,
    // for as long as the primary gives a peer.
    const qint64 connectedAt = clock.elapsed();
    socket.write(instanceFrame(m_instanceId, message));
    while (socket.bytesToWrite() > 0) {
        const int left = int(qMax<qint64>(0, connectedAt + peerTimeoutMs - clock.elapsed()));
        if (left == 0 || !socket.waitForBytesWritten(left))
            return false;
    }
    // A primary that closes without an answer dropped the frame; one that
    // has not answered by the deadline has the whole frame waiting and
    // reads it when it can.
    bool waited = false;
    for (;;) {
        if (socket.bytesAvailable() > 0) {
            char ack = 0;
            return socket.getChar(&ack) && ack == ackByte;
        }
        if (socket.state() != QLocalSocket::ConnectedState)
            return false;
        if (waited && remaining() == 0)
            return true;
        socket.waitForReadyRead(remaining());
        waited = true;
    }
}

} // namespace platform
