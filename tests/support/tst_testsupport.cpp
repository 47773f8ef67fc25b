#include "support/fixturehttpserver.h"
#include "support/loopwatchdog.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>

#include <memory>

class TestEnvironmentSetup : public QObject
{
    Q_OBJECT
private slots:
    void homeIsTemporary()
    {
        const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        // A fresh folder of its own, never the real home of the user running the tests.
        QVERIFY2(home.startsWith(QDir::tempPath() + QLatin1Char('/')), qPrintable(home));
        QVERIFY(
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).startsWith(home));
    }
    void dpiIsFixed() { QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0); }

    // A loop that nothing ends fails its test in time, and loops after it
    // still run.
    void watchdogEndsAHungLoop()
    {
        QElapsedTimer clock;
        clock.start();
        {
            QEXPECT_FAIL("", "the watchdog fails the test on purpose", Continue);
            const testsupport::LoopWatchdog watchdog(200);
            QEventLoop hung;
            hung.exec();
        }
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QTimer later;
        later.setSingleShot(true);
        QSignalSpy fired(&later, &QTimer::timeout);
        later.start(10);
        QVERIFY(fired.wait(5000));
    }

    // A held path is answered when released, with its route's answer; a
    // request of another path, sent after it, is answered meanwhile.
    void heldRequestWaitsForItsRelease()
    {
        using testsupport::FixtureResponse;
        testsupport::FixtureHttpServer server;
        server.setRoute("/held", FixtureResponse::ok("late"));
        server.setRoute("/free", FixtureResponse::ok("now"));
        server.hold("held");
        QNetworkAccessManager manager;
        const std::unique_ptr<QNetworkReply> held(
            manager.get(QNetworkRequest(QUrl(server.url("/held")))));
        QVERIFY(QTest::qWaitFor([&server] { return server.heldCount("/held") == 1; }, 10000));
        const std::unique_ptr<QNetworkReply> other(
            manager.get(QNetworkRequest(QUrl(server.url("/free")))));
        QVERIFY(QTest::qWaitFor([&other] { return other->isFinished(); }, 10000));
        QCOMPARE(other->readAll(), QByteArray("now"));
        QVERIFY(!held->isFinished());

        server.setRoute("/held", FixtureResponse::ok("as routed now"));
        server.release("/held");
        QVERIFY(QTest::qWaitFor([&held] { return held->isFinished(); }, 10000));
        QCOMPARE(held->readAll(), QByteArray("as routed now"));
        QCOMPARE(server.heldCount("/held"), 0);
        QCOMPARE(server.requestCount("/held"), 1);
    }
};

BRIMLET_TEST_MAIN(TestEnvironmentSetup)
#include "tst_testsupport.moc"
