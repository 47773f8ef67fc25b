#include "core/hosts.h"
#include "core/shell.h"
#include "support/startrecorder.h"

#include <QWidget>
#include <QtTest>

#include <memory>

class TestShell final : public QObject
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

    void withoutAStartPathNothingStarts()
    {
        setStartAppHandler(nullptr);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot start app 1002"));
        QVERIFY(!startAppById(nullptr, 1002, LaunchFromHotkey, false));
        setAppInfoLookup(nullptr);
        QCOMPARE(appInfoById(2005), nullptr);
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

QObject* createShellTest()
{
    return new TestShell;
}

#include "tst_shell.moc"
