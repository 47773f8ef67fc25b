#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

using FixtureHeaders = QList<QPair<QByteArray, QByteArray>>;

// What the fixture server answers for one path.
struct FixtureResponse
{
    int status = 200;
    QByteArray body;
    FixtureHeaders headers; // sent as given, after Content-Length
    int delayMs = 0;        // wait this long before answering
    bool drop = false;      // close the connection without answering
    // Hostile answers: `raw` is sent as it stands in place of a formed answer
    // (status line, headers, body); `dripMs` sends the body (all of a raw
    // answer) one byte at a time at that interval; `endless` follows the
    // answer again and again while the client reads; `holdOpen` keeps the
    // connection open after it.
    QByteArray raw;
    int dripMs = 0;
    QByteArray endless;
    bool holdOpen = false;

    static FixtureResponse ok(const QByteArray& body,
                              const QByteArray& contentType = QByteArrayLiteral("text/plain"));
    static FixtureResponse withStatus(int status, const QByteArray& body = QByteArray());
    static FixtureResponse dropped();
    // Sends `bytes` as the whole answer and keeps the connection open, or
    // closes it.
    static FixtureResponse rawHeld(const QByteArray& bytes);
    static FixtureResponse rawClosed(const QByteArray& bytes);
    // Nothing at all: the connection is accepted and stays silent.
    static FixtureResponse silent() { return rawHeld(QByteArray()); }
    FixtureResponse& delayed(int ms)
    {
        delayMs = ms;
        return *this;
    }
    FixtureResponse& dripping(int ms)
    {
        dripMs = ms;
        return *this;
    }
    FixtureResponse& followedForeverBy(const QByteArray& bytes)
    {
        endless = bytes;
        return *this;
    }
    FixtureResponse& withHeader(const QByteArray& name, const QByteArray& value)
    {
        headers.append({name, value});
        return *this;
    }
};

// One request as the fixture server received it.
struct FixtureRequest
{
    QByteArray method;
    QString path;      // percent-decoded, without the query
    QString query;     // as sent (still encoded), without "?"; empty when none
    QByteArray target; // the request line's target, untouched
    FixtureHeaders headers;
    QByteArray body;
    qint64 elapsedMs = 0; // when it was complete, in ms since the server started

    // The first header of that name (case-insensitive), or empty bytes.
    QByteArray header(const QByteArray& name) const;
};

// A small HTTP/1.1 server on 127.0.0.1 and a free port for network tests:
// routes by path to a status, body and headers, optionally late or dropped,
// and a log of every request. Every answer closes its connection, so each
// request of a client arrives on a connection of its own.
//
// A client may resend a request by itself when the connection is dropped
// before any answer; tests of dropped connections count attempts with that
// in mind.
class FixtureHttpServer final : public QObject
{
    Q_OBJECT
public:
    // Listens at once; isListening() tells whether that worked.
    explicit FixtureHttpServer(QObject* parent = nullptr);
    ~FixtureHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>", without a trailing slash.
    QString baseUrl() const;
    // baseUrl() + path; a path without a leading "/" gets one.
    QString url(const QString& path) const;

    void setRoute(const QString& path, const FixtureResponse& response);
    // Answers in this order, one per request; the last one repeats.
    void setRouteSequence(const QString& path, const QList<FixtureResponse>& responses);
    // The answer for paths without a route: 404 "not found" unless set.
    void setFallback(const FixtureResponse& response);
    void clearRoutes();
    // Requests for `path` wait unanswered until release(path) answers them,
    // and the later ones at once, as the route says then: a test orders
    // the answers of several requests without a sleep.
    void hold(const QString& path);
    void release(const QString& path);
    // Requests for `path` that wait, their client still connected.
    int heldCount(const QString& path) const;

    QList<FixtureRequest> requests() const { return m_requests; }
    QList<FixtureRequest> requests(const QString& path) const;
    int requestCount() const { return m_requests.size(); }
    int requestCount(const QString& path) const;
    void clearRequests() { m_requests.clear(); }

    // Runs the event loop until `count` requests were logged in all or the
    // time is up; true when they were.
    bool waitForRequests(int count, int timeoutMs = 5000);

signals:
    void requestReceived(const testsupport::FixtureRequest& request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const FixtureRequest& request);
    FixtureResponse responseFor(const QString& path);
    // Sends `out`, from `dripFrom` on one byte at a time when the answer drips.
    static void send(QTcpSocket* socket, const FixtureResponse& response, const QByteArray& out,
                     int dripFrom);

    QTcpServer* m_server;
    QElapsedTimer m_clock;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QHash<QString, QList<FixtureResponse>> m_routes;
    QHash<QString, int> m_served;
    FixtureResponse m_fallback;
    QList<FixtureRequest> m_requests;
    struct Held
    {
        QPointer<QTcpSocket> socket;
        FixtureRequest request;
    };
    QHash<QString, QList<Held>> m_held; // by held path
};

} // namespace testsupport
