#include "core/data/codec.h"
#include "core/data/fileio.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/data/translations.h"
#include "core/runtime/hosts.h"
#include "core/runtime/screens.h"
#include "core/runtime/seams.h"
#include "shell/appstart.h"
#include "shell/packagedownload_p.h"
#include "shelltesting.h"
#include "support/fixturehttpserver.h"
#include "support/recordingactivation.h"
#include "support/recordinghold.h"
#include "support/showndialogs.h"
#include "widget/text/baselabel.h"
#include "widget/text/floaticon.h"
#include "widget/windows/appwindow.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

using testsupport::FixtureResponse;
using testsupport::NotesToolFixture;

Q_DECLARE_METATYPE(testsupport::FixtureResponse)

using testsupport::DialogAnswerer;

namespace {

// A tool window as the factories make it, with the answers the start path
// asks for.
class ToolWindow final : public AppWindow
{
    Q_OBJECT

public:
    explicit ToolWindow(int appId, bool showDefault = false) : AppWindow(record(appId))
    {
        m_showDefault = showDefault;
        resize(200, 150);
    }

    static AppInfo record(int appId)
    {
        AppInfo info;
        info.id = appId;
        return info;
    }

    bool busy = false;
    int fits = 0;
    std::optional<QPoint> firstShownAt; // where it was when it first showed

public slots:
    bool needShowDefault() override { return m_showDefault; }
    bool isBusing() override { return busy; }
    void fitToResults(bool) override { ++fits; }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Show && !firstShownAt)
            firstShownAt = pos();
        return AppWindow::event(e);
    }

private:
    bool m_showDefault = false;
};

// The package format of these tests, read by the test's own header check:
// "BPAK <id> <entries> END" (END standing for a whole file) in a storage
// container, as real packages are stored.
QByteArray plainPackage(int id, int entries = 1, bool complete = true)
{
    return "BPAK " + QByteArray::number(id) + ' ' + QByteArray::number(entries) +
           (complete ? " END" : "");
}

QByteArray package(int id, int entries = 1, bool complete = true)
{
    QByteArray bytes = plainPackage(id, entries, complete);
    encodeEdb(bytes, false);
    return bytes;
}

QByteArray decoded(QByteArray bytes)
{
    return decodeEdb(bytes) ? bytes : QByteArray();
}

PackageHeader readTestHeader(const QByteArray& bytes)
{
    PackageHeader header;
    const QList<QByteArray> parts = decoded(bytes).split(' ');
    if (parts.size() < 3 || parts.at(0) != "BPAK")
        return header;
    header.id = parts.at(1).toInt();
    header.entries = parts.at(2).toInt();
    header.complete = parts.size() >= 4 && parts.at(3) == "END";
    return header;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The open tool window of `appId` (the last one made), or null.
ToolWindow* toolWindow(int appId)
{
    ToolWindow* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<ToolWindow*>(widget);
        if (window && window->appInfo.id == appId)
            found = window;
    }
    return found;
}

// Deletes every window and dialog the start path made; a dialog that is a
// window's child goes with its window.
void closeToolWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<AppWindow*>(widget))
            windows << widget;
    }
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
}

} // namespace

class TestAppStart final : public QObject
{
    Q_OBJECT

    QList<std::pair<int, QJsonObject>> m_reports; // type, fields
    QList<int> m_made;                            // built-in windows asked for
    QList<QByteArray> m_ran;                      // package bytes each tool ran with
    std::unique_ptr<NotesToolFixture> m_tool;

private slots:
    void init()
    {
        m_reports.clear();
        m_made.clear();
        m_ran.clear();
        setStartAppHook(&startAppWindow);
        setReportHook([this](int type, const JSON& fields) {
            m_reports << std::make_pair(
                type, QJsonDocument::fromJson(fields.toString().toUtf8()).object());
        });
        setBuiltInWindowHook([this](int appId) -> QWidget* {
            m_made << appId;
            return new ToolWindow(appId, appId == 1001);
        });
        setPackageHeaderLookup(&readTestHeader);
        setDownloadedToolHook([this](const AppInfo& info) -> QWidget* {
            const QByteArray bytes = fileBytes(AppWindow::getAppPath(&info));
            m_ran << decoded(bytes);
            if (!readTestHeader(bytes).complete)
                return nullptr;
            return new ToolWindow(info.id);
        });
        m_tool = std::make_unique<NotesToolFixture>();
        QVERIFY(m_tool->server.isListening());
    }

    void cleanup()
    {
        // Reports still on their way reach this test's hook, not the next's.
        QCoreApplication::sendPostedEvents();
        closeToolWindows();
        setStartAppHook(nullptr);
        setReportHook(nullptr);
        setBuiltInWindowHook(nullptr);
        setPackageHeaderLookup(nullptr);
        setDownloadedToolHook(nullptr);
        m_tool.reset();
        stayTop = false;
    }

    // ----- rules -----

    void reportFields_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("newWindow");
        QTest::addColumn<bool>("floatIcon");
        QTest::addColumn<int>("fromAppId");
        QTest::addColumn<QString>("fields");
        QTest::newRow("grid") << 0 << false << false << 1
                              << R"({"code":10,"fid":1,"flag":0,"id":2005,"new":0})";
        QTest::newRow("hotkey, no window")
            << 2 << false << false << 0 << R"({"code":10,"flag":2,"id":2005,"new":0})";
        QTest::newRow("float icon whatever the source")
            << 0 << true << true << 1001 << R"({"code":10,"fid":1001,"flag":5,"id":2005,"new":1})";
    }

    void reportFields()
    {
        QFETCH(int, source);
        QFETCH(bool, newWindow);
        QFETCH(bool, floatIcon);
        QFETCH(int, fromAppId);
        QFETCH(QString, fields);
        const JSON json = startReportFields(m_tool->notes, source, newWindow, floatIcon, fromAppId);
        QCOMPARE(QJsonDocument::fromJson(json.toString().toUtf8()).object(),
                 QJsonDocument::fromJson(fields.toUtf8()).object());
    }

    void cascade_data()
    {
        QTest::addColumn<QList<QPoint>>("windows");
        QTest::addColumn<QPoint>("next");
        QTest::newRow("one window") << QList<QPoint>{{100, 100}} << QPoint(196, 172);
        QTest::newRow("two in a cascade")
            << QList<QPoint>{{100, 100}, {196, 172}} << QPoint(292, 244);
        QTest::newRow("apart: the first one's point stays")
            << QList<QPoint>{{100, 100}, {500, 400}} << QPoint(196, 172);
    }

    void cascade()
    {
        QFETCH(QList<QPoint>, windows);
        QFETCH(QPoint, next);
        std::optional<QPoint> point;
        for (const QPoint& window : windows)
            point = nextCascadePoint(point, window);
        QCOMPARE(*point, next);
    }

    void outdated_data()
    {
        QTest::addColumn<int>("recordTime");
        QTest::addColumn<int>("recordRequire");
        QTest::addColumn<int>("packageTime");
        QTest::addColumn<qint64>("fileMs");
        QTest::addColumn<bool>("outdated");
        QTest::newRow("older package") << 11 << 0 << 10 << qint64(0) << true;
        QTest::newRow("same time") << 10 << 0 << 10 << qint64(0) << false;
        QTest::newRow("record needs a newer program") << 11 << 7 << 10 << qint64(0) << false;
        QTest::newRow("time 0: older file")
            << 1600001 << 0 << 0 << qint64(1600000) * 1000000 << true;
        QTest::newRow("time 0: same file time")
            << 1600000 << 0 << 0 << qint64(1600000) * 1000000 << false;
        QTest::newRow("time 0: no file time") << 5 << 0 << 0 << qint64(999999) << false;
    }

    void outdated()
    {
        QFETCH(int, recordTime);
        QFETCH(int, recordRequire);
        QFETCH(int, packageTime);
        QFETCH(qint64, fileMs);
        QFETCH(bool, outdated);
        QCOMPARE(packageOutdated(recordTime, recordRequire, packageTime, fileMs), outdated);
    }

    void defaultSizes()
    {
        // The main window on a 96 DPI screen: 1080 px high gives 810 x 376,
        // 1440 px gives 918 x 426.
        QCOMPARE(mainWindowDefaultSize(96, 1080), QSize(376, 810));
        QCOMPARE(mainWindowDefaultSize(96, 1440), QSize(426, 918));
        QCOMPARE(mainWindowDefaultSize(144, 1440), QSize(501, 1080)); // the screen limits it
        QCOMPARE(stickyLauncherDefaultSize(QRect(0, 0, 1920, 1080)), QSize(320, 216));
        QCOMPARE(stickyLauncherDefaultSize(QRect(0, 0, 1080, 1920)), QSize(320, 216));
        QCOMPARE(clipboardDefaultSize(96), QSize(320, 426));
    }

    void acceptedPackages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("good") << package(2005) << true;
        QTest::newRow("another tool's") << package(2006) << false;
        QTest::newRow("cut short") << package(2005, 1, false) << false;
        QTest::newRow("no entries") << package(2005, 0) << false;
        QTest::newRow("an error page") << QByteArray("<html>404</html>") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void acceptedPackages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QCOMPARE(acceptsPackage(readTestHeader(bytes), 2005), accepted);
    }

    // ----- built-in tools -----

    void preloadCreatesHiddenAndReportsNothing()
    {
        for (const int id : {1001, 1002, 1003, 1004})
            QVERIFY(startAppById(nullptr, id, LaunchPreload, false));
        QCOMPARE(m_made, (QList<int>{1001, 1002, 1003, 1004}));
        QCoreApplication::sendPostedEvents();
        QVERIFY(m_reports.isEmpty());
        for (const int id : {1001, 1002, 1003, 1004}) {
            ToolWindow* window = toolWindow(id);
            QVERIFY(window);
            // Only the sticky launcher shows itself, when its setting says so.
            QCOMPARE(window->isVisible(), id == 1001);
            QVERIFY(window->geometrySaving);
        }
        QCOMPARE(toolWindow(1002)->fits, 1);
    }

    // Made by its hotkey with nothing saved: centred on the screen under the
    // pointer before it first shows, never shown where a new window starts
    // (0,0) and moved afterwards.
    void quickSearchIsCentredBeforeItShows()
    {
        QVERIFY(startAppById(nullptr, 1002, LaunchFromHotkey, false));
        ToolWindow* window = toolWindow(1002);
        QVERIFY(window && window->isVisible());
        QVERIFY(window->getLastRect().isNull());
        QRect centred(QPoint(), window->size());
        centred.moveCenter(screenUnderCursor()->availableGeometry().center());
        QVERIFY(centred.topLeft() != QPoint(0, 0));
        QVERIFY(window->firstShownAt);
        QCOMPARE(*window->firstShownAt, centred.topLeft());
        QCOMPARE(window->pos(), centred.topLeft());
    }

    void startsReuseOneWindow_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("visibleBefore");
        QTest::addColumn<bool>("withDialog");
        QTest::addColumn<bool>("visibleAfter");
        QTest::newRow("hotkey hides a shown window") << 2 << true << false << false;
        QTest::newRow("hotkey shows a hidden one") << 2 << false << false << true;
        QTest::newRow("hotkey leaves a window with a dialog") << 2 << true << true << true;
        QTest::newRow("tray always shows") << 6 << true << false << true;
        QTest::newRow("grid shows") << 0 << false << false << true;
    }

    void startsReuseOneWindow()
    {
        QFETCH(int, source);
        QFETCH(bool, visibleBefore);
        QFETCH(bool, withDialog);
        QFETCH(bool, visibleAfter);
        QVERIFY(startAppById(nullptr, 1002, LaunchPreload, false));
        ToolWindow* window = toolWindow(1002);
        QVERIFY(window);
        window->setVisible(visibleBefore);
        QPointer<AppDialog> dialog;
        if (withDialog) {
            dialog = AppDialog::create(window, "asks", "something");
            dialog->addConfirm()->make(false);
        }
        QVERIFY(startAppById(nullptr, 1002, source, false));
        QCOMPARE(m_made, QList<int>{1002}); // never a second window
        QCOMPARE(window->isVisible(), visibleAfter);
        QTRY_COMPARE(m_reports.size(), 1);
        QCOMPARE(m_reports.at(0).first, 2);
        QCOMPARE(m_reports.at(0).second.value("flag").toInt(), source);
        if (dialog)
            dialog->finish();
    }

    // The start's preload can come after a hotkey made the window: it
    // leaves that window as it is, and asks for no activation that would
    // take the keyboard from a window the user opened since.
    void preloadLeavesAWindowMadeBeforeIt_data()
    {
        QTest::addColumn<int>("appId");
        QTest::addColumn<bool>("visible");
        QTest::newRow("quick search, shown") << 1002 << true;
        QTest::newRow("quick search, hidden since") << 1002 << false;
        QTest::newRow("clipboard history, shown") << 1003 << true;
        QTest::newRow("sticky launcher, hidden since") << 1001 << false;
    }

    void preloadLeavesAWindowMadeBeforeIt()
    {
        QFETCH(int, appId);
        QFETCH(bool, visible);
        QVERIFY(startAppById(nullptr, appId, LaunchFromHotkey, false));
        ToolWindow* window = toolWindow(appId);
        QVERIFY(window);
        window->setVisible(visible);
        testsupport::RecordingActivation activation;
        QVERIFY(startAppById(nullptr, appId, LaunchPreload, false));
        QCOMPARE(m_made, QList<int>{appId});
        QCOMPARE(window->isVisible(), visible);
        QVERIFY(activation.calls.isEmpty());
    }

    // A hotkey that shows the quick search or the clipboard history keeps
    // the keys typed before the window has the focus for it; other starts,
    // a hotkey that hides, and the other tools' hotkeys keep none.
    void hotkeyShowHoldsTheKeys_data()
    {
        QTest::addColumn<int>("appId");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("preloaded");
        QTest::addColumn<bool>("visibleBefore");
        QTest::addColumn<bool>("held");
        QTest::newRow("quick search") << 1002 << 2 << true << false << true;
        QTest::newRow("quick search made by its hotkey") << 1002 << 2 << false << false << true;
        QTest::newRow("clipboard history") << 1003 << 2 << true << false << true;
        QTest::newRow("clipboard history made by its hotkey")
            << 1003 << 2 << false << false << true;
        QTest::newRow("hotkey hides the quick search") << 1002 << 2 << true << true << false;
        QTest::newRow("tray shows the quick search") << 1002 << 6 << true << false << false;
        QTest::newRow("snipping tool") << 1004 << 2 << true << false << false;
        QTest::newRow("sticky launcher") << 1001 << 2 << true << false << false;
    }

    void hotkeyShowHoldsTheKeys()
    {
        QFETCH(int, appId);
        QFETCH(int, source);
        QFETCH(bool, preloaded);
        QFETCH(bool, visibleBefore);
        QFETCH(bool, held);
        testsupport::RecordingHold hold;
        if (preloaded) {
            QVERIFY(startAppById(nullptr, appId, LaunchPreload, false));
            toolWindow(appId)->setVisible(visibleBefore);
        }
        QVERIFY(startAppById(nullptr, appId, source, false));
        ToolWindow* window = toolWindow(appId);
        QVERIFY(window);
        QCOMPARE(hold.windows, held ? QList<QWidget*>{window} : QList<QWidget*>{});
    }

    // The report of a start goes out once the window it reports on is up:
    // the first request of a run takes a while, which must not come between
    // a hotkey and its window.
    void reportFollowsTheWindow()
    {
        QList<bool> shownAtReport;
        setReportHook([&shownAtReport](int, const JSON& fields) {
            const ToolWindow* window = toolWindow(fields.getInt("id"));
            shownAtReport << (window && window->isVisible());
        });
        QVERIFY(startAppById(nullptr, 1003, LaunchFromHotkey, false));
        QTRY_COMPARE(shownAtReport, QList<bool>{true});
    }

    void floatIconStartsReportFlagFive_data()
    {
        QTest::addColumn<bool>("floatIcon");
        QTest::addColumn<int>("flag");
        QTest::newRow("float icon") << true << 5;
        // Known by type: a label merely named like one is no float icon.
        QTest::newRow("label named FloatWidget") << false << 0;
    }

    void floatIconStartsReportFlagFive()
    {
        QFETCH(bool, floatIcon);
        QFETCH(int, flag);
        std::unique_ptr<BaseLabel> parent(floatIcon ? new FloatIcon : new BaseLabel);
        parent->setObjectName(QStringLiteral("FloatWidget"));
        QVERIFY(startAppById(parent.get(), 1002, LaunchFromView, false));
        QTRY_COMPARE(m_reports.size(), 1);
        QCOMPARE(m_reports.at(0).second.value("flag").toInt(), flag);
    }

    void busyWindowRefusesTheStart()
    {
        QVERIFY(startAppById(nullptr, 1003, LaunchPreload, false));
        ToolWindow* window = toolWindow(1003);
        QVERIFY(window);
        window->busy = true;
        QVERIFY(!startAppById(nullptr, 1003, LaunchFromTray, false));
        QVERIFY(!window->isVisible());
        QCOMPARE(m_made, QList<int>{1003});
    }

    void missingBuiltInToolOffersTheUpdate_data()
    {
        QTest::addColumn<int>("appId");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("unknown built-in id") << 1500 << 0 << true;
        QTest::newRow("no factory for it") << 1004 << 2 << true;
        QTest::newRow("preload stays silent") << 1004 << 1 << false;
    }

    void missingBuiltInToolOffersTheUpdate()
    {
        QFETCH(int, appId);
        QFETCH(int, source);
        QFETCH(bool, dialog);
        setBuiltInWindowHook([](int) { return nullptr; });
        int updates = 0;
        setUpdateDownloadHook([&updates](QWidget*) { return ++updates > 0; });
        DialogAnswerer answerer;
        QVERIFY(!startAppById(nullptr, appId, source, false));
        if (dialog) {
            QTRY_COMPARE_WITH_TIMEOUT(answerer.seen.size(), 1, 3000);
            QCOMPARE(answerer.seen.at(0).message, ::tr("tip_require_high"));
            QTRY_COMPARE_WITH_TIMEOUT(updates, 1, 3000); // "Install Update"
        } else {
            QTest::qWait(50); // nothing comes up: the answerer would see it
            QVERIFY(answerer.seen.isEmpty());
        }
        setUpdateDownloadHook(nullptr);
    }

    void invalidRecordIsRefused()
    {
        DialogAnswerer answerer;
        AppInfo none;
        QVERIFY(!startAppWindow(nullptr, &none, 0, false));
        QVERIFY(!startAppWindow(nullptr, nullptr, 0, false));
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles(), QStringList{"Start Failed"}, 3000);
        QCOMPARE(answerer.seen.at(0).message, QStringLiteral("Invalid Brimlet Application"));
    }

    // ----- downloaded tools -----

    void firstStartDownloadsThePackage()
    {
        m_tool->server.setRoute("/app/2005.bpak", FixtureResponse::ok(package(2005)).delayed(50));
        DialogAnswerer answerer(AppDialog::Confirm,
                                [](const AppDialog* d) { return !d->message.isEmpty(); });
        QVERIFY(startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false));
        QCOMPARE(decoded(fileBytes(m_tool->packagePath())), plainPackage(2005));
        QCOMPARE(m_ran, QList<QByteArray>{plainPackage(2005)});
        QCOMPARE(answerer.titles(), QStringList{"Notes"}); // the download's dialog only
        QCOMPARE(m_tool->server.requestCount("/app/2005.bpak"), 1);

        // Started again: the open window is shown, nothing is fetched.
        QVERIFY(startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false));
        QCOMPARE(m_ran.size(), 1);
        QCOMPARE(m_tool->server.requestCount("/app/2005.bpak"), 1);
    }

    void badDownloadsNeverReplaceAPackage_data()
    {
        QTest::addColumn<FixtureResponse>("reply");
        QTest::addColumn<bool>("retried");
        QTest::newRow("not found") << FixtureResponse::withStatus(404, package(2005)) << true;
        QTest::newRow("cut short") << FixtureResponse::ok(package(2005, 1, false)) << false;
        QTest::newRow("another tool's header") << FixtureResponse::ok(package(2006)) << false;
    }

    void badDownloadsNeverReplaceAPackage()
    {
        QFETCH(FixtureResponse, reply);
        QFETCH(bool, retried);
        m_tool->server.setRoute("/app/2005.bpak", reply);
        DialogAnswerer answerer(AppDialog::Confirm,
                                [](const AppDialog* d) { return !d->message.isEmpty(); });
        // A first start: nothing is written, nothing runs, the user is told.
        QVERIFY(!startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false));
        QVERIFY(!QFileInfo::exists(m_tool->packagePath()));
        QVERIFY(m_ran.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(answerer.titles().contains("Start Failed"), 3000);
        QCOMPARE(m_tool->server.requestCount("/app/2005.bpak"), retried ? 3 : 1);

        // An update: the working package stays and runs.
        closeToolWindows();
        QVERIFY(writeEdbFile(plainPackage(2005) + " old", m_tool->packagePath(), false));
        m_tool->notes.time = 11; // newer than the package file's time stamp
        QFile file(m_tool->packagePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(qint64(10) * 1000000),
                                 QFileDevice::FileModificationTime));
        file.close();
        m_tool->server.clearRequests();
        QVERIFY(startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false));
        QCOMPARE(m_tool->server.requestCount("/app/2005.bpak"), retried ? 3 : 1);
        QCOMPARE(decoded(fileBytes(m_tool->packagePath())), plainPackage(2005) + " old");
        QCOMPARE(m_ran.constLast(), plainPackage(2005) + " old");
    }

    void outdatedPackageIsUpdatedBeforeItRuns()
    {
        QVERIFY(writeEdbFile(plainPackage(2005) + " old", m_tool->packagePath(), false));
        QFile file(m_tool->packagePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(qint64(9) * 1000000),
                                 QFileDevice::FileModificationTime));
        file.close();
        m_tool->server.setRoute("/app/2005.bpak", FixtureResponse::ok(package(2005)));
        DialogAnswerer answerer(AppDialog::Confirm,
                                [](const AppDialog* d) { return !d->message.isEmpty(); });
        QVERIFY(startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false));
        QCOMPARE(m_ran, QList<QByteArray>{plainPackage(2005)});
    }

    void oneDownloadPerToolAtATime()
    {
        m_tool->server.setRoute("/app/2005.bpak", FixtureResponse::ok(package(2005)).delayed(400));
        DialogAnswerer answerer(AppDialog::Confirm,
                                [](const AppDialog* d) { return !d->message.isEmpty(); });
        std::optional<bool> second;
        // The user starts the tool again while its first download runs.
        QTimer::singleShot(100, [this, &second] {
            second = startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false);
        });
        QVERIFY(startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false));
        QVERIFY(second.has_value());
        QVERIFY(!*second);
        QCOMPARE(m_tool->server.requestCount("/app/2005.bpak"), 1);
        QCOMPARE(m_ran.size(), 1);
        QCOMPARE(answerer.titles(), QStringList{"Notes"}); // one download dialog
    }

    void cancelledDownloadLeavesNothing()
    {
        m_tool->server.setRoute("/app/2005.bpak", FixtureResponse::ok(package(2005)).delayed(3000));
        DialogAnswerer answerer(AppDialog::Cancel);
        QVERIFY(!startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false));
        QVERIFY(!QFileInfo::exists(m_tool->packagePath()));
        QCOMPARE(answerer.titles(), QStringList{"Notes"}); // no failure shown
    }

    void packagesNeedingANewerProgramDoNotRun()
    {
        setPackageHeaderLookup([](const QByteArray& bytes) {
            PackageHeader header = readTestHeader(bytes);
            header.require = 99;
            return header;
        });
        QVERIFY(writeFile(package(2005), m_tool->packagePath()));
        DialogAnswerer answerer(AppDialog::Cancel);
        QVERIFY(!startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false));
        QVERIFY(m_ran.isEmpty());
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.at(0).message, ::tr("tip_require_high"));
    }

    // A new window of a downloaded tool above 2000 opens beside the last;
    // app 2000 has no second window: its one window is shown again.
    void newWindowsCascade_data()
    {
        QTest::addColumn<int>("appId");
        QTest::addColumn<bool>("cascades");
        QTest::newRow("above 2000") << 2005 << true;
        QTest::newRow("exactly 2000") << 2000 << false;
    }
    void newWindowsCascade()
    {
        QFETCH(int, appId);
        QFETCH(bool, cascades);
        m_tool->notes.id = appId;
        QVERIFY(writeFile(package(appId), m_tool->packagePath()));
        m_tool->notes.time = 0;
        QVERIFY(startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false));
        ToolWindow* first = toolWindow(appId);
        QVERIFY(first);
        first->move(100, 100);
        QVERIFY(startAppWindow(nullptr, &m_tool->notes, LaunchFromView, true));
        if (!cascades) {
            QCOMPARE(m_ran.size(), 1);
            QCOMPARE(toolWindow(appId), first);
            QVERIFY(first->isVisible());
            return;
        }
        QCOMPARE(m_ran.size(), 2);
        ToolWindow* second = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<ToolWindow*>(widget);
            if (window && window != first && window->appInfo.id == appId)
                second = window;
        }
        QVERIFY(second);
        QCOMPARE(second->pos(), QPoint(196, 172));
        QCOMPARE(first->pos(), QPoint(100, 100));
    }
};

QObject* createAppStartTest()
{
    return new TestAppStart;
}

#include "tst_appstart.moc"
