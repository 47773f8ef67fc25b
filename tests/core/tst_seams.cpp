#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/runtime/hosts.h"
#include "core/runtime/seams.h"
#include "support/startrecorder.h"

#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

// Calls one seam and tells whether it answered as expected.
using SeamCall = std::function<bool()>;
Q_DECLARE_METATYPE(SeamCall)

class TestSeams final : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::StartRecorder> m_starts;
    AppInfo m_catalogued;

private slots:
    void init()
    {
        m_starts = std::make_unique<testsupport::StartRecorder>();
        m_catalogued = AppInfo();
        m_catalogued.id = 2005;
        m_catalogued.name = QStringLiteral("Notes");
        m_catalogued.time = 77;
        setAppInfoLookup(
            [this](int id) { return id == m_catalogued.id ? &m_catalogued : nullptr; });
    }

    void cleanup()
    {
        setAppInfoLookup(nullptr);
        m_starts.reset();
    }

    void builtInToolsStartWithABareRecord()
    {
        QWidget parent;
        QVERIFY(startAppById(&parent, 1003, LaunchFromTray, false));
        QCOMPARE(m_starts->calls.size(), 1);
        QCOMPARE(m_starts->calls[0].parent, &parent);
        QCOMPARE(m_starts->calls[0].info.id, 1003);
        QVERIFY(m_starts->calls[0].info.name.isEmpty());
        QCOMPARE(m_starts->calls[0].info.time, 0);
        QCOMPARE(m_starts->calls[0].source, int(LaunchFromTray));
        QCOMPARE(m_starts->calls[0].newWindow, false);
    }

    void downloadedToolsNeedTheirCatalogueRecord()
    {
        QVERIFY(startAppById(nullptr, 2005, LaunchFromView, true));
        QCOMPARE(m_starts->calls.size(), 1);
        QCOMPARE(m_starts->calls[0].record, &m_catalogued);
        QCOMPARE(m_starts->calls[0].newWindow, true);

        QVERIFY(!startAppById(nullptr, 2006, LaunchFromView, false));
        QCOMPARE(m_starts->calls.size(), 1);
        QCOMPARE(appInfoById(2006), nullptr);
    }

    // Every seam, unset, answers with one warning naming it and an empty
    // result; filled, it hands the call through.
    void unsetSeamsWarnAndAnswerEmpty_data()
    {
        QTest::addColumn<QString>("seam");
        // Unsets the seam, calls it and tells whether the answer was empty.
        QTest::addColumn<SeamCall>("callUnset");
        // Fills the seam, calls it and tells whether the call went through.
        QTest::addColumn<SeamCall>("callFilled");

        QTest::newRow("AppInfoLookup") << "AppInfoLookup" << SeamCall([] {
            setAppInfoLookup(nullptr);
            return appInfoById(2005) == nullptr;
        }) << SeamCall([] {
            static AppInfo record;
            setAppInfoLookup([](int) { return &record; });
            return appInfoById(1) == &record;
        });
        QTest::newRow("StartAppHook") << "StartAppHook" << SeamCall([] {
            setStartAppHook(nullptr);
            return !startAppById(nullptr, 1002, LaunchFromHotkey, false);
        }) << SeamCall([] {
            int started = 0;
            setStartAppHook([&started](QWidget*, const AppInfo* info, int, bool) {
                started = info->id;
                return true;
            });
            const bool through = startAppById(nullptr, 1002, 2, false) && started == 1002;
            setStartAppHook(nullptr);
            return through;
        });
        QTest::newRow("BuiltInWindowHook") << "BuiltInWindowHook" << SeamCall([] {
            setBuiltInWindowHook(nullptr);
            return createBuiltInWindow(1002) == nullptr;
        }) << SeamCall([] {
            QWidget made;
            setBuiltInWindowHook([&made](int id) { return id == 1002 ? &made : nullptr; });
            const bool through = createBuiltInWindow(1002) == &made && !createBuiltInWindow(1005);
            setBuiltInWindowHook(nullptr);
            return through;
        });
        QTest::newRow("PackageHeaderLookup") << "PackageHeaderLookup" << SeamCall([] {
            setPackageHeaderLookup(nullptr);
            const PackageHeader header = packageHeaderOf("package");
            return !header.complete && header.id == 0 && header.entries == 0;
        }) << SeamCall([] {
            setPackageHeaderLookup([](const QByteArray& bytes) {
                PackageHeader header;
                header.id = bytes.size();
                return header;
            });
            const bool through = packageHeaderOf("2005 bytes").id == 10;
            setPackageHeaderLookup(nullptr);
            return through;
        });
        QTest::newRow("DownloadedToolHook") << "DownloadedToolHook" << SeamCall([] {
            setDownloadedToolHook(nullptr);
            AppInfo info;
            info.id = 2005;
            return runDownloadedTool(info) == nullptr;
        }) << SeamCall([] {
            QWidget window;
            setDownloadedToolHook(
                [&window](const AppInfo& info) { return info.id == 2005 ? &window : nullptr; });
            AppInfo info;
            info.id = 2005;
            const bool through = runDownloadedTool(info) == &window;
            setDownloadedToolHook(nullptr);
            return through;
        });
        QTest::newRow("ScriptOwnershipHook") << "ScriptOwnershipHook" << SeamCall([] {
            setScriptOwnershipHook(nullptr);
            QObject object;
            keepFromScripts(&object);
            return true;
        }) << SeamCall([] {
            QObject* kept = nullptr;
            setScriptOwnershipHook([&kept](QObject* object) { kept = object; });
            QObject object;
            keepFromScripts(&object);
            keepFromScripts(nullptr); // nothing to keep: not handed on
            setScriptOwnershipHook(nullptr);
            return kept == &object;
        });
        QTest::newRow("ScriptReleaseHook") << "ScriptReleaseHook" << SeamCall([] {
            setScriptReleaseHook(nullptr);
            QObject object;
            releaseToScripts(&object);
            return true;
        }) << SeamCall([] {
            QObject* released = nullptr;
            setScriptReleaseHook([&released](QObject* object) { released = object; });
            QObject object;
            releaseToScripts(&object);
            setScriptReleaseHook(nullptr);
            return released == &object;
        });
        QTest::newRow("ReportHook") << "ReportHook" << SeamCall([] {
            setReportHook(nullptr);
            sendServiceReport(2, JSON(true));
            return true;
        }) << SeamCall([] {
            int sentType = 0;
            QString sentId;
            setReportHook([&](int type, const JSON& fields) {
                sentType = type;
                sentId = fields.getString("id", QString());
            });
            JSON fields(true);
            fields.put("id", QStringLiteral("7"), false);
            sendServiceReport(2, fields);
            setReportHook(nullptr);
            return sentType == 2 && sentId == "7";
        });
        QTest::newRow("UpdateDownloadHook") << "UpdateDownloadHook" << SeamCall([] {
            setUpdateDownloadHook(nullptr);
            return !downloadProgramUpdate(nullptr);
        }) << SeamCall([] {
            QWidget parent;
            setUpdateDownloadHook([&parent](QWidget* p) { return p == &parent; });
            const bool through = downloadProgramUpdate(&parent);
            setUpdateDownloadHook(nullptr);
            return through;
        });
        QTest::newRow("PendingUpdateHook") << "PendingUpdateHook" << SeamCall([] {
            setPendingUpdateHook(nullptr);
            return !applyPendingUpdate(false);
        }) << SeamCall([] {
            setPendingUpdateHook([](bool retry) { return retry; });
            const bool through = applyPendingUpdate(true) && !applyPendingUpdate(false);
            setPendingUpdateHook(nullptr);
            return through;
        });
        QTest::newRow("UpdateCheckHook") << "UpdateCheckHook" << SeamCall([] {
            setUpdateCheckHook(nullptr);
            return !startUpdateCheck();
        }) << SeamCall([] {
            setUpdateCheckHook([] { return true; });
            const bool through = startUpdateCheck();
            setUpdateCheckHook(nullptr);
            return through;
        });
    }

    void unsetSeamsWarnAndAnswerEmpty()
    {
        QFETCH(QString, seam);
        QFETCH(SeamCall, callUnset);
        QFETCH(SeamCall, callFilled);
        QTest::ignoreMessage(QtWarningMsg, qPrintable("seam " + seam + " is not filled"));
        QVERIFY(callUnset());
        // Filled, the seam logs nothing.
        static int warnings = 0;
        warnings = 0;
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
                warnings += type == QtWarningMsg ? 1 : 0;
            });
        const bool through = callFilled();
        qInstallMessageHandler(previous);
        QVERIFY(through);
        QCOMPARE(warnings, 0);
    }

    // A seam called on every paint must not fill the log: one line, until
    // the seam is set again.
    void unsetSeamWarnsOnceUntilSetAgain()
    {
        setReportHook(nullptr);
        QTest::ignoreMessage(QtWarningMsg, "seam ReportHook is not filled");
        sendServiceReport(1, JSON(true));
        static int warnings = 0;
        warnings = 0;
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
                warnings += type == QtWarningMsg ? 1 : 0;
            });
        sendServiceReport(1, JSON(true));
        sendServiceReport(1, JSON(true));
        qInstallMessageHandler(previous);
        QCOMPARE(warnings, 0);
        setReportHook(nullptr);
        QTest::ignoreMessage(QtWarningMsg, "seam ReportHook is not filled");
        sendServiceReport(1, JSON(true));
    }

    void notificationsComeFromOneObject()
    {
        AppNotifier* notifier = appNotifier();
        QCOMPARE(appNotifier(), notifier);
        QSignalSpy icons(notifier, &AppNotifier::appIconReady);
        QSignalSpy catalogue(notifier, &AppNotifier::appInfoReady);
        AppInfo info;
        info.id = 2005;
        emit notifier->appIconReady(&info);
        emit notifier->appInfoReady();
        QCOMPARE(icons.count(), 1);
        QCOMPARE(icons.at(0).at(0).value<const AppInfo*>(), &info);
        QCOMPARE(catalogue.count(), 1);
    }

    void mainObjectsAreRegistered()
    {
        QCOMPARE(mainAppObject(), QCoreApplication::instance());
        QObject app;
        setMainAppObject(&app);
        QCOMPARE(mainAppObject(), &app);
        setMainAppObject(nullptr);

        {
            QWidget window;
            setMainWindowWidget(&window);
            QCOMPARE(mainWindowWidget(), &window);
        }
        // A destroyed main window is not handed out.
        QCOMPARE(mainWindowWidget(), nullptr);
    }

    // The application's creator installs the tracking that
    // isMouseButtonPressed reads; only presses the program saw count.
    void pressedButtonsAreTracked()
    {
        pressedMouseButtons.clear();
        trackPressedButtons(QCoreApplication::instance());
        trackPressedButtons(QCoreApplication::instance()); // installed once
        QWidget window;
        window.resize(100, 100);
        auto* child = new QWidget(&window);
        child->setGeometry(10, 10, 50, 50);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mousePress(child, Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(pressedMouseButtons.contains(Qt::RightButton));
        QTest::mousePress(child, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(pressedMouseButtons, (QSet<int>{Qt::RightButton, Qt::LeftButton}));
        QTest::mouseRelease(child, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(pressedMouseButtons, QSet<int>{Qt::LeftButton});
        QTest::mouseRelease(child, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(pressedMouseButtons.isEmpty());
    }

    void hostsComeFromTheBuildOrTheEnvironment()
    {
        qunsetenv("BRIMLET_SERVICE_HOSTS");
        buildHostList();
        QCOMPARE(hostList.size(), 3);
        for (const QString& host : qAsConst(hostList))
            QVERIFY2(host.startsWith("https://") && !host.endsWith('/'), qPrintable(host));
        QCOMPARE(baseUrl, hostList.first() + "/v1");

        qputenv("BRIMLET_SERVICE_HOSTS", "http://127.0.0.1:8080/, http://127.0.0.1:8081");
        buildHostList();
        QCOMPARE(hostList, QStringList({"http://127.0.0.1:8080", "http://127.0.0.1:8081"}));
        QCOMPARE(baseUrl, QString("http://127.0.0.1:8080/v1"));
        qunsetenv("BRIMLET_SERVICE_HOSTS");
    }
};

QObject* createSeamsTest()
{
    return new TestSeams;
}

#include "tst_seams.moc"
