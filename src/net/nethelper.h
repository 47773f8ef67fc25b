#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>

class QNetworkAccessManager;
class QTimer;
class QNetworkReply;

// The second base of relative request paths, next to baseUrl (core/runtime/hosts.h):
// NetHelper::get uses it instead when asked to. Empty at start; the catalogue
// and the device report set it.
extern QString hostAddress;

// The limits of a request the program makes for itself: it fails when no byte
// came for `transferTimeoutMs`, when it is not over after `deadlineMs` (a
// drip of bytes keeps restarting the transfer time-out) and when its body
// would pass `maxBytes`. Such requests also fail on a redirect (none is
// followed), on a body encoding they did not ask for and on an empty body.
// 0 leaves a limit out.
struct RequestLimits
{
    int transferTimeoutMs = 0;
    int deadlineMs = 0;
    qint64 maxBytes = 0;

    bool any() const { return transferTimeoutMs > 0 || deadlineMs > 0 || maxBytes > 0; }
};

// The largest body of a document or an icon, and of a tool package. What a
// downloaded container holds once decoded is held to the same size.
constexpr qint64 maxDocumentBytes = qint64(8) << 20;
constexpr qint64 maxPackageBytes = qint64(64) << 20;

// Documents and icons (get, getBytes and race use these unless told
// otherwise), and tool packages.
extern RequestLimits documentLimits;
extern RequestLimits packageLimits;

// How NetHelper::get and getBytes go about one document, by name: the
// trailing arguments of their seven-argument forms, with the same defaults.
// Written as a chain: GetOptions().attempts(3).retryDelay(1800).
struct GetOptions
{
    bool repeatUntilSuccess = false;
    int maxAttempts = 1;
    int retryDelayMs = 0; // 0: 1800 ms
    bool startNow = true;
    bool underHostAddress = false;

    // Failed requests are repeated until one succeeds.
    GetOptions& untilSuccess(bool on = true)
    {
        repeatUntilSuccess = on;
        return *this;
    }
    // At most this many requests (without untilSuccess).
    GetOptions& attempts(int n)
    {
        maxAttempts = n;
        return *this;
    }
    GetOptions& retryDelay(int ms)
    {
        retryDelayMs = ms;
        return *this;
    }
    // The caller configures the helper and calls request() itself.
    GetOptions& deferred()
    {
        startNow = false;
        return *this;
    }
    // A relative url goes under hostAddress instead of baseUrl.
    GetOptions& fromHostAddress(bool on = true)
    {
        underHostAddress = on;
        return *this;
    }
};

// The query joining of GET and HEAD requests: `data` goes after "?" when the
// url has none, directly when the url ends in "?" or "&", else after "&".
// Empty data leaves the url as it is.
QString joinUrlData(const QString& url, const QByteArray& data);

// The program's only HTTP client. One NetHelper carries one request and the
// reply to it; all of them send through one process-wide access manager.
// Scripts drive it through its meta-object interface; the program's own code
// uses get, getBytes and race.
class NetHelper final : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(NetHelper* sender, int code, QByteArray& data)>;
    using BytesCallback = std::function<void(int code, QByteArray& data)>;
    using RaceCallback = std::function<void(int code, const QString& base, QByteArray& data)>;

    enum Method
    {
        Get = 0,
        Post = 1,
        Put = 2,
        Head = 4,
    };

    Q_INVOKABLE NetHelper(QObject* parent, bool deleteOnFinish);
    Q_INVOKABLE explicit NetHelper(QObject* parent);
    Q_INVOKABLE NetHelper();
    ~NetHelper() override;

    // Runs at the start of every request(), before anything else.
    std::function<void()> requestHook;

    // A known header of the request; not for scripts.
    NetHelper* setKnownHeader(QNetworkRequest::KnownHeaders header, const QVariant& value);
    // Limits of the requests sent from now on; not for scripts.
    NetHelper* setLimits(const RequestLimits& limits);

    // One document from `url`: a url starting with "http" is used as it is,
    // any other goes under hostAddress (useHostAddress) or baseUrl. Failed
    // requests are repeated after retryDelay ms (1800 for 0) until attempts
    // requests were made, or until one succeeds with untilSuccess; then the
    // callback runs once with 0 and the body, or the error and its text.
    // With start false the caller configures the helper and calls request().
    static NetHelper* get(const QString& url, const Callback& callback, bool untilSuccess = false,
                          int attempts = 1, int retryDelay = 0, bool start = true,
                          bool useHostAddress = false);
    static NetHelper* getBytes(const QString& url, const BytesCallback& callback,
                               bool untilSuccess = false, int attempts = 1, int retryDelay = 0,
                               bool start = true, bool useHostAddress = false);
    // `path` from every base at once; every success calls back with its base,
    // and when all failed the last failure calls back once more.
    // The same, the trailing arguments named; the program's own calls use these.
    static NetHelper* get(const QString& url, const GetOptions& options, const Callback& callback);
    static NetHelper* getBytes(const QString& url, const GetOptions& options,
                               const BytesCallback& callback);
    static void race(const QStringList& bases, const QString& path, const RaceCallback& callback);
    static QString apiVersion();

    // The manager every NetHelper sends through (made on first use).
    static QNetworkAccessManager* manager();

signals:
    void readyRead();
    void finished(int code);
    void channelReadyRead(int channel);
    void bytesWritten(qlonglong bytes);
    void channelBytesWritten(int channel, qlonglong bytes);
    void aboutToClose();
    void readChannelFinished();
    void redirected(const QUrl& url);
    void uploadProgress(qlonglong bytesSent, qlonglong bytesTotal);
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void errorOccurred();

public slots:
    NetHelper* setMethod(int on);
    NetHelper* setUrl(const QString& url);
    NetHelper* setData(const QByteArray& data);
    NetHelper* appendData(const QByteArray& key, const QByteArray& value);
    NetHelper* setHeader(const QByteArray& key, const QByteArray& value);
    NetHelper* setTimeOut(int timeoutMs);

    void request();
    void cancel(bool notify);
    void cancel();
    bool canceled();
    void deleteLater();
    void getData();

    bool isFinished();
    bool isRunning();
    int error();
    QString errorString();
    QByteArray readAll();
    QByteArray readLine(qlonglong maxLength);
    qlonglong bytesAvailable();
    int getCode();
    int getIntAttribute(int key);
    QString getAttribute(int key);
    QVariant getHeader(const QByteArray& key);
    QByteArrayList getHeader();
    QNetworkReply* getReply();

    void onReadyRead();
    void onChannelReadyRead(int channel);
    void onBytesWritten(qlonglong bytes);
    void onChannelBytesWritten(int channel, qlonglong bytes);
    void onAboutToClose();
    void onReadChannelFinished();
    void onErrorOccurred();
    void onRedirected(const QUrl& url);
    void onUploadProgress(qlonglong bytesSent, qlonglong bytesTotal);
    void onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void onFinish();

public:
    bool notifyOnCancel() const { return m_notify; }
    bool deleteOnFinish() const { return m_deleteOnFinish; }

private:
    // Ends the running request as failed with this code and text (the first
    // failure stays).
    void fail(int code, const QString& text);
    // A declared body beyond the cap or an encoding not asked for fails at once.
    void onMetaDataChanged();

    int m_method = Get;
    RequestLimits m_limits;
    QTimer* m_deadline = nullptr;
    int m_failure = 0;
    QString m_failureText;
    QByteArray m_data;
    QUrl m_url; // as set, before the data of a GET or HEAD is joined to it
    QNetworkRequest* m_request;
    QPointer<QNetworkReply> m_reply;
    bool m_deleteOnFinish;
    bool m_canceled = false;
    bool m_notify = false;
};
