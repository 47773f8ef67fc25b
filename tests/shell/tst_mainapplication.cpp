#include "core/data/apptime.h"
#include "core/data/globals.h"
#include "core/runtime/seams.h"
#include "core/style/theme.h"
#include "platform/systemtheme.h"
#include "shell/mainapplication.h"
#include "shelltesting.h"
#include "support/ownmethods.h"
#include "support/recordinginstance.h"

#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace {

MainApplication* app()
{
    return qobject_cast<MainApplication*>(QCoreApplication::instance());
}

testsupport::RecordingInstance* instance()
{
    return app()->findChild<testsupport::RecordingInstance*>();
}

} // namespace

class TestMainApplication final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        runFlag = true;
        rebootFlag = false;
    }

    void cleanup()
    {
        runFlag = true;
        rebootFlag = false;
        setUpdateCheckHook(nullptr);
        setMainWindowWidget(nullptr);
    }

    // What scripts and by-name connections see of the application object.
    void scriptInterface()
    {
        QCOMPARE(
            testsupport::ownMethods(MainApplication::staticMetaObject),
            QStringList({"public signal void appInfoReady()",
                         "public signal void appIconReady(const AppInfo*)",
                         "public signal void receivedMessage(uint,QByteArray)",
                         "public slot void markFinished()", "public slot void markUnFinished()",
                         "public slot void markReboot()", "public slot void reboot()",
                         "public slot void setMaxDownloadIconCount(int)",
                         "public slot int maxDownloadIconCount()"}));
        QCOMPARE(mainApp, app());
        QCOMPARE(mainAppObject(), app());
    }

    void singleInstanceIsTheLayers()
    {
        QVERIFY(app()->isPrimary());
        QVERIFY(!app()->isSecondary());
        QCOMPARE(app()->instanceId(), 0u);
        QSignalSpy received(app(), &MainApplication::receivedMessage);
        instance()->deliver(42, "brimlet -secondary=1");
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toUInt(), 42u);
        QCOMPARE(received.at(0).at(1).toByteArray(), QByteArray("brimlet -secondary=1"));
        QVERIFY(app()->sendMessage("x", 100));
        QCOMPARE(instance()->sent.constLast(), QByteArray("x"));
        QCOMPARE(instance()->timeouts.constLast(), 100);
    }

    void flags()
    {
        app()->markFinished();
        QVERIFY(!runFlag);
        app()->markUnFinished();
        QVERIFY(runFlag);
        app()->markReboot();
        QVERIFY(rebootFlag);
    }

    void maxDownloadIconCount_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("limit");
        QTest::newRow("lower is ignored") << 8 << 16;
        QTest::newRow("same") << 16 << 16;
        QTest::newRow("raised") << 32 << 32;
    }

    void maxDownloadIconCount()
    {
        QFETCH(int, asked);
        QFETCH(int, limit);
        ::maxDownloadIconCount = 16;
        app()->setMaxDownloadIconCount(asked);
        QCOMPARE(app()->maxDownloadIconCount(), limit);
        QCOMPARE(::maxDownloadIconCount, limit);
        ::maxDownloadIconCount = 16;
    }

    void notificationsAreReEmitted()
    {
        QSignalSpy icons(app(), &MainApplication::appIconReady);
        QSignalSpy catalogue(app(), &MainApplication::appInfoReady);
        AppInfo info;
        info.id = 2005;
        emit appNotifier()->appIconReady(&info);
        emit appNotifier()->appInfoReady();
        QCOMPARE(icons.count(), 1);
        QCOMPARE(icons.at(0).at(0).value<const AppInfo*>()->id, 2005);
        QCOMPARE(catalogue.count(), 1);
    }

    // Holding Ctrl and pressing the left button leaves both recorded until
    // their releases.
    void heldKeysAndButtons()
    {
        pressedKeys.clear();
        pressedMouseButtons.clear();
        QWidget window;
        window.resize(120, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::keyPress(&window, Qt::Key_Control);
        QTest::mousePress(&window, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
        QVERIFY(pressedKeys.contains(Qt::Key_Control));
        QVERIFY(pressedMouseButtons.contains(Qt::LeftButton));
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
        QVERIFY(!pressedMouseButtons.contains(Qt::LeftButton));
        QVERIFY(pressedKeys.contains(Qt::Key_Control));
        QTest::keyRelease(&window, Qt::Key_Control);
        QVERIFY(pressedKeys.isEmpty());
    }

    void dailyCheckRule_data()
    {
        QTest::addColumn<qint64>("sinceLast");
        QTest::addColumn<bool>("due");
        QTest::newRow("23 hours") << qint64(23) * 3600000 << false;
        QTest::newRow("exactly 24 hours") << qint64(24) * 3600000 << false;
        QTest::newRow("24 hours and 1 ms") << qint64(24) * 3600000 + 1 << true;
        QTest::newRow("a week") << qint64(7) * 24 * 3600000 << true;
    }

    void dailyCheckRule()
    {
        QFETCH(qint64, sinceLast);
        QFETCH(bool, due);
        const qint64 now = 1700000000000;
        QCOMPARE(dailyUpdateCheckDue(now, now - sinceLast), due);
    }

    // Coming back to the program a day after the last version statement
    // starts the check; sooner, it does not.
    void activationStartsTheDailyCheck()
    {
        int checks = 0;
        setUpdateCheckHook([&checks] {
            ++checks;
            return true;
        });
        QWidget main;
        setMainWindowWidget(&main);
        main.show();
        main.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::applicationState() == Qt::ApplicationActive,
                                 3000);
        // What Qt sends the application object when the user comes back.
        const auto comeBack = [] {
            QApplicationStateChangeEvent event(Qt::ApplicationActive);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
        };
        lastUpdateCheckTime = currentMSecsSinceEpoch() - qint64(23) * 3600000;
        comeBack();
        QCOMPARE(checks, 0);
        lastUpdateCheckTime = currentMSecsSinceEpoch() - qint64(24) * 3600000 - 1000;
        comeBack();
        QCOMPARE(checks, 1);
        // Without a main window there is nothing to check with.
        setMainWindowWidget(nullptr);
        comeBack();
        QCOMPARE(checks, 1);
        lastUpdateCheckTime = currentMSecsSinceEpoch();
    }

    void followsTheSystemThemeOnExpose_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("follow the system") << 0 << true;
        QTest::newRow("light") << 1 << false;
    }

    void followsTheSystemThemeOnExpose()
    {
        QFETCH(int, mode);
        QFETCH(bool, dark);
        loadThemeStyleSheet(false);
        themeMode = mode;
        platform::SystemTheme::instance()->setReader(
            [] { return platform::SystemTheme::Scheme::Dark; });
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(darkTheme, dark);
        platform::SystemTheme::instance()->setReader(
            [] { return platform::SystemTheme::Scheme::Light; });
        loadThemeStyleSheet(false);
        themeMode = 1;
    }

    // A Quit from the system (a session ending) ends the run loop.
    void quitEventEndsTheRunLoop()
    {
        QTimer::singleShot(0, app(), [] {
            QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        });
        QCOMPARE(testsupport::runMainLoopGuarded(), 0);
        QVERIFY(!runFlag);
    }

    // reboot ends the loop and leaves main the restart to do.
    void rebootEndsTheRunLoop()
    {
        QTimer::singleShot(0, app(), &MainApplication::reboot);
        QCOMPARE(testsupport::runMainLoopGuarded(), 0);
        QVERIFY(!runFlag);
        QVERIFY(rebootFlag);
    }

    // An exit that leaves runFlag set runs the loop again, once per exit; a
    // loop that refuses to run ends it instead of spinning.
    void runLoopRestartsOncePerExit()
    {
        int runs = 0;
        QCOMPARE(runMainLoop([&runs] {
                     ++runs;
                     if (runs == 3)
                         runFlag = false;
                     return 0;
                 }),
                 0);
        QCOMPARE(runs, 3);

        runFlag = true;
        runs = 0;
        QTest::ignoreMessage(QtWarningMsg, "the event loop could not run; ending");
        QCOMPARE(runMainLoop([&runs] {
                     ++runs;
                     return -1; // as QApplication::exec inside a running loop
                 }),
                 -1);
        QCOMPARE(runs, 1);

        // The real case: exec() called from inside the running loop.
        runFlag = true;
        int code = 0;
        QTimer::singleShot(0, app(), [&code] {
            QTest::ignoreMessage(QtWarningMsg,
                                 "QCoreApplication::exec: The event loop is already running");
            QTest::ignoreMessage(QtWarningMsg, "the event loop could not run; ending");
            code = runMainLoop();
            runFlag = false;
            QCoreApplication::exit(0);
        });
        QCOMPARE(testsupport::runMainLoopGuarded(), 0);
        QCOMPARE(code, -1);
    }
};

QObject* createMainApplicationTest()
{
    return new TestMainApplication;
}

#include "tst_mainapplication.moc"
