#include "support/fixturecatalogue.h"
#include "support/fixturehttpserver.h"
#include "support/showndialogs.h"
#include "support/testenvironment.h"

#include "catalog/servicereport.h"
#include "core/data/codec.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/runtime/seams.h"
#include "net/nethelper.h"
#include "widget/text/baselabel.h"
#include "widget/text/textbrowser.h"
#include "widget/windows/appdialog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

using testsupport::FixtureCatalogue;
using testsupport::FixtureHttpServer;
using testsupport::FixtureResponse;

Q_DECLARE_METATYPE(FixtureResponse)

namespace {

QJsonObject bodyOf(const testsupport::FixtureRequest& request)
{
    QByteArray payload = request.body;
    if (!decodeEdb(payload))
        return QJsonObject();
    return QJsonDocument::fromJson(payload).object();
}

FixtureResponse reply(const QJsonObject& extras)
{
    return FixtureResponse::ok(FixtureCatalogue::packed(
        QJsonDocument(QJsonObject{{"_ext", extras}}).toJson(QJsonDocument::Compact)));
}

struct Outcome
{
    int calls = 0;
    int code = -1;
    bool object = false;
};

ReportCallback recorder(Outcome& outcome)
{
    return [&outcome](int code, JSON& document) {
        ++outcome.calls;
        outcome.code = code;
        outcome.object = document.isObject();
    };
}

} // namespace

class TestServiceReport : public QObject
{
    Q_OBJECT

private:
    FixtureHttpServer m_server;

private slots:
    void init()
    {
        m_server.clearRoutes();
        m_server.clearRequests();
        hostAddress = m_server.url(QStringLiteral("/svc"));
        resetReportToken();
        gid.clear();
        ext.clear();
    }

    void clientThenToken()
    {
        m_server.setRoute(QStringLiteral("/svc/msg/1"),
                          reply(QJsonObject{{"token", "T-1"}, {"gid", "G-7"}}));
        JSON fields;
        fields.put("args", QStringLiteral("brimlet --mode=startup"));
        Outcome outcome;
        sendReport(1, fields, recorder(outcome), false, 10, 3000);
        QTRY_COMPARE(outcome.calls, 1);
        QCOMPARE(outcome.code, 0);
        QVERIFY(outcome.object);

        const testsupport::FixtureRequest first = m_server.requests().first();
        QCOMPARE(first.method, QByteArray("POST"));
        QCOMPARE(first.header("Content-Type"), QByteArray("application/octet-stream"));
        const QJsonObject body = bodyOf(first);
        QCOMPARE(body.value("args").toString(), QStringLiteral("brimlet --mode=startup"));
        QVERIFY(!body.contains("token"));
        const QJsonObject client = body.value("client").toObject();
        QCOMPARE(client.value("code").toInt(), 6);
        QCOMPARE(client.value("name").toString(), appVersion);
        QCOMPARE(client.value("sysVer").toString(), QSysInfo::productVersion());
        QCOMPARE(client.value("arch").toString(), QSysInfo::currentCpuArchitecture());
        QCOMPARE(client.value("32v").toInt(), QSysInfo::WordSize == 32 ? 1 : 0);
        QVERIFY(client.contains("sysType"));
        QVERIFY(!client.contains("gid")); // empty then

        // The token stands in for the machine from now on; gid was saved.
        QCOMPARE(reportToken(), QStringLiteral("T-1"));
        QCOMPARE(gid, QStringLiteral("G-7"));
        QCOMPARE(globalConfig.getString(QStringLiteral("gid")), QStringLiteral("G-7"));
        m_server.setRoute(QStringLiteral("/svc/msg/2"), FixtureResponse::ok(QByteArray()));
        JSON start;
        start.put("id", 2001);
        sendToolStartReport(2, start);
        QVERIFY(m_server.waitForRequests(2));
        const QJsonObject second = bodyOf(m_server.requests().at(1));
        QCOMPARE(second.value("token").toString(), QStringLiteral("T-1"));
        QVERIFY(!second.contains("client"));
        QCOMPARE(second.value("id").toInt(), 2001);
    }

    void replyMovesTheHostOnlyToAWebAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("moves");
        QTest::newRow("http") << "http://127.0.0.1:1/moved" << true;
        QTest::newRow("https") << "https://reports.example/v2" << true;
        QTest::newRow("file") << "file:///etc" << false;
        QTest::newRow("no scheme") << "reports.example" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }
    void replyMovesTheHostOnlyToAWebAddress()
    {
        QFETCH(QString, host);
        QFETCH(bool, moves);
        const QString before = hostAddress;
        m_server.setRoute(QStringLiteral("/svc/msg/1"), reply(QJsonObject{{"host", host}}));
        Outcome outcome;
        sendReport(1, JSON(), recorder(outcome), false, 1, 0);
        QTRY_COMPARE(outcome.calls, 1);
        QCOMPARE(hostAddress, moves ? host : before);
        QVERIFY(reportToken().isEmpty());
    }

    void messageIsPlainText()
    {
        m_server.setRoute(QStringLiteral("/svc/msg/1"),
                          reply(QJsonObject{{"msg", "<b>bold</b> & <a href='x'>link</a>"}}));
        Outcome outcome;
        sendReport(1, JSON(), recorder(outcome), false, 1, 0);
        QTRY_COMPARE(outcome.calls, 1);
        QTRY_VERIFY(testsupport::shownDialog());
        AppDialog* dialog = testsupport::shownDialog();
        QCOMPARE(dialog->messageView->toPlainText(),
                 QStringLiteral("<b>bold</b> & <a href='x'>link</a>"));
        dialog->finish();
        QTRY_VERIFY(!testsupport::shownDialog());
    }

    void failuresAndDamagedReplies_data()
    {
        QTest::addColumn<FixtureResponse>("response");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("object");
        QTest::newRow("server error") << FixtureResponse::withStatus(500, "x") << 1 << false;
        QTest::newRow("redirect") << FixtureResponse::withStatus(302).withHeader("Location", "/y")
                                  << 1 << false;
        QTest::newRow("not a container")
            << FixtureResponse::ok("{\"_ext\":{\"token\":\"x\"}}") << 0 << false;
        QTest::newRow("container of garbage")
            << FixtureResponse::ok(FixtureCatalogue::packed("garbage")) << 0 << false;
        QTest::newRow("_ext no object")
            << FixtureResponse::ok(FixtureCatalogue::packed("{\"_ext\":[1]}")) << 0 << true;
    }
    void failuresAndDamagedReplies()
    {
        QFETCH(FixtureResponse, response);
        QFETCH(int, code);
        QFETCH(bool, object);
        m_server.setRoute(QStringLiteral("/svc/msg/1"), response);
        const QString before = hostAddress;
        Outcome outcome;
        sendReport(1, JSON(), recorder(outcome), false, 1, 0);
        QTRY_COMPARE(outcome.calls, 1);
        QCOMPARE(outcome.code != 0, code != 0);
        QCOMPARE(outcome.object, object);
        QVERIFY(reportToken().isEmpty());
        QCOMPARE(hostAddress, before);
    }

    void noHostAddressFailsAtOnce()
    {
        hostAddress.clear();
        Outcome outcome;
        sendReport(1, JSON(), recorder(outcome), false, 1, 0);
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(outcome.code, 1);
        QTest::qWait(50);
        QCOMPARE(m_server.requestCount(), 0);
    }
};

BRIMLET_TEST_MAIN(TestServiceReport)
#include "tst_servicereport.moc"
