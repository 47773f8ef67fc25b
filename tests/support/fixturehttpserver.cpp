#include "support/fixturehttpserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace testsupport {

namespace {

const QByteArray headerEnd = QByteArrayLiteral("\r\n\r\n");

// Routes and held paths are keyed with a leading "/".
QString routeKey(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Parses the head (request line and headers) of a request; false when it is
// no request line.
bool parseHead(const QByteArray& head, FixtureRequest& request)
{
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return false;
    const QList<QByteArray> parts = lines.first().trimmed().split(' ');
    if (parts.size() < 3)
        return false;
    request.method = parts.at(0);
    request.target = parts.at(1);
    const int mark = request.target.indexOf('?');
    const QByteArray rawPath = mark < 0 ? request.target : request.target.left(mark);
    request.path = QUrl::fromPercentEncoding(rawPath);
    if (mark >= 0)
        request.query = QString::fromUtf8(request.target.mid(mark + 1));
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

} // namespace

FixtureResponse FixtureResponse::ok(const QByteArray& body, const QByteArray& contentType)
{
    FixtureResponse response;
    response.body = body;
    if (!contentType.isEmpty())
        response.headers.append({QByteArrayLiteral("Content-Type"), contentType});
    return response;
}

FixtureResponse FixtureResponse::withStatus(int status, const QByteArray& body)
{
    FixtureResponse response;
    response.status = status;
    response.body = body;
    return response;
}

FixtureResponse FixtureResponse::dropped()
{
    FixtureResponse response;
    response.drop = true;
    return response;
}

FixtureResponse FixtureResponse::rawHeld(const QByteArray& bytes)
{
    FixtureResponse response;
    response.raw = bytes;
    response.holdOpen = true;
    return response;
}

FixtureResponse FixtureResponse::rawClosed(const QByteArray& bytes)
{
    FixtureResponse response;
    response.raw = bytes;
    return response;
}

QByteArray FixtureRequest::header(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

FixtureHttpServer::FixtureHttpServer(QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)),
      m_fallback(FixtureResponse::withStatus(404, QByteArrayLiteral("not found")))
{
    m_clock.start();
    connect(m_server, &QTcpServer::newConnection, this, &FixtureHttpServer::onNewConnection);
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qWarning("fixture server cannot listen: %s", qPrintable(m_server->errorString()));
}

FixtureHttpServer::~FixtureHttpServer() = default;

bool FixtureHttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 FixtureHttpServer::port() const
{
    return m_server->serverPort();
}

QString FixtureHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString FixtureHttpServer::url(const QString& path) const
{
    return path.startsWith(QLatin1Char('/')) ? baseUrl() + path
                                             : baseUrl() + QLatin1Char('/') + path;
}

void FixtureHttpServer::setRoute(const QString& path, const FixtureResponse& response)
{
    setRouteSequence(path, {response});
}

void FixtureHttpServer::setRouteSequence(const QString& path,
                                         const QList<FixtureResponse>& responses)
{
    const QString key = routeKey(path);
    m_routes.insert(key, responses);
    m_served.remove(key);
}

void FixtureHttpServer::setFallback(const FixtureResponse& response)
{
    m_fallback = response;
}

void FixtureHttpServer::clearRoutes()
{
    m_routes.clear();
    m_served.clear();
}

void FixtureHttpServer::hold(const QString& path)
{
    m_held.insert(routeKey(path), {});
}

void FixtureHttpServer::release(const QString& path)
{
    const QList<Held> waiting = m_held.take(routeKey(path));
    for (const Held& held : waiting) {
        if (held.socket && held.socket->state() == QAbstractSocket::ConnectedState)
            handle(held.socket, held.request);
    }
}

int FixtureHttpServer::heldCount(const QString& path) const
{
    int count = 0;
    for (const Held& held : m_held.value(routeKey(path))) {
        if (held.socket && held.socket->state() == QAbstractSocket::ConnectedState)
            ++count;
    }
    return count;
}

QList<FixtureRequest> FixtureHttpServer::requests(const QString& path) const
{
    QList<FixtureRequest> found;
    for (const auto& request : m_requests) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

int FixtureHttpServer::requestCount(const QString& path) const
{
    return requests(path).size();
}

bool FixtureHttpServer::waitForRequests(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, timeoutMs);
}

void FixtureHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FixtureHttpServer::onReadyRead(QTcpSocket* socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    QByteArray& buffer = it.value();
    buffer += socket->readAll();
    const int end = buffer.indexOf(headerEnd);
    if (end < 0)
        return;
    FixtureRequest request;
    if (!parseHead(buffer.left(end), request)) {
        m_buffers.erase(it);
        socket->abort();
        return;
    }
    const int length = request.header(QByteArrayLiteral("Content-Length")).toInt();
    const int bodyStart = end + headerEnd.size();
    if (buffer.size() - bodyStart < length)
        return; // the rest of the body is still on its way
    request.body = buffer.mid(bodyStart, length);
    request.elapsedMs = m_clock.elapsed();
    m_buffers.erase(it); // one request per connection: every answer closes it
    m_requests.append(request);
    emit requestReceived(request);
    handle(socket, request);
}

FixtureResponse FixtureHttpServer::responseFor(const QString& path)
{
    const auto it = m_routes.constFind(path);
    if (it == m_routes.constEnd() || it->isEmpty())
        return m_fallback;
    int& served = m_served[path];
    const FixtureResponse response = it->at(qMin(served, it->size() - 1));
    ++served;
    return response;
}

void FixtureHttpServer::handle(QTcpSocket* socket, const FixtureRequest& request)
{
    if (const auto held = m_held.find(request.path); held != m_held.end()) {
        held->append({socket, request});
        return;
    }
    const FixtureResponse response = responseFor(request.path);
    const bool head = request.method == "HEAD";
    auto answer = [socket, response, head] {
        if (response.drop) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (!response.raw.isEmpty() || response.holdOpen) {
            send(socket, response, response.raw, 0);
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                         reasonPhrase(response.status) + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "Connection: close\r\n";
        for (const auto& header : response.headers)
            out += header.first + ": " + header.second + "\r\n";
        out += "\r\n";
        const int headSize = out.size();
        if (!head)
            out += response.body;
        send(socket, response, out, headSize);
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, answer); // dies with a closed socket
    else
        answer();
}

void FixtureHttpServer::send(QTcpSocket* socket, const FixtureResponse& response,
                             const QByteArray& out, int dripFrom)
{
    // After the answer: close, hold the connection open, or send the endless
    // part whenever the client has taken what was sent.
    auto after = [socket, response] {
        if (!response.endless.isEmpty()) {
            connect(socket, &QTcpSocket::bytesWritten, socket, [socket, response] {
                if (socket->bytesToWrite() < 4 * response.endless.size())
                    socket->write(response.endless);
            });
            socket->write(response.endless);
        } else if (!response.holdOpen) {
            socket->disconnectFromHost();
        }
    };
    if (response.dripMs <= 0) {
        socket->write(out);
        after();
        return;
    }
    socket->write(out.left(dripFrom));
    auto* timer = new QTimer(socket); // dies with the socket
    auto sent = std::make_shared<int>(dripFrom);
    connect(timer, &QTimer::timeout, socket, [socket, timer, out, sent, after] {
        if (*sent >= out.size()) {
            timer->stop();
            after();
            return;
        }
        socket->write(out.mid((*sent)++, 1));
    });
    timer->start(response.dripMs);
}

} // namespace testsupport
