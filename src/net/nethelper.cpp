#include "net/nethelper.h"

#include "core/runtime/hosts.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QtDebug>

#include <memory>

QString hostAddress;

// A document or an icon is a few KiB; packages are larger and slower.
RequestLimits documentLimits{30 * 1000, 2 * 60 * 1000, maxDocumentBytes};
RequestLimits packageLimits{60 * 1000, 10 * 60 * 1000, maxPackageBytes};

namespace {

const QString httpPrefix = QStringLiteral("http");
constexpr int defaultRetryDelay = 1800;

QNetworkAccessManager* sharedManager = nullptr;

// The manager lives as long as the application object: its HTTP thread must
// be stopped before the program's statics go.
void releaseManager()
{
    delete sharedManager;
    sharedManager = nullptr;
}

QString underBase(const QString& url, bool useHostAddress)
{
    const QString& base = useHostAddress ? hostAddress : baseUrl;
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + url;
}

// What one NetHelper::get shares between its attempts.
struct GetState
{
    QString url;
    NetHelper::Callback callback;
    bool untilSuccess = false;
    int attempts = 1;
    int retryDelay = defaultRetryDelay;
    bool useHostAddress = false;
    int attempt = 1;

    bool retryDue() const { return untilSuccess || (attempts > 1 && attempt < attempts); }

    // The last step of every outcome: with `report` the callback gets the
    // body (code 0) or the error text; then the helper goes, unless it
    // deletes itself on finish (a single attempt).
    void end(NetHelper* helper, int code, bool report) const
    {
        if (report && callback) {
            QByteArray data = code == 0 ? helper->readAll() : helper->errorString().toUtf8();
            callback(helper, code, data);
        }
        if (!helper->deleteOnFinish())
            helper->deleteLater();
    }
};

// What the requests of one race share.
struct RaceState
{
    QMutex mutex;
    int failures = 0;
};

} // namespace

QString joinUrlData(const QString& url, const QByteArray& data)
{
    if (data.isEmpty())
        return url;
    const QString text = QString::fromUtf8(data);
    if (!url.contains(QLatin1Char('?')))
        return url + QLatin1Char('?') + text;
    if (url.endsWith(QLatin1Char('?')) || url.endsWith(QLatin1Char('&')))
        return url + text;
    return url + QLatin1Char('&') + text;
}

NetHelper::NetHelper(QObject* parent, bool deleteOnFinish)
    : QObject(parent), m_request(new QNetworkRequest), m_deleteOnFinish(deleteOnFinish)
{
    setObjectName(QStringLiteral("NetHelper"));
}

NetHelper::NetHelper(QObject* parent) : NetHelper(parent, true) {}

NetHelper::NetHelper() : NetHelper(nullptr, true) {}

NetHelper::~NetHelper()
{
    if (m_reply)
        m_reply->deleteLater();
    delete m_request;
}

QNetworkAccessManager* NetHelper::manager()
{
    if (!sharedManager) {
        sharedManager = new QNetworkAccessManager;
        qAddPostRoutine(releaseManager);
    }
    return sharedManager;
}

NetHelper* NetHelper::setKnownHeader(QNetworkRequest::KnownHeaders header, const QVariant& value)
{
    m_request->setHeader(header, value);
    return this;
}

NetHelper* NetHelper::setLimits(const RequestLimits& limits)
{
    m_limits = limits;
    if (limits.transferTimeoutMs > 0)
        m_request->setTransferTimeout(limits.transferTimeoutMs);
    return this;
}

void NetHelper::fail(int code, const QString& text)
{
    if (m_failure != 0)
        return;
    m_failure = code;
    m_failureText = text;
    qWarning().noquote() << m_url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery) +
                                QLatin1String(": ") + text;
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
}

NetHelper* NetHelper::setMethod(int on)
{
    m_method = on;
    return this;
}

NetHelper* NetHelper::setUrl(const QString& url)
{
    m_url = QUrl(url, QUrl::TolerantMode);
    m_request->setUrl(m_url);
    return this;
}

NetHelper* NetHelper::setData(const QByteArray& data)
{
    m_data = data;
    return this;
}

NetHelper* NetHelper::appendData(const QByteArray& key, const QByteArray& value)
{
    if (!m_data.isEmpty())
        m_data += '&';
    m_data += key + '=' + value;
    return this;
}

NetHelper* NetHelper::setHeader(const QByteArray& key, const QByteArray& value)
{
    m_request->setRawHeader(key, value);
    return this;
}

NetHelper* NetHelper::setTimeOut(int timeoutMs)
{
    m_request->setTransferTimeout(timeoutMs);
    return this;
}

void NetHelper::request()
{
    if (requestHook)
        requestHook();
    if (m_reply) {
        m_reply->disconnect(this); // a replaced reply reports nothing more
        m_reply->deleteLater();
    }
    m_reply = nullptr;
    m_failure = 0;
    m_failureText.clear();
    // Bodies are taken as sent: a compressed body could inflate past any cap
    // before it can be counted.
    if (m_limits.any())
        m_request->setRawHeader("Accept-Encoding", "identity");

    QNetworkAccessManager* net = manager();
    switch (m_method) {
    case Get:
    case Head:
        // Joined onto the url as set, so that sending again sends the same
        // query rather than repeating the data.
        m_request->setUrl(
            QUrl(joinUrlData(m_url.toString(QUrl::FullyEncoded), m_data), QUrl::TolerantMode));
        m_reply = m_method == Get ? net->get(*m_request) : net->head(*m_request);
        break;
    case Post:
        m_request->setUrl(m_url);
        m_reply = net->post(*m_request, m_data);
        break;
    case Put:
        m_request->setUrl(m_url);
        m_reply = net->put(*m_request, m_data);
        break;
    default:
        return;
    }

    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::finished, this, &NetHelper::onFinish);
    connect(reply, &QNetworkReply::errorOccurred, this, &NetHelper::onErrorOccurred);
    connect(reply, &QNetworkReply::readyRead, this, &NetHelper::onReadyRead);
    connect(reply, &QNetworkReply::channelReadyRead, this, &NetHelper::onChannelReadyRead);
    connect(reply, &QNetworkReply::bytesWritten, this, &NetHelper::onBytesWritten);
    connect(reply, &QNetworkReply::channelBytesWritten, this, &NetHelper::onChannelBytesWritten);
    connect(reply, &QNetworkReply::aboutToClose, this, &NetHelper::onAboutToClose);
    connect(reply, &QNetworkReply::readChannelFinished, this, &NetHelper::onReadChannelFinished);
    connect(reply, &QNetworkReply::redirected, this, &NetHelper::onRedirected);
    connect(reply, &QNetworkReply::uploadProgress, this, &NetHelper::onUploadProgress);
    connect(reply, &QNetworkReply::downloadProgress, this, &NetHelper::onDownloadProgress);
    connect(reply, &QNetworkReply::metaDataChanged, this, &NetHelper::onMetaDataChanged);
    if (m_limits.deadlineMs > 0) {
        if (!m_deadline) {
            m_deadline = new QTimer(this);
            m_deadline->setSingleShot(true);
            connect(m_deadline, &QTimer::timeout, this, [this] {
                fail(QNetworkReply::TimeoutError,
                     QStringLiteral("not complete after %1 ms").arg(m_limits.deadlineMs));
            });
        }
        m_deadline->start(m_limits.deadlineMs);
    }
}

void NetHelper::cancel(bool notify)
{
    m_notify = notify;
    m_canceled = true;
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
}

void NetHelper::cancel()
{
    cancel(false);
}

bool NetHelper::canceled()
{
    return m_canceled;
}

void NetHelper::deleteLater()
{
    QObject::deleteLater();
}

void NetHelper::getData() {}

bool NetHelper::isFinished()
{
    return m_reply && m_reply->isFinished();
}

bool NetHelper::isRunning()
{
    return m_reply && m_reply->isRunning();
}

int NetHelper::error()
{
    if (m_failure != 0)
        return m_failure;
    return m_reply ? m_reply->error() : 0;
}

QString NetHelper::errorString()
{
    if (m_failure != 0)
        return m_failureText;
    return m_reply ? m_reply->errorString() : QString();
}

QByteArray NetHelper::readAll()
{
    return m_reply ? m_reply->readAll() : QByteArray();
}

QByteArray NetHelper::readLine(qlonglong maxLength)
{
    return m_reply ? m_reply->readLine(maxLength) : QByteArray();
}

qlonglong NetHelper::bytesAvailable()
{
    return m_reply ? m_reply->bytesAvailable() : 0;
}

int NetHelper::getCode()
{
    return getIntAttribute(QNetworkRequest::HttpStatusCodeAttribute);
}

int NetHelper::getIntAttribute(int key)
{
    if (!m_reply)
        return 0;
    bool ok = false;
    const int value = m_reply->attribute(QNetworkRequest::Attribute(key)).toInt(&ok);
    return ok ? value : 0;
}

QString NetHelper::getAttribute(int key)
{
    return m_reply ? m_reply->attribute(QNetworkRequest::Attribute(key)).toString() : QString();
}

QVariant NetHelper::getHeader(const QByteArray& key)
{
    return QVariant(m_reply ? m_reply->rawHeader(key) : QByteArray());
}

QByteArrayList NetHelper::getHeader()
{
    return m_reply ? m_reply->rawHeaderList() : QByteArrayList();
}

QNetworkReply* NetHelper::getReply()
{
    return m_reply;
}

void NetHelper::onReadyRead()
{
    if (m_limits.maxBytes > 0 && m_reply && m_reply->bytesAvailable() > m_limits.maxBytes) {
        fail(QNetworkReply::UnknownContentError,
             QStringLiteral("body larger than %1 bytes").arg(m_limits.maxBytes));
        return;
    }
    emit readyRead();
}

void NetHelper::onMetaDataChanged()
{
    if (!m_reply || !m_limits.any())
        return;
    bool known = false;
    const qint64 declared =
        m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (m_limits.maxBytes > 0 && known && declared > m_limits.maxBytes) {
        fail(QNetworkReply::UnknownContentError,
             QStringLiteral("body of %1 bytes declared, at most %2 taken")
                 .arg(declared)
                 .arg(m_limits.maxBytes));
        return;
    }
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        fail(QNetworkReply::UnknownContentError,
             QStringLiteral("body encoding %1 was not asked for")
                 .arg(QString::fromLatin1(encoding)));
}

void NetHelper::onChannelReadyRead(int channel)
{
    emit channelReadyRead(channel);
}

void NetHelper::onBytesWritten(qlonglong bytes)
{
    emit bytesWritten(bytes);
}

void NetHelper::onChannelBytesWritten(int channel, qlonglong bytes)
{
    emit channelBytesWritten(channel, bytes);
}

void NetHelper::onAboutToClose()
{
    emit aboutToClose();
}

void NetHelper::onReadChannelFinished()
{
    emit readChannelFinished();
}

void NetHelper::onErrorOccurred()
{
    emit errorOccurred();
}

void NetHelper::onRedirected(const QUrl& url)
{
    emit redirected(url);
}

void NetHelper::onUploadProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    emit uploadProgress(bytesSent, bytesTotal);
}

void NetHelper::onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    if (m_limits.maxBytes > 0 && bytesReceived > m_limits.maxBytes) {
        fail(QNetworkReply::UnknownContentError,
             QStringLiteral("body larger than %1 bytes").arg(m_limits.maxBytes));
        return;
    }
    emit downloadProgress(bytesReceived, bytesTotal);
}

void NetHelper::onFinish()
{
    if (m_deadline)
        m_deadline->stop();
    // Redirects are not followed: for the program's own requests the answer
    // is not the document asked for.
    if (m_failure == 0 && m_limits.any() && m_reply && m_reply->error() == QNetworkReply::NoError) {
        const int status = getCode();
        if (status >= 300 && status < 400) {
            m_failure = QNetworkReply::ProtocolUnknownError;
            m_failureText = QStringLiteral("redirected (%1), not followed").arg(status);
        } else if (m_method == Get && m_reply->bytesAvailable() == 0) {
            // WORKAROUND: Qt's HTTP reader takes a chunk-size line it cannot
            // read for the end of the body; what the program fetches is never
            // empty.
            m_failure = QNetworkReply::ProtocolFailure;
            m_failureText = QStringLiteral("empty or broken body");
        }
    }
    emit finished(error());
    if (m_deleteOnFinish)
        deleteLater();
}

NetHelper* NetHelper::get(const QString& url, const Callback& callback, bool untilSuccess,
                          int attempts, int retryDelay, bool start, bool useHostAddress)
{
    auto state = std::make_shared<GetState>();
    state->url = url;
    state->callback = callback;
    state->untilSuccess = untilSuccess;
    state->attempts = attempts;
    state->retryDelay = retryDelay == 0 ? defaultRetryDelay : retryDelay;
    state->useHostAddress = useHostAddress;
    const bool single = !untilSuccess && attempts <= 1;

    auto* helper = new NetHelper(nullptr, single);
    helper->setLimits(documentLimits);
    const bool absolute = url.startsWith(httpPrefix);
    if (absolute) {
        helper->setUrl(url);
    } else {
        const QString full = underBase(url, useHostAddress);
        if (!full.isEmpty()) {
            helper->setUrl(full);
        } else if (single) {
            QByteArray none;
            if (callback)
                callback(helper, 1, none);
            helper->deleteLater();
            return helper;
        }
        // With retries the request goes ahead without a url and fails; each
        // retry looks at the base again.
    }

    connect(
        helper, &NetHelper::finished, helper,
        [helper, state, absolute](int code) {
            // A canceled request is never retried and reports only when asked to.
            if (code != 0 && helper->canceled()) {
                state->end(helper, code, helper->notifyOnCancel());
                return;
            }
            if (code == 0 || !state->retryDue()) {
                state->end(helper, code, true);
                return;
            }
            ++state->attempt;
            QTimer::singleShot(state->retryDelay, helper, [helper, state, absolute, code] {
                if (helper->canceled()) {
                    state->end(helper, code, helper->notifyOnCancel());
                    return;
                }
                if (!absolute)
                    helper->setUrl(underBase(state->url, state->useHostAddress));
                helper->request();
            });
        },
        Qt::DirectConnection);

    if (start)
        helper->request();
    return helper;
}

NetHelper* NetHelper::getBytes(const QString& url, const BytesCallback& callback, bool untilSuccess,
                               int attempts, int retryDelay, bool start, bool useHostAddress)
{
    Callback wrapped;
    if (callback)
        wrapped = [callback](NetHelper*, int code, QByteArray& data) { callback(code, data); };
    return get(url, wrapped, untilSuccess, attempts, retryDelay, start, useHostAddress);
}

NetHelper* NetHelper::get(const QString& url, const GetOptions& options, const Callback& callback)
{
    return get(url, callback, options.repeatUntilSuccess, options.maxAttempts, options.retryDelayMs,
               options.startNow, options.underHostAddress);
}

NetHelper* NetHelper::getBytes(const QString& url, const GetOptions& options,
                               const BytesCallback& callback)
{
    return getBytes(url, callback, options.repeatUntilSuccess, options.maxAttempts,
                    options.retryDelayMs, options.startNow, options.underHostAddress);
}

void NetHelper::race(const QStringList& bases, const QString& path, const RaceCallback& callback)
{
    auto state = std::make_shared<RaceState>();
    for (int index = 0; index < bases.size(); ++index) {
        auto* helper = new NetHelper(nullptr, true);
        helper->setLimits(documentLimits);
        helper->setUrl(bases.at(index) + QLatin1Char('/') + path);
        connect(
            helper, &NetHelper::finished, helper,
            [helper, state, bases, index, callback](int code) {
                QMutexLocker lock(&state->mutex);
                if (code == 0) {
                    QByteArray body = helper->readAll();
                    if (callback)
                        callback(0, bases.at(index), body);
                } else {
                    ++state->failures;
                }
                if (state->failures == bases.size()) {
                    const QString text = helper->errorString();
                    QByteArray bytes = text.toUtf8();
                    if (callback)
                        callback(code, text, bytes);
                }
            },
            Qt::DirectConnection);
        helper->request();
    }
}

QString NetHelper::apiVersion()
{
    return ::apiVersion();
}
