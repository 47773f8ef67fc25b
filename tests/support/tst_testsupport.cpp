#include "support/loopwatchdog.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>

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
};

BRIMLET_TEST_MAIN(TestEnvironmentSetup)
#include "tst_testsupport.moc"
