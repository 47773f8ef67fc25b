#include "support/fixturehttpserver.h"
#include "support/ownmethods.h"
#include "support/owntime.h"
#include "support/peakmemory.h"
#include "support/testenvironment.h"

#include "core/runtime/hosts.h"
#include "net/nethelper.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

#include <zlib.h>

Q_DECLARE_METATYPE(testsupport::FixtureResponse)

using testsupport::FixtureHttpServer;
using testsupport::FixtureResponse;

namespace {

// What one NetHelper::get callback received.
struct Outcome
{
    int calls = 0;
    int code = -1;
    QByteArray data;
    std::weak_ptr<void> callback; // see watched()
};

// `fn` with a token that `watch` follows: it expires with the last copy of
// the callback, after which nothing can call it or retry on its behalf. Tests
// await that instead of waiting a fixed time for "nothing more happens".
template <class Fn> auto watched(std::weak_ptr<void>& watch, Fn fn)
{
    const auto token = std::make_shared<int>(0);
    watch = token;
    return [token, fn](auto&&... args) { return fn(std::forward<decltype(args)>(args)...); };
}

NetHelper::Callback recorder(Outcome& outcome)
{
    return watched(outcome.callback, [&outcome](NetHelper*, int code, QByteArray& data) {
        ++outcome.calls;
        outcome.code = code;
        outcome.data = data;
    });
}

} // namespace

class TestNetHelper : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_server.clearRoutes();
        m_server.clearRequests();
        m_server.setFallback(FixtureResponse::withStatus(404, "not found"));
        baseUrl = m_server.baseUrl();
        hostAddress.clear();
    }

    void fixtureServerRoutesAndLogs()
    {
        QVERIFY(m_server.isListening());
        const FixtureResponse typed =
            FixtureResponse::ok("{}", "application/json").withHeader("X-Fixture", "1");
        m_server.setRouteSequence("/seq", {FixtureResponse::withStatus(500, "first"), typed});

        QNetworkAccessManager net;
        auto send = [&net](QNetworkReply* reply) {
            QSignalSpy done(reply, &QNetworkReply::finished);
            done.wait(5000);
            reply->deleteLater();
            return reply;
        };
        QNetworkRequest post(QUrl(m_server.url("/seq?x=%20y")));
        post.setRawHeader("X-Asked", "yes");
        post.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
        QNetworkReply* first = send(net.post(post, QByteArray("body bytes")));
        QCOMPARE(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 500);
        QCOMPARE(first->readAll(), QByteArray("first"));
        for (int i = 0; i < 2; ++i) { // the last answer of a sequence repeats
            QNetworkReply* later = send(net.get(QNetworkRequest(QUrl(m_server.url("seq")))));
            QCOMPARE(later->error(), QNetworkReply::NoError);
            QCOMPARE(later->readAll(), QByteArray("{}"));
            QCOMPARE(later->rawHeader("X-Fixture"), QByteArray("1"));
        }
        QNetworkReply* missing = send(net.get(QNetworkRequest(QUrl(m_server.url("/none")))));
        QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);

        QCOMPARE(m_server.requestCount(), 4);
        QCOMPARE(m_server.requestCount("/seq"), 3);
        const auto logged = m_server.requests().first();
        QCOMPARE(logged.method, QByteArray("POST"));
        QCOMPARE(logged.path, QStringLiteral("/seq"));
        QCOMPARE(logged.query, QStringLiteral("x=%20y"));
        QCOMPARE(logged.body, QByteArray("body bytes"));
        QCOMPARE(logged.header("x-asked"), QByteArray("yes"));
    }

    void fixtureServerDelaysAndDrops()
    {
        m_server.setRoute("/late", FixtureResponse::ok("late").delayed(150));
        m_server.setRoute("/drop", FixtureResponse::dropped());
        QNetworkAccessManager net;
        QElapsedTimer clock;
        clock.start();
        QNetworkReply* late = net.get(QNetworkRequest(QUrl(m_server.url("/late"))));
        QSignalSpy lateDone(late, &QNetworkReply::finished);
        QVERIFY(lateDone.wait(5000));
        QVERIFY(clock.elapsed() >= 150);
        QCOMPARE(late->readAll(), QByteArray("late"));
        delete late;

        QNetworkReply* drop = net.get(QNetworkRequest(QUrl(m_server.url("/drop"))));
        QSignalSpy dropDone(drop, &QNetworkReply::finished);
        QVERIFY(dropDone.wait(5000));
        QVERIFY(drop->error() != QNetworkReply::NoError);
        QVERIFY(m_server.requestCount("/drop") >= 1);
        delete drop;
    }

    void joinUrlData_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("joined");
        QTest::newRow("no query") << "http://h/p" << QByteArray("a=1") << "http://h/p?a=1";
        QTest::newRow("with query")
            << "http://h/p?x=2" << QByteArray("a=1") << "http://h/p?x=2&a=1";
        QTest::newRow("ends in ?") << "http://h/p?" << QByteArray("a=1") << "http://h/p?a=1";
        QTest::newRow("ends in &")
            << "http://h/p?x=2&" << QByteArray("a=1") << "http://h/p?x=2&a=1";
        QTest::newRow("empty data") << "http://h/p?x=2" << QByteArray() << "http://h/p?x=2";
        QTest::newRow("utf-8 data")
            << "http://h/p" << QStringLiteral("q=é").toUtf8() << QStringLiteral("http://h/p?q=é");
    }

    void joinUrlData()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, data);
        QFETCH(QString, joined);
        QCOMPARE(::joinUrlData(url, data), joined);
    }

    void requestSendsMethodDataAndHeaders()
    {
        m_server.setRoute("/q", FixtureResponse::ok("ok"));
        NetHelper helper(nullptr, false);
        helper.setUrl(m_server.url("/q?x=2"))
            ->appendData("k1", "v1")
            ->appendData("k2", "v2")
            ->setHeader("X-Raw", "raw");
        QSignalSpy finished(&helper, &NetHelper::finished);
        helper.request();
        QVERIFY(finished.wait(5000));
        helper.request(); // sending again sends the same query
        QVERIFY(finished.wait(5000));
        helper.setMethod(NetHelper::Head)->request();
        QVERIFY(finished.wait(5000));
        helper.setMethod(NetHelper::Post)
            ->setData("{\"a\":1}")
            ->setKnownHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        helper.request();
        QVERIFY(finished.wait(5000));
        helper.setMethod(NetHelper::Put)->request();
        QVERIFY(finished.wait(5000));

        const auto log = m_server.requests("/q");
        QCOMPARE(log.size(), 5);
        const QByteArrayList methods = {"GET", "GET", "HEAD", "POST", "PUT"};
        for (int i = 0; i < log.size(); ++i)
            QCOMPARE(log.at(i).method, methods.at(i));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(log.at(i).query, QStringLiteral("x=2&k1=v1&k2=v2"));
        QCOMPARE(log.at(0).header("X-Raw"), QByteArray("raw"));
        QCOMPARE(log.at(3).query, QStringLiteral("x=2")); // the body is not joined
        QCOMPARE(log.at(3).body, QByteArray("{\"a\":1}"));
        QCOMPARE(log.at(3).header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(log.at(4).body, QByteArray("{\"a\":1}"));
    }

    void unknownMethodSendsNothing()
    {
        NetHelper helper(nullptr, false);
        helper.setUrl(m_server.url("/q"))->setMethod(3);
        int hooks = 0;
        helper.requestHook = [&hooks] { ++hooks; };
        QSignalSpy finished(&helper, &NetHelper::finished);
        helper.request();
        QCOMPARE(hooks, 1);
        QVERIFY(!helper.getReply());
        QVERIFY(!finished.wait(200));
        QCOMPARE(m_server.requestCount(), 0);
    }

    void accessorsWithoutReply()
    {
        NetHelper helper;
        QCOMPARE(helper.objectName(), QStringLiteral("NetHelper"));
        QVERIFY(!helper.isFinished());
        QVERIFY(!helper.isRunning());
        QCOMPARE(helper.error(), 0);
        QVERIFY(helper.errorString().isEmpty());
        QVERIFY(helper.readAll().isEmpty());
        QVERIFY(helper.readLine(10).isEmpty());
        QCOMPARE(helper.bytesAvailable(), 0);
        QCOMPARE(helper.getCode(), 0);
        QCOMPARE(helper.getIntAttribute(QNetworkRequest::HttpStatusCodeAttribute), 0);
        QVERIFY(helper.getAttribute(QNetworkRequest::HttpReasonPhraseAttribute).isEmpty());
        const QVariant header = helper.getHeader("Content-Type");
        QCOMPARE(header.userType(), int(QMetaType::QByteArray));
        QVERIFY(header.toByteArray().isEmpty());
        QVERIFY(helper.getHeader().isEmpty());
        QVERIFY(!helper.getReply());
        QVERIFY(!helper.canceled());
        helper.cancel(); // nothing to abort
        QVERIFY(helper.canceled());
    }

    void replyAccessorsRelaysAndDeleteOnFinish()
    {
        m_server.setRoute("/doc",
                          FixtureResponse::ok("line one\nline two").withHeader("X-Answer", "42"));
        QPointer<NetHelper> helper = new NetHelper; // deletes itself when finished
        helper->setUrl(m_server.url("/doc"));
        QSignalSpy readyRead(helper.data(), &NetHelper::readyRead);
        QSignalSpy progress(helper.data(), &NetHelper::downloadProgress);
        QSignalSpy channelFinished(helper.data(), &NetHelper::readChannelFinished);
        int code = -1;
        int status = 0;
        QByteArray answer;
        QByteArray firstLine;
        QByteArrayList names;
        connect(helper.data(), &NetHelper::finished, this, [&](int finishedCode) {
            code = finishedCode;
            status = helper->getCode();
            answer = helper->getHeader("X-Answer").toByteArray();
            names = helper->getHeader();
            QVERIFY(helper->isFinished());
            QVERIFY(!helper->isRunning());
            firstLine = helper->readLine(100);
        });
        helper->request();
        QTRY_COMPARE_WITH_TIMEOUT(code, 0, 5000);
        QCOMPARE(status, 200);
        QCOMPARE(answer, QByteArray("42"));
        QVERIFY(names.contains("X-Answer"));
        QCOMPARE(firstLine, QByteArray("line one\n"));
        QVERIFY(readyRead.count() >= 1);
        QVERIFY(progress.count() >= 1);
        QCOMPARE(progress.last().at(0).toLongLong(), qlonglong(17));
        QCOMPARE(channelFinished.count(), 1);
        QTRY_VERIFY(helper.isNull());
    }

    void timeOutEndsASlowRequest()
    {
        m_server.setRoute("/slow", FixtureResponse::ok("too late").delayed(3000));
        NetHelper helper(nullptr, false);
        helper.setUrl(m_server.url("/slow"))->setTimeOut(200);
        QSignalSpy finished(&helper, &NetHelper::finished);
        const testsupport::OwnTime clock;
        helper.request();
        QVERIFY(finished.wait(5000));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(finished.first().first().toInt(), int(QNetworkReply::OperationCanceledError));
        QVERIFY(helper.readAll().isEmpty());
    }

    void getRetriesCounted_data()
    {
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("retryDelay");
        QTest::addColumn<int>("expectedDelay");
        QTest::addColumn<int>("requests");
        QTest::newRow("0 attempts") << 0 << 50 << 50 << 1;
        QTest::newRow("1 attempt") << 1 << 50 << 50 << 1;
        QTest::newRow("3 attempts") << 3 << 120 << 120 << 3;
        QTest::newRow("delay 0 means 1800") << 2 << 0 << 1800 << 2;
    }

    void getRetriesCounted()
    {
        QFETCH(int, attempts);
        QFETCH(int, retryDelay);
        QFETCH(int, expectedDelay);
        QFETCH(int, requests);
        m_server.setRoute("/fail", FixtureResponse::withStatus(500, "broken"));
        Outcome outcome;
        QPointer<NetHelper> helper =
            NetHelper::get(m_server.url("/fail"), recorder(outcome), false, attempts, retryDelay);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 10000);
        QCOMPARE(outcome.code, int(QNetworkReply::InternalServerError));
        QVERIFY(!outcome.data.isEmpty()); // the error text
        QCOMPARE(m_server.requestCount("/fail"), requests);
        const auto log = m_server.requests("/fail");
        for (int i = 1; i < log.size(); ++i)
            QVERIFY2(log.at(i).elapsedMs - log.at(i - 1).elapsedMs >= expectedDelay * 9 / 10,
                     "retried too early");
        QTRY_VERIFY(helper.isNull());
        // No late retry, no second callback: nothing is left that could make one.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.callback.expired(), 5000);
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(m_server.requestCount("/fail"), requests);
    }

    void getRetriesUntilSuccess_data()
    {
        QTest::addColumn<bool>("untilSuccess");
        QTest::addColumn<int>("attempts");
        QTest::newRow("until success") << true << 1;
        QTest::newRow("within attempts") << false << 3;
    }

    void getRetriesUntilSuccess()
    {
        QFETCH(bool, untilSuccess);
        QFETCH(int, attempts);
        m_server.setRouteSequence("/flaky", {FixtureResponse::withStatus(503),
                                             FixtureResponse::withStatus(500),
                                             FixtureResponse::ok("at last")});
        Outcome outcome;
        QPointer<NetHelper> helper =
            NetHelper::get(m_server.url("/flaky"), recorder(outcome), untilSuccess, attempts, 30);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 5000);
        QCOMPARE(outcome.code, 0);
        QCOMPARE(outcome.data, QByteArray("at last"));
        QCOMPARE(m_server.requestCount("/flaky"), 3);
        QTRY_VERIFY(helper.isNull());
    }

    // The options form asks what the seven-argument form asks: retries with
    // their delay, the host address, and a start left to the caller.
    void getWithOptions()
    {
        m_server.setRouteSequence("/flaky", {FixtureResponse::withStatus(503),
                                             FixtureResponse::withStatus(500),
                                             FixtureResponse::ok("at last")});
        Outcome retried;
        NetHelper::get(m_server.url("/flaky"), GetOptions().attempts(3).retryDelay(120),
                       recorder(retried));
        QTRY_COMPARE_WITH_TIMEOUT(retried.calls, 1, 10000);
        QCOMPARE(retried.code, 0);
        QCOMPARE(m_server.requestCount("/flaky"), 3);
        const auto log = m_server.requests("/flaky");
        for (int i = 1; i < log.size(); ++i)
            QVERIFY2(log.at(i).elapsedMs - log.at(i - 1).elapsedMs >= 108, "retried too early");

        m_server.setRoute("/v1/doc", FixtureResponse::ok("from base"));
        m_server.setRoute("/host/doc", FixtureResponse::ok("from host"));
        baseUrl = m_server.url("/v1");
        hostAddress = m_server.url("/host");
        QByteArray fromHost;
        QPointer<NetHelper> deferred =
            NetHelper::getBytes("doc", GetOptions().deferred().fromHostAddress(),
                                [&](int, QByteArray& data) { fromHost = data; });
        // A request that went out after it has come back: the deferred one
        // has sent nothing meanwhile.
        QByteArray fromBase;
        NetHelper::getBytes("doc", GetOptions(), [&](int, QByteArray& data) { fromBase = data; });
        QTRY_COMPARE_WITH_TIMEOUT(fromBase, QByteArray("from base"), 5000);
        QCOMPARE(m_server.requestCount("/host/doc"), 0);
        QVERIFY(deferred);
        deferred->request();
        QTRY_COMPARE_WITH_TIMEOUT(fromHost, QByteArray("from host"), 5000);
    }

    void getResolvesRelativePaths()
    {
        m_server.setRoute("/v1/doc", FixtureResponse::ok("from base"));
        m_server.setRoute("/host/doc", FixtureResponse::ok("from host"));
        baseUrl = m_server.url("/v1");
        hostAddress = m_server.url("/host");
        QByteArray fromBase;
        QByteArray fromHost;
        NetHelper::getBytes("doc", [&](int, QByteArray& data) { fromBase = data; });
        NetHelper::getBytes(
            "doc", [&](int, QByteArray& data) { fromHost = data; }, false, 1, 0, true, true);
        QTRY_COMPARE_WITH_TIMEOUT(fromBase, QByteArray("from base"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(fromHost, QByteArray("from host"), 5000);
    }

    void getWithoutBase()
    {
        baseUrl.clear();
        Outcome single;
        QPointer<NetHelper> helper = NetHelper::get("doc", recorder(single));
        QCOMPARE(single.calls, 1); // before get returned
        QCOMPARE(single.code, 1);
        QVERIFY(single.data.isEmpty());
        QTRY_VERIFY(helper.isNull());

        // With retries the first attempt fails for want of a url; the retry
        // looks at the base again.
        m_server.setRoute("/v1/doc", FixtureResponse::ok("found"));
        Outcome retried;
        QPointer<NetHelper> retrying = NetHelper::get("doc", recorder(retried), false, 2, 300);
        QSignalSpy firstAttempt(retrying.data(), &NetHelper::finished);
        QVERIFY(firstAttempt.wait(5000));
        QCOMPARE(retried.calls, 0);
        baseUrl = m_server.url("/v1");
        QTRY_COMPARE_WITH_TIMEOUT(retried.calls, 1, 5000);
        QCOMPARE(retried.code, 0);
        QCOMPARE(retried.data, QByteArray("found"));
        QCOMPARE(m_server.requestCount("/v1/doc"), 1);
    }

    void getCanceled_data()
    {
        QTest::addColumn<bool>("notify");
        QTest::addColumn<bool>("duringRetryWait");
        QTest::newRow("running, silent") << false << false;
        QTest::newRow("running, notify") << true << false;
        QTest::newRow("waiting, silent") << false << true;
        QTest::newRow("waiting, notify") << true << true;
    }

    void getCanceled()
    {
        QFETCH(bool, notify);
        QFETCH(bool, duringRetryWait);
        m_server.setRoute("/slow", FixtureResponse::ok("too late").delayed(3000));
        m_server.setRoute("/fail", FixtureResponse::withStatus(500));
        Outcome outcome;
        const QString path = duringRetryWait ? QStringLiteral("/fail") : QStringLiteral("/slow");
        QPointer<NetHelper> helper =
            NetHelper::get(m_server.url(path), recorder(outcome), false, 3, 200);
        QVERIFY(m_server.waitForRequests(1));
        if (duringRetryWait)
            QTRY_VERIFY(helper && helper->isFinished());
        helper->cancel(notify);
        QTRY_VERIFY_WITH_TIMEOUT(helper.isNull(), 5000);
        if (notify) {
            QCOMPARE(outcome.calls, 1);
            QCOMPARE(outcome.code, duringRetryWait ? int(QNetworkReply::InternalServerError)
                                                   : int(QNetworkReply::OperationCanceledError));
            QVERIFY(!outcome.data.isEmpty());
        } else {
            QCOMPARE(outcome.calls, 0);
        }
        // No retry after a cancel: nothing is left that could send one.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.callback.expired(), 5000);
        QCOMPARE(m_server.requestCount(path), 1);
    }

    // The program's downloads take only a 2xx answer as a document; a
    // redirect stays unfollowed and fails like an error page.
    void getFailsOutside2xx_data()
    {
        QTest::addColumn<FixtureResponse>("response");
        QTest::addColumn<bool>("fails");
        QTest::newRow("200") << FixtureResponse::ok("doc") << false;
        QTest::newRow("302")
            << FixtureResponse::withStatus(302, "moved").withHeader("Location", "/x") << true;
        QTest::newRow("304") << FixtureResponse::withStatus(304) << true;
        QTest::newRow("404") << FixtureResponse::withStatus(404, "missing") << true;
        QTest::newRow("503") << FixtureResponse::withStatus(503, "busy") << true;
    }
    void getFailsOutside2xx()
    {
        QFETCH(FixtureResponse, response);
        QFETCH(bool, fails);
        m_server.setRoute("/doc", response);
        Outcome outcome;
        NetHelper::get(m_server.url("/doc"), recorder(outcome), false, 2, 50);
        QTRY_COMPARE(outcome.calls, 1);
        QCOMPARE(outcome.code != 0, fails);
        QCOMPARE(m_server.requestCount("/doc"), fails ? 2 : 1);
        if (fails)
            QVERIFY(outcome.data != response.body);
        QCOMPARE(m_server.requestCount("/x"), 0);

        // A race takes no redirect as an answer either.
        int raceCalls = 0;
        int raceCode = -1;
        NetHelper::race({m_server.baseUrl()}, QStringLiteral("doc"),
                        [&](int code, const QString&, QByteArray&) {
                            ++raceCalls;
                            raceCode = code;
                        });
        QTRY_COMPARE(raceCalls, 1);
        QCOMPARE(raceCode != 0, fails);
    }

    // A script's own request sees the reply as it is.
    void scriptRequestSeesRedirects()
    {
        m_server.setRoute("/moved",
                          FixtureResponse::withStatus(302, "moved").withHeader("Location", "/x"));
        auto* helper = new NetHelper(nullptr, false);
        QSignalSpy finished(helper, &NetHelper::finished);
        helper->setUrl(m_server.url("/moved"));
        helper->request();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 0);
        QCOMPARE(helper->getCode(), 302);
        delete helper;
    }

    void getBytesPassesCodeAndBody()
    {
        m_server.setRoute("/bytes", FixtureResponse::ok(QByteArray("\x00\x01\xff", 3)));
        int code = -1;
        QByteArray body;
        NetHelper::getBytes(m_server.url("/bytes"), [&](int c, QByteArray& data) {
            code = c;
            body = data;
        });
        QTRY_COMPARE_WITH_TIMEOUT(code, 0, 5000);
        QCOMPARE(body, QByteArray("\x00\x01\xff", 3));
    }

    void race_data()
    {
        QTest::addColumn<QStringList>("routes"); // per base: "ok" or "fail"
        QTest::addColumn<int>("successes");
        QTest::addColumn<int>("failureCalls");
        QTest::newRow("two answer") << QStringList{"ok", "fail", "ok"} << 2 << 0;
        QTest::newRow("all fail") << QStringList{"fail", "fail"} << 0 << 1;
        QTest::newRow("no bases") << QStringList{} << 0 << 0;
    }

    void race()
    {
        QFETCH(QStringList, routes);
        QFETCH(int, successes);
        QFETCH(int, failureCalls);
        QStringList bases;
        for (int i = 0; i < routes.size(); ++i) {
            const QString base = QStringLiteral("/b%1").arg(i);
            bases << m_server.url(base);
            m_server.setRoute(base + "/v1/init.edb", routes.at(i) == "ok"
                                                         ? FixtureResponse::ok(base.toUtf8())
                                                         : FixtureResponse::withStatus(500));
        }
        QStringList winners;
        int failures = 0;
        int failureCode = 0;
        std::weak_ptr<void> callback;
        NetHelper::race(bases, "v1/init.edb",
                        watched(callback, [&](int code, const QString& base, QByteArray& data) {
                            if (code == 0) {
                                QVERIFY(base.endsWith(QString::fromUtf8(data)));
                                winners << base;
                            } else {
                                ++failures;
                                failureCode = code;
                            }
                        }));
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(), routes.size(), 5000);
        // Every request answered and every copy of the callback gone: no
        // call can come later.
        QTRY_VERIFY_WITH_TIMEOUT(callback.expired(), 5000);
        QCOMPARE(winners.size(), successes);
        QCOMPARE(failures, failureCalls);
        if (failureCalls)
            QCOMPARE(failureCode, int(QNetworkReply::InternalServerError));
        for (const QString& base : winners)
            QVERIFY(routes.at(bases.indexOf(base)) == "ok");
    }

    void scriptInterface()
    {
        const QMetaObject& meta = NetHelper::staticMetaObject;
        QCOMPARE(testsupport::ownSignatures(meta, QMetaMethod::Signal),
                 QStringList({"readyRead()", "finished(int)", "channelReadyRead(int)",
                              "bytesWritten(qlonglong)", "channelBytesWritten(int,qlonglong)",
                              "aboutToClose()", "readChannelFinished()", "redirected(QUrl)",
                              "uploadProgress(qlonglong,qlonglong)",
                              "downloadProgress(qlonglong,qlonglong)", "errorOccurred()"}));
        QCOMPARE(testsupport::ownSignatures(meta, QMetaMethod::Slot),
                 QStringList({"setMethod(int)",
                              "setUrl(QString)",
                              "setData(QByteArray)",
                              "appendData(QByteArray,QByteArray)",
                              "setHeader(QByteArray,QByteArray)",
                              "setTimeOut(int)",
                              "request()",
                              "cancel(bool)",
                              "cancel()",
                              "canceled()",
                              "deleteLater()",
                              "getData()",
                              "isFinished()",
                              "isRunning()",
                              "error()",
                              "errorString()",
                              "readAll()",
                              "readLine(qlonglong)",
                              "bytesAvailable()",
                              "getCode()",
                              "getIntAttribute(int)",
                              "getAttribute(int)",
                              "getHeader(QByteArray)",
                              "getHeader()",
                              "getReply()",
                              "onReadyRead()",
                              "onChannelReadyRead(int)",
                              "onBytesWritten(qlonglong)",
                              "onChannelBytesWritten(int,qlonglong)",
                              "onAboutToClose()",
                              "onReadChannelFinished()",
                              "onErrorOccurred()",
                              "onRedirected(QUrl)",
                              "onUploadProgress(qlonglong,qlonglong)",
                              "onDownloadProgress(qlonglong,qlonglong)",
                              "onFinish()"}));
        QCOMPARE(testsupport::constructors(meta),
                 QStringList({"NetHelper(QObject*,bool)", "NetHelper(QObject*)", "NetHelper()"}));

        // A helper made through the meta-object chains its setters.
        QScopedPointer<QObject> made(meta.newInstance());
        QVERIFY(made);
        NetHelper* chained = nullptr;
        QVERIFY(QMetaObject::invokeMethod(made.data(), "setTimeOut",
                                          Q_RETURN_ARG(NetHelper*, chained), Q_ARG(int, 1000)));
        QCOMPARE(chained, made.data());
    }

    // A hostile server: each answer ends as a failure within the deadline of
    // the program's requests, and the body stays under its cap.
    void hostileAnswersFail_data()
    {
        QTest::addColumn<FixtureResponse>("answer");
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
        QTest::newRow("endless body") << FixtureResponse::rawHeld(ok + "Connection: close\r\n\r\n")
                                             .followedForeverBy(QByteArray(64 * 1024, 'x'));
        QTest::newRow("gzip bomb")
            << FixtureResponse::ok(gzipBomb()).withHeader("Content-Encoding", "gzip");
        QTest::newRow("silent") << FixtureResponse::silent();
        QTest::newRow("held-open content length")
            << FixtureResponse::rawHeld(ok + "Content-Length: 1099511627776\r\n\r\nsome");
        QTest::newRow("content length beyond the cap, held open")
            << FixtureResponse::rawHeld(ok + "Content-Length: 2000000\r\n\r\nsome");
        QTest::newRow("drip") << FixtureResponse::ok(QByteArray(1000, 'd')).dripping(100);
        QTest::newRow("slow headers")
            << FixtureResponse::rawHeld(ok + "X-Slow: " + QByteArray(1000, 's')).dripping(100);
        QTest::newRow("bad chunk size")
            << FixtureResponse::rawHeld(chunked + "zz\r\nhello\r\n0\r\n\r\n");
        QTest::newRow("bad chunk size, closed")
            << FixtureResponse::rawClosed(chunked + "zz\r\nhello\r\n0\r\n\r\n");
        QTest::newRow("huge chunk size") << FixtureResponse::rawHeld(chunked + "ffffffffff\r\n")
                                                .followedForeverBy(QByteArray(64 * 1024, 'c'));
        QTest::newRow("redirect") << FixtureResponse::withStatus(302, "moved")
                                         .withHeader("Location", "http://127.0.0.1:9/elsewhere");
    }

    void hostileAnswersFail()
    {
        QFETCH(FixtureResponse, answer);
        const RequestLimits saved = documentLimits;
        documentLimits = RequestLimits{700, 2000, 1 << 20};
        m_server.setRoute("/hostile", answer);

        Outcome outcome;
        const testsupport::HeapPeak heap;
        const testsupport::OwnTime clock;
        NetHelper::get(m_server.url("/hostile"), recorder(outcome));
        QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 10000);
        const qint64 elapsed = clock.elapsed();
        documentLimits = saved;

        QVERIFY2(outcome.code != 0, outcome.data.constData());
        QVERIFY2(elapsed < 4000, qPrintable(QString::number(elapsed)));
        QVERIFY(!outcome.data.isEmpty()); // the error text
        const qint64 grown = heap.grownKiB();
        QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("heap grew by %1 KiB").arg(grown)));
        QTRY_VERIFY_WITH_TIMEOUT(outcome.callback.expired(), 5000);
    }

    // Within the limits an ordinary answer still arrives whole.
    void limitsKeepOrdinaryAnswers()
    {
        const RequestLimits saved = documentLimits;
        // A body of exactly the cap; times a loaded machine keeps.
        documentLimits = RequestLimits{20000, 60000, 1 << 20};
        const QByteArray body(1 << 20, 'b');
        m_server.setRoute("/big", FixtureResponse::ok(body));
        Outcome outcome;
        NetHelper::get(m_server.url("/big"), recorder(outcome));
        QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 60000);
        documentLimits = saved;
        QCOMPARE(outcome.code, 0);
        QCOMPARE(outcome.data, body);
        QCOMPARE(m_server.requests("/big").first().header("Accept-Encoding"),
                 QByteArray("identity"));
    }

private:
    // A gzip body of 256 MiB of zeros: small on the wire.
    static QByteArray gzipBomb()
    {
        static const QByteArray bomb = [] {
            z_stream stream{};
            deflateInit2(&stream, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
            const QByteArray zeros(1 << 20, '\0');
            QByteArray out;
            char buffer[1 << 16];
            for (int block = 0; block < 256; ++block) {
                stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
                stream.avail_in = uInt(zeros.size());
                const int flush = block == 255 ? Z_FINISH : Z_NO_FLUSH;
                do {
                    stream.next_out = reinterpret_cast<Bytef*>(buffer);
                    stream.avail_out = sizeof buffer;
                    deflate(&stream, flush);
                    out.append(buffer, int(sizeof buffer - stream.avail_out));
                } while (stream.avail_out == 0);
            }
            deflateEnd(&stream);
            return out;
        }();
        return bomb;
    }

    FixtureHttpServer m_server;
};

BRIMLET_TEST_GUILESS_MAIN(TestNetHelper)
#include "tst_nethelper.moc"
