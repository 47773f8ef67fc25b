#include "support/fixturehttpserver.h"
#include "support/imagebytes.h"
#include "support/loopwatchdog.h"
#include "support/ownmethods.h"
#include "support/testenvironment.h"

#include "core/data/codec.h"
#include "core/data/fileio.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/data/paths.h"
#include "core/runtime/hosts.h"
#include "net/nethelper.h"
#include "widget/containers/basewidget.h"
#include "widget/inputs/basebutton.h"
#include "widget/layouts/vlayout.h"
#include "widget/text/baselabel.h"
#include "widget/text/textbrowser.h"
#include "widget/windows/appdialog.h"
#include "widget/windows/appwindow.h"
#include "widget/windows/floatwindow.h"
#include "widget/windows/icondownload_p.h"
#include "widget/windows/windowshadow_p.h"

#include <QBoxLayout>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMetaMethod>
#include <QMutexLocker>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <optional>

using testsupport::FixtureHttpServer;
using testsupport::FixtureResponse;

namespace {

AppInfo appRecord(int id, const QString& icon = QString())
{
    AppInfo info;
    info.id = id;
    info.time = 77;
    info.icon = icon;
    return info;
}

void writeAppConfig(int id, const QByteArray& json)
{
    QVERIFY(writeEdbFile(json, appConfigPath(id), true));
}

// The configuration document of an app as stored, null root when missing.
QByteArray storedConfig(int id)
{
    return readEdbFile(appConfigPath(id), true);
}

QByteArray container(const QByteArray& payload)
{
    QByteArray bytes = payload;
    encodeEdb(bytes, true);
    return bytes;
}

QByteArray pngBytes()
{
    return testsupport::pngBytes(QSize(8, 8), Qt::red);
}

BaseButton* buttonWithText(QWidget* dialog, const QString& text)
{
    for (BaseButton* button : dialog->findChildren<BaseButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The views of a box layout in order, spacers and stretches as "|".
QStringList layoutOrder(QLayout* layout)
{
    QStringList order;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (auto* button = qobject_cast<QPushButton*>(item->widget()))
            order << button->text();
        else
            order << QStringLiteral("|");
    }
    return order;
}

// A shown float window of app 1001 at a known place.
struct ShownFloat
{
    FloatWindow window{appRecord(1001), nullptr, 8, 8};
    ShownFloat()
    {
        window.setGeometry(100, 100, 300, 200);
        window.show();
    }
};

} // namespace

class TestWindows : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QFile::remove(appConfigPath(1001));
        QFile::remove(appConfigPath(2001));
    }

    // --- AppWindow --------------------------------------------------------

    void saveThreshold_data()
    {
        QTest::addColumn<QRect>("current");
        QTest::addColumn<bool>("resizeable");
        QTest::addColumn<bool>("saved");
        const QRect last(100, 100, 300, 200);
        QTest::newRow("unchanged") << last << true << false;
        QTest::newRow("16 px right") << last.translated(16, 0) << true << false;
        QTest::newRow("16 right 1 down") << last.translated(16, 1) << true << true;
        QTest::newRow("16 px up") << last.translated(0, -16) << true << false;
        QTest::newRow("17 px left") << last.translated(-17, 0) << false << true;
        QTest::newRow("wider by 17, resizeable") << last.adjusted(0, 0, 17, 0) << true << true;
        QTest::newRow("wider by 17, fixed size") << last.adjusted(0, 0, 17, 0) << false << false;
        QTest::newRow("taller by 16") << last.adjusted(0, 0, 0, 16) << true << false;
    }

    void saveThreshold()
    {
        QFETCH(QRect, current);
        QFETCH(bool, resizeable);
        QFETCH(bool, saved);
        QCOMPARE(geometryMovedEnough(QRect(100, 100, 300, 200), current, resizeable), saved);
    }

    void savesMovesOnCheckEvents()
    {
        AppWindow window(appRecord(1001));
        window.resize(300, 260);
        window.restoreLastWindow();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(storedConfig(1001).isEmpty()); // restoring wrote nothing

        // The platform adds its frame after the Show that recorded lastRect;
        // measure from where the window is now. move() places the frame.
        window.lastRect = window.geometry();
        const QPoint start = window.pos();
        QEvent leave(QEvent::Leave);
        window.move(start + QPoint(16, 0));
        QCoreApplication::sendEvent(&window, &leave);
        QVERIFY2(storedConfig(1001).isEmpty(), "a 16 px move was saved");

        window.move(start + QPoint(16, 1));
        QCoreApplication::sendEvent(&window, &leave);
        JSON saved(storedConfig(1001));
        const QRect moved = window.geometry();
        QCOMPARE(saved.get("__last_rect").toString(), QStringLiteral("[%1,%2,%3,%4]")
                                                          .arg(moved.x())
                                                          .arg(moved.y())
                                                          .arg(moved.width())
                                                          .arg(moved.height()));
        QCOMPARE(saved.getInt("__max", -1), 0);
        QCOMPARE(saved.getInt("app_time"), 77);
        QVERIFY(qAbs(saved.getInt64("_time") - QDateTime::currentMSecsSinceEpoch() / 10000) <= 1);

        // No save while the user still drags.
        QFile::remove(appConfigPath(1001));
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        pressedMouseButtons.insert(Qt::LeftButton);
        window.move(window.pos() + QPoint(40, 40));
        QCoreApplication::sendEvent(&window, &leave);
        QVERIFY(storedConfig(1001).isEmpty());
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        pressedMouseButtons.remove(Qt::LeftButton);
        QCoreApplication::sendEvent(&window, &leave);
        QVERIFY(!storedConfig(1001).isEmpty());
    }

    void maximisedSaveKeepsNormalRect()
    {
        writeAppConfig(1001, "{\"__last_rect\":[40,50,300,260]}");
        AppWindow window(appRecord(1001));
        window.restoreLastWindow();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        QTRY_VERIFY(window.geometry().width() > 300);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&window, &leave);
        QCOMPARE(JSON(storedConfig(1001)).getInt("__max"), 1);
        QCOMPARE(JSON(storedConfig(1001)).get("__last_rect").toString(),
                 QStringLiteral("[40,50,300,260]"));

        // Maximised as saved, and left to its tool to show: shown here, a
        // window a start keeps hidden would take the keyboard.
        AppWindow again(appRecord(1001));
        again.restoreLastWindow();
        QVERIFY(!again.isVisible());
        QVERIFY(again.isMaximized());
        QCOMPARE(again.normalGeometry().topLeft(), QPoint(40, 50));
        QCOMPARE(again.getLastRect(), QRect(40, 50, 320, 260));
    }

    void restoresSavedRectWithMinimum()
    {
        writeAppConfig(1001, "{\"__last_rect\":[10,20,30,100]}");
        AppWindow window(appRecord(1001));
        QVERIFY(window.restoreLastWindow());
        QCOMPARE(window.geometry(), QRect(10, 20, 48, 240));
        QCOMPARE(window.getLastRect(), QRect(10, 20, 320, 240));
        QVERIFY(!window.isMaximized());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.geometry(), QRect(10, 20, 48, 240)); // the first show keeps it
    }

    void firstShowRestores_data()
    {
        QTest::addColumn<bool>("sizeOnly");
        QTest::addColumn<QRect>("shown");
        QTest::newRow("saved place and size") << false << QRect(40, 50, 300, 260);
        // The clipboard history and the snipping tool stay where they were put.
        QTest::newRow("size only") << true << QRect(120, 90, 300, 260);
    }

    // Qt may change a window's geometry before it first shows: that show puts
    // the restored rectangle back, or only its size.
    void firstShowRestores()
    {
        QFETCH(bool, sizeOnly);
        writeAppConfig(1001, "{\"__last_rect\":[40,50,300,260]}");
        AppWindow window(appRecord(1001));
        window.restoreSizeOnly = sizeOnly;
        window.restoreLastWindow();
        window.setGeometry(120, 90, 200, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTEST(window.geometry(), "shown");
        QCOMPARE(window.lastRect, window.geometry());

        // Only the first show restores.
        window.hide();
        window.setGeometry(130, 100, 250, 280);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.geometry(), QRect(130, 100, 250, 280));
    }

    void centresWithoutSavedRect_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QPoint>("expected");
        // QRect's centre of 0..799 is 399.
        QTest::newRow("centred") << QRect(0, 0, 800, 600) << QSize(200, 100) << QPoint()
                                 << QPoint(299, 249);
        QTest::newRow("odd sizes")
            << QRect(0, 0, 801, 601) << QSize(201, 101) << QPoint() << QPoint(300, 250);
        QTest::newRow("offset") << QRect(0, 0, 800, 600) << QSize(200, 100) << QPoint(-50, 30)
                                << QPoint(249, 279);
        QTest::newRow("too tall: top of area")
            << QRect(0, 24, 800, 576) << QSize(200, 900) << QPoint() << QPoint(299, 24);
        QTest::newRow("too wide: x not clamped")
            << QRect(0, 0, 800, 600) << QSize(1000, 100) << QPoint() << QPoint(-101, 249);
    }

    void centresWithoutSavedRect()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, size);
        QFETCH(QPoint, offset);
        QFETCH(QPoint, expected);
        QCOMPARE(centredWindowPosition(area, size, offset), expected);
    }

    void restoreCentresOnScreen()
    {
        AppWindow window(appRecord(1001));
        window.restoreLastWindow(240, 300);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(window.geometry(), QRect(area.center() - QPoint(120, 150), QSize(240, 300)));
        QCOMPARE(window.getLastRect(), QRect()); // nothing saved
    }

    void stayTopWrittenOnlyByHand()
    {
        writeAppConfig(1001, "{\"__stay_top\":1}");
        AppWindow window(appRecord(1001));
        QFile::remove(appConfigPath(1001));
        QSignalSpy changed(&window, &AppWindow::topHintChanged);
        window.restoreLastWindow();
        QVERIFY(window.isTopHint());
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first(), QVariantList({true, false}));
        QVERIFY2(storedConfig(1001).isEmpty(), "restoring stay-on-top wrote the file");

        window.setTopHint(true, true); // already stored as 1
        QVERIFY(storedConfig(1001).isEmpty());
        window.setTopHint(false, false); // not by hand
        QVERIFY(storedConfig(1001).isEmpty());
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        window.setTopHint(false, true);
        QCOMPARE(JSON(storedConfig(1001)).getInt("__stay_top", -1), 0);
        window.setTopHint(true, true);
        QCOMPARE(JSON(storedConfig(1001)).getInt("__stay_top", -1), 1);
    }

    void stayTopKeepsShownWindowShown()
    {
        AppWindow window(appRecord(1001));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setTopHint(true, true);
        QVERIFY(window.isVisible());
        window.setTopHint(false, true);
        QVERIFY(window.isVisible());
    }

    void windowWithoutApp()
    {
        AppWindow window(appRecord(0));
        QVERIFY(window.invalidApp());
        window.config.put("key", 1);
        window.syncConfig();
        window.setTopHint(true, true);
        QVERIFY(!QFileInfo::exists(appConfigPath(0)));
        AppWindow tool(appRecord(1001));
        QVERIFY(!tool.invalidApp());
        tool.markInvalidApp();
        QVERIFY(tool.invalidApp());
    }

    void appPaths()
    {
        const QString data = dataDirPath();
        const QString token = encodeEdbString(QStringLiteral("2001"));
        AppInfo info = appRecord(2001, QStringLiteral("tool.png#1700000"));
        QCOMPARE(AppWindow::getAppPath(&info), data + "/app/" + token + ".bpak");
        QCOMPARE(AppWindow::getIconPath(&info), data + "/icon/" + token + ".png");
        QCOMPARE(appDatabasePath(2001), appConfigPath(2001) + "1");
        QCOMPARE(AppWindow::getAppPath(nullptr), QString());
        QCOMPARE(AppWindow::getIconPath(nullptr), QString());
        info.icon = QStringLiteral(":res/svg/img.svg");
        QCOMPARE(AppWindow::getIconPath(&info), info.icon);
        AppWindow window(appRecord(2001, QStringLiteral("tool.svg")));
        QCOMPARE(window.getIconPath(), data + "/icon/" + token + ".svg");
        QCOMPARE(window.getAppPath(), data + "/app/" + token + ".bpak");
        QVERIFY(isDownloadedApp(2000));
        QVERIFY(!isDownloadedApp(1999));
    }

    void iconVersionAndRefresh_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<qint64>("modifiedMs");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("download");
        QTest::newRow("missing") << "a.png" << false << qint64(0) << 0 << true;
        QTest::newRow("present, no version") << "a.png" << true << qint64(1) << 0 << false;
        QTest::newRow("older than version")
            << "a.png#1700000" << true << qint64(1699999999999) << 1700000 << true;
        QTest::newRow("as new as version")
            << "a.png#1700000" << true << qint64(1700000000000) << 1700000 << false;
        QTest::newRow("time stamp 0") << "a.png#5" << true << qint64(999999) << 5 << false;
        QTest::newRow("version no number") << "a.png#new" << true << qint64(1) << 0 << false;
    }

    void iconVersionAndRefresh()
    {
        QFETCH(QString, icon);
        QFETCH(bool, exists);
        QFETCH(qint64, modifiedMs);
        QFETCH(int, version);
        QFETCH(bool, download);
        QCOMPARE(iconVersion(appRecord(2001, icon)), version);
        QCOMPARE(iconNeedsDownload(exists, modifiedMs, version), download);
    }

    void iconBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("svg");
        QTest::addColumn<bool>("picture");
        const QByteArray svgText = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" "
                                   "height=\"8\"><rect width=\"8\" height=\"8\"/></svg>";
        QTest::newRow("png in container") << container(pngBytes()) << false << true;
        QTest::newRow("svg in container") << container(svgText) << true << true;
        QTest::newRow("error page in container")
            << container("<html>502 Bad Gateway</html>") << false << false;
        QTest::newRow("error page as svg") << container("<html>oops</html>") << true << false;
        QTest::newRow("plain png, no container") << pngBytes() << false << false;
        QTest::newRow("empty") << QByteArray() << false << false;
    }

    void iconBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, svg);
        QFETCH(bool, picture);
        QCOMPARE(isIconBody(body, svg), picture);
    }

    // A small container that declares a huge picture is refused at once,
    // without inflating it.
    void oversizedIconIsRefusedUnread()
    {
        QByteArray huge(64 << 20, '\0');
        encodeEdb(huge, true);
        QVERIFY(huge.size() < 1 << 20);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!isIconBody(huge, false));
        QVERIFY(!isIconBody(huge, true));
        QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
    }

    void iconQueueStoresPicturesOnly()
    {
        FixtureHttpServer server;
        baseUrl = server.url("/v1");
        server.setRoute("/v1/icon/good.png", FixtureResponse::ok(container(pngBytes())));
        server.setRoute("/v1/icon/bad.png", FixtureResponse::ok("<html>error</html>"));
        QList<int> ready;
        const QMetaObject::Connection listening =
            connect(appNotifier(), &AppNotifier::appIconReady,
                    [&ready](const AppInfo* info) { ready << info->id; });

        AppInfo good = appRecord(2101, QStringLiteral("good.png#3"));
        AppInfo bad = appRecord(2102, QStringLiteral("bad.png"));
        AppInfo builtIn = appRecord(1001, QStringLiteral(":res/svg/img.svg"));
        QVERIFY(!AppWindow::getIcon(&builtIn, 16).isNull());
        {
            // The queue keeps copies: the caller's records may go at once.
            AppInfo goodCopy = good;
            AppInfo badCopy = bad;
            QVERIFY(!AppWindow::getIcon(&goodCopy, 16).isNull()); // the default meanwhile
            AppWindow::getIcon(&goodCopy, 16);                    // asked twice, queued once
            AppWindow::getIcon(&badCopy, 16);
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(iconQueue.isEmpty(), 5000);
        QCOMPARE(server.requestCount("/v1/icon/good.png"), 1);
        QCOMPARE(server.requestCount("/v1/icon/bad.png"), 1);
        QCOMPARE(ready, QList<int>({2101}));
        QCOMPARE(readEdbFile(AppWindow::getIconPath(&good)), pngBytes());
        QVERIFY(!QFileInfo::exists(AppWindow::getIconPath(&bad)));
        QCOMPARE(AppWindow::getIcon(&good, 16).size(), QSize(16, 16));

        // A stored icon without a newer version is not fetched again: it is
        // not even queued.
        AppWindow::getIcon(&good, 16);
        QVERIFY(iconQueue.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(server.requestCount(), 2);
        disconnect(listening);
    }

    // With room for one request more than the limit, the oldest requests go
    // before the next download starts.
    void iconQueueKeepsNewestRequests()
    {
        FixtureHttpServer server;
        baseUrl = server.url("/v1");
        for (int i = 1; i <= 4; ++i)
            server.setRoute(QStringLiteral("/v1/icon/t%1.png").arg(i),
                            FixtureResponse::ok(container(pngBytes())));
        maxDownloadIconCount = 1;
        {
            QMutexLocker lock(&iconQueueMutex);
            for (int i = 1; i <= 4; ++i)
                iconQueue.append(appRecord(2200 + i, QStringLiteral("t%1.png").arg(i)));
        }
        downloadNextIcon();
        QTRY_VERIFY_WITH_TIMEOUT(iconQueue.isEmpty(), 5000);
        QCoreApplication::processEvents();
        QStringList requested;
        for (const auto& request : server.requests())
            requested << request.path;
        QCOMPARE(requested, QStringList({"/v1/icon/t3.png", "/v1/icon/t4.png"}));
        maxDownloadIconCount = 16;
    }

    // A request that stalls fails by its deadline and the queue goes on.
    void iconQueueMovesOnAfterAStall()
    {
        FixtureHttpServer server;
        baseUrl = server.url("/v1");
        server.setRoute("/v1/icon/stall.png", FixtureResponse::silent());
        server.setRoute("/v1/icon/next.png", FixtureResponse::ok(container(pngBytes())));
        const RequestLimits saved = documentLimits;
        documentLimits = RequestLimits{300, 600, 1 << 20};
        const AppInfo stalled = appRecord(2401, QStringLiteral("stall.png"));
        const AppInfo next = appRecord(2402, QStringLiteral("next.png"));
        queueIconDownload(stalled);
        queueIconDownload(next);
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/v1/icon/next.png") == 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(iconQueue.isEmpty(), 5000);
        documentLimits = saved;
        QCOMPARE(readEdbFile(AppWindow::getIconPath(&next)), pngBytes());
        QVERIFY(!QFileInfo::exists(AppWindow::getIconPath(&stalled)));
    }

    // The catalogue's icon name is one path segment under "icon/": it never
    // leaves that folder on the service.
    void iconNameStaysOneSegment_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("target"); // the request line's path; empty: none sent
        QTest::newRow("plain") << "plain.png" << QByteArray("/v1/icon/plain.png");
        QTest::newRow("parent folders") << "../../x" << QByteArray("/v1/icon/..%2F..%2Fx");
        QTest::newRow("query and blanks")
            << "a b?c=1.png" << QByteArray("/v1/icon/a%20b%3Fc%3D1.png");
        QTest::newRow("backslashes") << "..\\..\\x" << QByteArray("/v1/icon/..%5C..%5Cx");
        QTest::newRow("parent folder alone") << ".." << QByteArray();
    }

    void iconNameStaysOneSegment()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, target);
        FixtureHttpServer server;
        server.setFallback(FixtureResponse::withStatus(404, "not found"));
        baseUrl = server.url("/v1");
        if (target.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has no usable name"));
        queueIconDownload(appRecord(2501, name));
        QTRY_VERIFY_WITH_TIMEOUT(iconQueue.isEmpty(), 15000);
        QStringList sent;
        for (const auto& request : server.requests())
            sent << QString::fromUtf8(request.target);
        if (target.isEmpty())
            QVERIFY(sent.isEmpty());
        else
            QVERIFY2(!sent.isEmpty() && sent.first() == QString::fromUtf8(target),
                     qPrintable(sent.join(' ')));
    }

    // An icon file older than the version its name asks for is fetched again;
    // meanwhile the old picture is shown, not the default one.
    void outdatedIconFetchedAgain()
    {
        FixtureHttpServer server;
        baseUrl = server.url("/v1");
        server.setRoute("/v1/icon/old.png", FixtureResponse::ok(container(
                                                testsupport::pngBytes(QSize(8, 8), Qt::blue))));
        const AppInfo record = appRecord(2301, QStringLiteral("old.png#1700000"));
        const QString path = AppWindow::getIconPath(&record);
        QVERIFY(writeFile(container(testsupport::pngBytes(QSize(8, 8), Qt::red)), path));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(1699999000000LL),
                                     QFileDevice::FileModificationTime));
        }

        const QPixmap meanwhile = AppWindow::getIcon(&record, 16);
        QCOMPARE(meanwhile.toImage().pixelColor(8, 8), QColor(Qt::red));
        QTRY_VERIFY_WITH_TIMEOUT(iconQueue.isEmpty() && server.requestCount() == 1, 5000);
        QCOMPARE(server.requestCount("/v1/icon/old.png"), 1);

        // The file is new now: shown, and not fetched again.
        QCOMPARE(AppWindow::getIcon(&record, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
        QVERIFY(iconQueue.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(server.requestCount(), 1);
    }

    // --- FloatWindow ------------------------------------------------------

    void borderZones_data()
    {
        QTest::addColumn<QPoint>("offset"); // from the window's top-left corner
        QTest::addColumn<int>("region");
        QTest::addColumn<int>("cursor");
        // The window spans (100,100)-(399,299), corners included.
        QTest::newRow("20,20 top-left")
            << QPoint(20, 20) << int(platform::FrameZone::TopLeft) << int(Qt::SizeFDiagCursor);
        QTest::newRow("20,40 nowhere")
            << QPoint(20, 40) << int(platform::FrameZone::None) << int(Qt::ArrowCursor);
        QTest::newRow("10,40 left")
            << QPoint(10, 40) << int(platform::FrameZone::Left) << int(Qt::SizeHorCursor);
        QTest::newRow("16,40 left edge")
            << QPoint(16, 40) << int(platform::FrameZone::Left) << int(Qt::SizeHorCursor);
        QTest::newRow("17,40 inside")
            << QPoint(17, 40) << int(platform::FrameZone::None) << int(Qt::ArrowCursor);
        QTest::newRow("24,24 corner edge")
            << QPoint(24, 24) << int(platform::FrameZone::TopLeft) << int(Qt::SizeFDiagCursor);
        QTest::newRow("25,10 top")
            << QPoint(25, 10) << int(platform::FrameZone::Top) << int(Qt::SizeVerCursor);
        QTest::newRow("150,16 top edge")
            << QPoint(150, 16) << int(platform::FrameZone::Top) << int(Qt::SizeVerCursor);
        QTest::newRow("150,17 inside")
            << QPoint(150, 17) << int(platform::FrameZone::None) << int(Qt::ArrowCursor);
        QTest::newRow("bottom-right")
            << QPoint(299 - 24, 199) << int(platform::FrameZone::BottomRight)
            << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom-left") << QPoint(0, 199 - 24) << int(platform::FrameZone::BottomLeft)
                                     << int(Qt::SizeBDiagCursor);
        QTest::newRow("top-right")
            << QPoint(299, 0) << int(platform::FrameZone::TopRight) << int(Qt::SizeBDiagCursor);
        QTest::newRow("right") << QPoint(299 - 16, 100) << int(platform::FrameZone::Right)
                               << int(Qt::SizeHorCursor);
        QTest::newRow("bottom") << QPoint(150, 199 - 16) << int(platform::FrameZone::Bottom)
                                << int(Qt::SizeVerCursor);
        QTest::newRow("outside") << QPoint(-1, 100) << int(platform::FrameZone::None)
                                 << int(Qt::ArrowCursor);
    }

    void borderZones()
    {
        QFETCH(QPoint, offset);
        QFETCH(int, region);
        QFETCH(int, cursor);
        const QPoint tl(100, 100);
        const platform::FrameZone zone = frameZoneAt(QRect(tl, QPoint(399, 299)), tl + offset);
        QCOMPARE(int(zone), region);
        QCOMPARE(int(platform::frameCursor(zone)), cursor);
    }

    void resizeRect_data()
    {
        QTest::addColumn<int>("region");
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<QRect>("expected");
        const QRect w(100, 100, 300, 200);
        QTest::newRow("right, no motion") << int(platform::FrameZone::Right) << QPoint() << w;
        QTest::newRow("bottom-right, no motion")
            << int(platform::FrameZone::BottomRight) << QPoint() << w;
        QTest::newRow("right +20")
            << int(platform::FrameZone::Right) << QPoint(20, 5) << QRect(100, 100, 320, 200);
        QTest::newRow("bottom -30")
            << int(platform::FrameZone::Bottom) << QPoint(0, -30) << QRect(100, 100, 300, 170);
        QTest::newRow("left -10") << int(platform::FrameZone::Left) << QPoint(-10, 0)
                                  << QRect(90, 100, 310, 200);
        QTest::newRow("top-left +5,+6")
            << int(platform::FrameZone::TopLeft) << QPoint(5, 6) << QRect(105, 106, 295, 194);
        QTest::newRow("top below minimum")
            << int(platform::FrameZone::Top) << QPoint(0, 190) << QRect(100, 199, 300, 101);
        QTest::newRow("left past minimum")
            << int(platform::FrameZone::TopRight) << QPoint(40, 0) << QRect(100, 100, 340, 200);
    }

    void resizeRect()
    {
        QFETCH(int, region);
        QFETCH(QPoint, drag);
        QFETCH(QRect, expected);
        const QRect w(100, 100, 300, 200);
        const auto zone = platform::FrameZone(region);
        const QPoint q = resizeAnchor(w, zone) + drag;
        QCOMPARE(resizedGeometry(w, zone, q, QSize(100, 100)), expected);
    }

    void opacityStyleSheet_data()
    {
        QTest::addColumn<int>("opacity");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("100") << 100 << false
                             << "QWidget#rootWidget{background: #FFffffff;border:0px;"
                                "border-radius:8px}";
        QTest::newRow("50") << 50 << false
                            << "QWidget#rootWidget{background: #7Fffffff;border:0px;"
                               "border-radius:8px}";
        QTest::newRow("0") << 0 << false
                           << "QWidget#rootWidget{background: #00ffffff;border:0px;"
                              "border-radius:8px}";
        QTest::newRow("50 dark") << 50 << true
                                 << "QWidget#rootWidget{background: #7F202020;border:0px;"
                                    "border-radius:8px}";
    }

    void opacityStyleSheet()
    {
        QFETCH(int, opacity);
        QFETCH(bool, dark);
        QFETCH(QString, sheet);
        QCOMPARE(floatRootStyleSheet(opacity, 8, dark), sheet);
        QCOMPARE(hexString(5, 2), QStringLiteral("05"));
        QCOMPARE(hexString(4096, 2), QStringLiteral("1000"));
    }

    void opacityOfWindow()
    {
        FloatWindow window(appRecord(1001), nullptr, 8, 8);
        QCOMPARE(window.rootWidget()->styleSheet(), floatRootStyleSheet(100, 8, false));
        window.setOpacity(50, false);
        QVERIFY(storedConfig(1001).isEmpty());
        window.setOpacity(50, true);
        QCOMPARE(JSON(storedConfig(1001)).getInt("opacity"), 50);
        QCOMPARE(window.rootWidget()->styleSheet(), floatRootStyleSheet(50, 8, false));
        window.setDark(true);
        QCOMPARE(window.rootWidget()->styleSheet(), floatRootStyleSheet(50, 8, true));
        window.setDark(false);
        darkTheme = true;
        window.toggleTheme();
        QCOMPARE(window.rootWidget()->styleSheet(), floatRootStyleSheet(50, 8, true));
        darkTheme = false;
    }

    void shadowRings()
    {
        QCOMPARE(shadowAlphas(8), QVector<int>({33, 27, 22, 17, 13, 9, 5, 3}));
        QVERIFY(shadowAlphas(0).isEmpty());

        ShownFloat shown;
        FloatWindow& window = shown.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.rootWidget()->geometry(), QRect(8, 8, 284, 184));
        const QImage image = window.grab().toImage();
        const int y = image.height() / 2;
        const int outer = qAlpha(image.pixel(0, y));
        const int inner = qAlpha(image.pixel(7, y));
        QVERIFY2(outer > 0 && outer < 10, qPrintable(QString::number(outer)));
        QVERIFY2(inner > outer && inner < 60, qPrintable(QString::number(inner)));
        QCOMPARE(image.pixel(150, y), qRgba(255, 255, 255, 255)); // the root's background

        FloatWindow flat(appRecord(0), nullptr, 0, 8);
        flat.resize(200, 100);
        flat.show();
        QVERIFY(QTest::qWaitForWindowExposed(&flat));
        QCOMPARE(flat.rootWidget()->geometry(), QRect(0, 0, 200, 100));
    }

    // Over white, a ring of alpha a gives 255(1 - a) in black and that plus
    // 51a in the dark theme's #333333: the extra is a fifth of the darkening.
    void shadowRingColour()
    {
        const auto paint = [](bool dark) {
            QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            darkTheme = dark;
            QPainter painter(&image);
            paintShadowRings(painter, image.size(), 8, 0, 1);
            darkTheme = false;
            return image;
        };
        const QImage light = paint(false);
        const QImage dark = paint(true);
        int checked = 0;
        for (int x = 0; x < 8; ++x) {
            const int darkening = 255 - qRed(light.pixel(x, 20));
            if (darkening < 10)
                continue;
            const double extra = qRed(dark.pixel(x, 20)) - qRed(light.pixel(x, 20));
            // Each blended ring rounds once.
            QVERIFY2(qAbs(extra - 0.2 * darkening) <= 2.5,
                     qPrintable(QStringLiteral("x %1: %2 of %3").arg(x).arg(extra).arg(darkening)));
            QCOMPARE(qRed(dark.pixel(x, 20)), qBlue(dark.pixel(x, 20)));
            ++checked;
        }
        QVERIFY(checked > 0);
        QCOMPARE(dark.pixel(20, 20), light.pixel(20, 20));
    }

    // As a window with a layout of its own: the content's minimum is the
    // window's, at showing and when the content grows later, unless the
    // window's size is fixed.
    void floatWindowFitsContent()
    {
        FloatWindow window(appRecord(0), nullptr, 8, 8);
        auto* column = new VLayout(window.rootWidget());
        column->setContentsMargins(12, 12, 12, 12);
        auto* label = new BaseLabel(window.rootWidget(), QStringLiteral("A line of text wider "
                                                                        "than the window"));
        column->addWidget(label);
        window.setGeometry(100, 100, 120, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto fits = [&] {
            return label->width() >= label->minimumSizeHint().width() &&
                   label->height() >= label->minimumSizeHint().height();
        };
        QVERIFY(fits());
        QVERIFY(window.width() >= label->minimumSizeHint().width() + 2 * (12 + 8));
        QCOMPARE(window.minimumSize(), window.size());

        label->setText(label->text() + QStringLiteral(", and then some more"));
        QTRY_VERIFY(fits());

        FloatWindow fixed(appRecord(0), nullptr, 8, 8);
        auto* fixedColumn = new VLayout(fixed.rootWidget());
        fixedColumn->addWidget(new BaseLabel(fixed.rootWidget(), label->text()));
        fixed.setFixedSize(120, 40);
        fixed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixed));
        QCOMPARE(fixed.size(), QSize(120, 40));
    }

    void tipCoversRoot()
    {
        ShownFloat shown;
        shown.window.showTip(QStringLiteral("Copied"));
        BaseLabel* tip = shown.window.tipLabel();
        QVERIFY(tip->isVisible());
        QCOMPARE(tip->text(), QStringLiteral("Copied"));
        QCOMPARE(tip->size(), QSize(284, 184));
        shown.window.hideTip();
        QVERIFY(!tip->isVisible());
    }

    void fullScreenReturnsToNormal()
    {
        ShownFloat shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        shown.window.showFullScreen();
        QTRY_VERIFY(!shown.window.isFullScreen());
    }

    void dragMovesAfterThreshold()
    {
        ShownFloat shown;
        FloatWindow& window = shown.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint start = window.pos();
        const QPoint press = window.mapToGlobal(QPoint(150, 100));
        dragBy(window, press, {QPoint(6, 8)});
        QCOMPARE(window.pos(), start);
        dragBy(window, press, {QPoint(6, 8), QPoint(30, 20)});
        QCOMPARE(window.pos(), start + QPoint(30, 20));
        QVERIFY(!window.isMoving()); // released

        window.fixedPosition = true;
        const QPoint fixedAt = window.pos();
        dragBy(window, window.mapToGlobal(QPoint(150, 100)), {QPoint(40, 40)});
        QCOMPARE(window.pos(), fixedAt);
    }

    void borderDragResizes()
    {
        ShownFloat shown;
        FloatWindow& window = shown.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.fixedPosition = true; // resizing still works
        const QRect before = window.geometry();
        const QPoint edge = window.mapToGlobal(QPoint(295, 100));
        hover(window, edge);
        QCOMPARE(int(window.edgeRegion()), int(platform::FrameZone::Right));
        QCOMPARE(window.cursor().shape(), Qt::SizeHorCursor);
        dragBy(window, edge, {QPoint(25, 7)});
        QCOMPARE(window.geometry(), before.adjusted(0, 0, 25, 0));
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);

        window.setResizeable(false);
        hover(window, window.mapToGlobal(QPoint(2, 100)));
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    }

    // --- AppDialog ----------------------------------------------------------

    void makeBlocksUntilAnswered_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("confirm") << "OK" << int(AppDialog::Confirm);
        QTest::newRow("cancel") << "Cancel" << int(AppDialog::Cancel);
        QTest::newRow("extra") << "More" << int(AppDialog::Extra);
        QTest::newRow("escape") << "Escape" << int(AppDialog::Cancel);
    }

    void makeBlocksUntilAnswered()
    {
        QFETCH(QString, action);
        QFETCH(int, result);
        ShownFloat shown;
        FloatWindow& window = shown.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<AppDialog> dialog = new AppDialog(window.rootWidget(), "Delete", "Delete it?");
        dialog->addConfirm()->addCancel()->putExtra(QStringLiteral("More"));
        QSignalSpy confirmed(dialog.data(), &AppDialog::confirmed);
        QPointer<QWidget> overlay;
        bool registered = false;
        QTimer::singleShot(0, [&] {
            registered = window.dialog == dialog;
            overlay = dialog->overlay;
            if (action == "Escape")
                QTest::keyClick(dialog.data(), Qt::Key_Escape);
            else
                QTest::mouseClick(buttonWithText(dialog, action), Qt::LeftButton);
        });
        const testsupport::LoopWatchdog watchdog;
        QCOMPARE(dialog->make(true), result);
        QVERIFY(registered);
        QVERIFY(overlay);
        QCOMPARE(overlay->parentWidget(), window.rootWidget());
        QCOMPARE(overlay->size(), window.rootWidget()->size());
        QVERIFY(overlay->styleSheet().contains("rgba(0,0,0,0.2)"));
        QCOMPARE(window.dialog, nullptr);
        QCOMPARE(confirmed.count(), result == AppDialog::Confirm ? 1 : 0);
        QTRY_VERIFY(overlay.isNull());
        QTRY_VERIFY(dialog.isNull()); // closed and deleted
    }

    void escapeNeedsCancel()
    {
        auto* dialog = new AppDialog(nullptr, "Note", QString());
        QSignalSpy canceled(dialog, &AppDialog::canceled);
        dialog->make(false);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(canceled.count(), 0);
        QVERIFY(dialog->isVisible());
        dialog->setCancelable(true);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(canceled.count(), 1);
        QVERIFY(dialog->finished);
    }

    void closeBeforeFinishIsRefused()
    {
        QPointer<AppDialog> dialog = new AppDialog(nullptr, "Busy");
        QSignalSpy exited(dialog.data(), &AppDialog::exited);
        dialog->make(false);
        QVERIFY(!dialog->close());
        QCOMPARE(exited.count(), 1);
        QVERIFY(dialog->isVisible());
        dialog->setCancelOnExit();
        QSignalSpy canceled(dialog.data(), &AppDialog::canceled);
        QVERIFY(dialog->close());
        QCOMPARE(canceled.count(), 1);
        QCOMPARE(exited.count(), 2);
        QTRY_VERIFY(dialog.isNull());
    }

    void buttonArrangement()
    {
        QPointer<AppDialog> column = new AppDialog(nullptr, "Choose");
        column->addConfirm("Yes")->addCancel("No")->putExtra("Maybe");
        column->setExtraBold(false);
        column->make(false);
        QVERIFY(qobject_cast<QVBoxLayout*>(column->buttonLayout));
        QCOMPARE(layoutOrder(column->buttonLayout), QStringList({"Yes", "|", "Maybe", "|", "No"}));
        QCOMPARE(buttonWithText(column, "Yes")->font().weight(), 75);
        QCOMPARE(buttonWithText(column, "Maybe")->font().weight(), 50);
        QVERIFY(buttonWithText(column, "Yes")->styleSheet().contains("#43ae3c"));
        column->finish(AppDialog::Cancel);

        QPointer<AppDialog> row = new AppDialog(nullptr, "Choose");
        row->addConfirm("Yes")->addCancel("No")->putExtra("Maybe");
        row->setVertical(false)->make(false);
        QVERIFY(qobject_cast<QHBoxLayout*>(row->buttonLayout));
        QCOMPARE(layoutOrder(row->buttonLayout), QStringList({"Maybe", "|", "No", "Yes"}));
        row->finish(AppDialog::Cancel);

        QPointer<AppDialog> bare = new AppDialog(nullptr, "Note");
        bare->make(false);
        QCOMPARE(layoutOrder(bare->buttonLayout), QStringList({"OK"}));
        QVERIFY(!buttonWithText(bare, "OK")->styleSheet().contains("#43ae3c"));
        bare->finish(AppDialog::Confirm);

        QPointer<AppDialog> programOnly = new AppDialog(nullptr, "Note");
        int ran = 0;
        programOnly->addConfirm(QString(), [&ran] { ++ran; })->addCancel();
        programOnly->make(false);
        QCOMPARE(layoutOrder(programOnly->buttonLayout), QStringList({"Cancel"}));
        programOnly->finish(AppDialog::Cancel);

        QPointer<AppDialog> callback = new AppDialog(nullptr, "Note");
        callback->addConfirm([&ran] { ++ran; });
        QCOMPARE(callback->confirmText, QStringLiteral("OK"));
        callback->make(false);
        QTest::mouseClick(buttonWithText(callback, "OK"), Qt::LeftButton);
        QCOMPARE(ran, 1);
        QTRY_VERIFY(callback.isNull() && column.isNull() && row.isNull() && bare.isNull() &&
                    programOnly.isNull());
    }

    // The program's cancel forms: the text, and the callback before the
    // dialog finishes, by the button and by Escape alike.
    void cancelCallbacks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("default text, button") << QString() << "Cancel" << false;
        QTest::newRow("default text, Escape") << QString() << "Cancel" << true;
        QTest::newRow("own text, button") << "Not now"
                                          << "Not now" << false;
    }
    void cancelCallbacks()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(bool, byEscape);
        QPointer<AppDialog> dialog = new AppDialog(nullptr, "Note");
        bool finishedFirst = false;
        int ran = 0;
        const auto onCancel = [&] {
            ++ran;
            finishedFirst = dialog->finished;
        };
        if (text.isEmpty())
            dialog->addCancel(onCancel);
        else
            dialog->addCancel(text, onCancel);
        QCOMPARE(dialog->cancelText, shown);
        dialog->setCancelable(true)->make(false);
        if (byEscape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(buttonWithText(dialog, shown), Qt::LeftButton);
        QCOMPARE(ran, 1);
        QVERIFY(!finishedFirst);
        QTRY_VERIFY(dialog.isNull());
    }

    void heightFollowsContent()
    {
        QPointer<AppDialog> plain = new AppDialog(nullptr, "Note");
        plain->make(false);
        QCOMPARE(plain->height(), plain->getHeightHint());
        plain->finish();

        QPointer<AppDialog> longText =
            new AppDialog(nullptr, "Note", QString("word ").repeated(400));
        longText->make(false);
        QTRY_VERIFY(longText->messageView->height() > 100);
        QVERIFY(longText->height() <= 1.62 * longText->width());
        QCOMPARE(longText->height(), longText->getHeightHint());
        longText->finish();
        QTRY_VERIFY(plain.isNull() && longText.isNull());
    }

    void dialogPlacement_data()
    {
        QTest::addColumn<bool>("hasParent");
        QTest::addColumn<QRect>("parent");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QPoint>("expected");
        const QRect area(0, 24, 800, 576); // centre (399, 311)
        const QSize size(300, 150);
        // 128 pt are 170 px at 96 dpi.
        QTest::newRow("low parent: below it")
            << true << QRect(100, 100, 500, 60) << area << size << true << QPoint(199, 175);
        QTest::newRow("169 px: still below")
            << true << QRect(100, 100, 500, 169) << area << size << true << QPoint(199, 284);
        QTest::newRow("170 px: centred on it")
            << true << QRect(100, 100, 500, 170) << area << size << true << QPoint(199, 109);
        QTest::newRow("tall parent: centred on it")
            << true << QRect(100, 100, 500, 400) << area << size << true << QPoint(199, 224);
        QTest::newRow("odd sizes: halves truncated") << true << QRect(100, 100, 501, 401) << area
                                                     << QSize(301, 151) << true << QPoint(200, 225);
        QTest::newRow("maximised parent: centred on the area")
            << true << area << area << size << true << QPoint(249, 236);
        QTest::newRow("parent beyond the area: centred on the area")
            << true << QRect(-4, 20, 808, 584) << area << size << true << QPoint(249, 236);
        QTest::newRow("parent over part of the area")
            << true << QRect(0, 24, 800, 500) << area << size << true << QPoint(249, 198);
        QTest::newRow("no parent: centred on the area")
            << false << QRect() << area << size << true << QPoint(249, 236);
        QTest::newRow("no parent, no screen")
            << false << QRect() << QRect() << size << false << QPoint();
    }

    void dialogPlacement()
    {
        QFETCH(bool, hasParent);
        QFETCH(QRect, parent);
        QFETCH(QRect, area);
        QFETCH(QSize, size);
        QFETCH(bool, placed);
        const std::optional<QPoint> position = dialogPosition(
            hasParent ? std::optional<QRect>(parent) : std::nullopt, area, size, 170);
        QCOMPARE(position.has_value(), placed);
        if (placed)
            QTEST(*position, "expected");
    }

    void dialogWidening_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("widened");
        QTest::newRow("low") << 480 << 300 << 480;
        QTest::newRow("just within 1.618") << 480 << 776 << 480;
        QTest::newRow("just beyond 1.618") << 480 << 777 << 863; // sqrt(745920) = 863.7
        QTest::newRow("exact root") << 100 << 162 << 180;
        QTest::newRow("far beyond") << 300 << 1000 << 774; // sqrt(600000) = 774.6
    }

    void dialogWidening()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QTEST(widenedDialogWidth(width, height), "widened");
    }

    void centredOverMaximisedParent()
    {
        AppWindow window(appRecord(0));
        // The offscreen platform does not maximise: cover the area as a maximised window does.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(area);
        QVERIFY(window.geometry().contains(area));
        QPointer<AppDialog> dialog = new AppDialog(&window, "Note");
        dialog->make(false);
        QCOMPARE(dialog->pos(), QPoint(area.center().x() - dialog->width() / 2,
                                       area.center().y() - dialog->height() / 2));
        dialog->finish();
        QTRY_VERIFY(dialog.isNull());
    }

    void placedBelowLowParent()
    {
        AppWindow bar(appRecord(0));
        bar.setGeometry(100, 100, 500, 60);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QPointer<AppDialog> dialog = new AppDialog(&bar, "Note");
        dialog->make(false);
        QCOMPARE(dialog->pos(), QPoint(bar.geometry().center().x() - dialog->width() / 2,
                                       bar.geometry().bottom() + 16));
        QCOMPARE(bar.dialogOverlay, dialog->overlay); // an AppWindow keeps it at its size
        bar.resize(520, 60);
        QCOMPARE(dialog->overlay->size(), QSize(520, 60));
        dialog->finish();
        QCOMPARE(bar.dialogOverlay, nullptr);
        QTRY_VERIFY(dialog.isNull());
    }

    void answeredDialogTellsItsWindow()
    {
        // The window hears of the answer once, with its dialog slot already free.
        struct Window final : AppWindow
        {
            using AppWindow::AppWindow;
            QList<AppDialog*> slotWhenTold;
            void closeDialog() override { slotWhenTold << dialog; }
        };
        Window window(appRecord(0));
        window.setGeometry(100, 100, 500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<AppDialog> dialog = new AppDialog(&window, "Note");
        dialog->make(false);
        QCOMPARE(window.dialog, dialog.data());
        dialog->finish();
        dialog->finish();
        QCOMPARE(window.slotWhenTold, QList<AppDialog*>({nullptr}));
        QTRY_VERIFY(dialog.isNull());
    }

    void windowUnderDialogTakesNoInput()
    {
        ShownFloat shown;
        FloatWindow& window = shown.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* child = new BaseWidget(window.rootWidget());
        child->setGeometry(10, 10, 50, 50);
        child->show();
        child->setAcceptResize(true);
        child->setAcceptKeyPress(true);
        child->installEventFilter(&window);
        window.setAcceptMousePress(true);
        QSignalSpy resized(child, &BaseWidget::resized);
        QSignalSpy keys(child, &BaseWidget::keyPressed);
        QSignalSpy presses(&window, &FloatWindow::mousePressed);

        QPointer<AppDialog> dialog = new AppDialog(&window, "Note");
        dialog->make(false);
        QTest::keyClick(child, Qt::Key_A);
        QCOMPARE(keys.count(), 0);
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(150, 150));
        QCOMPARE(presses.count(), 0);
        child->resize(60, 60); // not input: goes through
        QCOMPARE(resized.count(), 1);
        QPointer<BaseWidget> going = child;
        child->deleteLater();
        QCoreApplication::sendPostedEvents(child, QEvent::DeferredDelete);
        QVERIFY(going.isNull());

        dialog->finish();
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(150, 150));
        QCOMPARE(presses.count(), 1);
        QTRY_VERIFY(dialog.isNull());
    }

    void parentDeletedWhileBlocking()
    {
        auto* window = new FloatWindow(appRecord(0), nullptr, 8, 8);
        window->setGeometry(100, 100, 300, 200);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QPointer<AppDialog> dialog = new AppDialog(window, "Note", "Going away");
        dialog->addConfirm();
        QTimer::singleShot(0, [window] { delete window; });
        const testsupport::LoopWatchdog watchdog;
        QCOMPARE(dialog->make(true), int(AppDialog::Cancel));
        QVERIFY(dialog.isNull());
    }

    // Two dialogs up over one window, the later holding its slot: the window
    // going takes both, and neither reaches back into it.
    void parentDeletedUnderTwoDialogs()
    {
        auto* window = new FloatWindow(appRecord(0), nullptr, 8, 8);
        window->setGeometry(100, 100, 300, 200);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QPointer<AppDialog> first = new AppDialog(window, "First", "Earlier");
        first->addConfirm()->make(false);
        QPointer<AppDialog> second = new AppDialog(window, "Second", "Later");
        second->addConfirm()->make(false);
        QCOMPARE(window->dialog, second.data());
        delete window;
        QVERIFY(first.isNull());
        QVERIFY(second.isNull());
    }

    void dialogInterface()
    {
        QCOMPARE(testsupport::ownSignatures(FloatWindow::staticMetaObject, QMetaMethod::Slot),
                 QStringList({"tipChange()", "toggleTheme()", "onScreenChanged()"}));
        const QMetaObject& meta = AppDialog::staticMetaObject;
        QCOMPARE(testsupport::ownSignatures(meta, QMetaMethod::Signal),
                 QStringList({"confirmed()", "canceled()", "onExtra()", "exited()"}));
        QCOMPARE(testsupport::ownSignatures(meta, QMetaMethod::Slot),
                 QStringList({"onScreenChanged()",
                              "setCloseOnConfirm(bool)",
                              "setCloseOnCancel(bool)",
                              "setCloseOnExtra(bool)",
                              "clickURL(QString)",
                              "clickURL(QUrl)",
                              "make(bool)",
                              "make()",
                              "block()",
                              "unblock()",
                              "adjustContentHeight()",
                              "putExtra(QString)",
                              "addCustomerView(QWidget*)",
                              "addConfirm(QString)",
                              "addConfirm()",
                              "addCancel(QString)",
                              "addCancel()",
                              "toggleTheme()",
                              "confirm()",
                              "cancel()",
                              "extra()",
                              "setCancelOnExit()",
                              "setConfirmBold(bool)",
                              "setExtraBold(bool)",
                              "setCancelBold(bool)",
                              "setVertical(bool)",
                              "setCancelable(bool)",
                              "finish(AppDialog::Result)",
                              "finish()",
                              "getHeightHint()"}));
        QCOMPARE(testsupport::constructors(meta),
                 QStringList({"AppDialog(QWidget*,QString,QString,bool)",
                              "AppDialog(QWidget*,QString,QString)", "AppDialog(QWidget*,QString)",
                              "AppDialog(QWidget*)", "AppDialog()"}));
        AppDialog dialog;
        QCOMPARE(dialog.title, QStringLiteral("Tip"));
        QCOMPARE(dialog.addConfirm(QString())->confirmText, QStringLiteral("OK"));
        QCOMPARE(dialog.addCancel()->cancelText, QStringLiteral("Cancel"));
        QCOMPARE(dialog.objectName(), QStringLiteral("AppDialog"));
        QCOMPARE(dialog.minimumWidth(), 480); // 360 pt without a parent window
        QCOMPARE(dialog.minimumHeight(), 133);
    }

    void appWindowInterface()
    {
        const QMetaObject& meta = AppWindow::staticMetaObject;
        QCOMPARE(testsupport::ownSignatures(meta, QMetaMethod::Signal),
                 QStringList({"windowStateChanged()", "activeStateChanged()",
                              "topHintChanged(bool,bool)"}));
        QCOMPARE(testsupport::ownSignatures(meta, QMetaMethod::Slot),
                 QStringList({"needShowDefault()",
                              "isBusing()",
                              "invalidApp()",
                              "markInvalidApp()",
                              "setTopHint(bool,bool,bool)",
                              "setTopHint(bool,bool)",
                              "setTopHint(bool)",
                              "syncConfig()",
                              "restoreLastWindow(int,int,int,int,QPoint)",
                              "restoreLastWindow(int,int,int,int)",
                              "restoreLastWindow(int,int,int)",
                              "restoreLastWindow(int,int)",
                              "restoreLastWindow(int)",
                              "restoreLastWindow()",
                              "getLastRect()",
                              "setResizeable(bool)",
                              "setResizeable()",
                              "closeDialog()",
                              "showDialog()",
                              "isResizeable()",
                              "getAppPath()",
                              "getIconPath()",
                              "getIconPath(const AppInfo*)",
                              "getIcon(const AppInfo*,int)",
                              "getAppPath(const AppInfo*)",
                              "hideApp()",
                              "unhideWithoutActivation()",
                              "clipboardChangeCount()",
                              "isApplicationActive()",
                              "setMousePos(int,int)"}));
    }

    void quitAnswersCancel()
    {
        // Quitting outside exec() would leave every later event loop
        // returning at once, whatever test comes next.
        const auto clearQuit = qScopeGuard(testsupport::clearQuitRequest);
        QPointer<AppDialog> dialog = new AppDialog(nullptr, "Note");
        dialog->addConfirm();
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        const testsupport::LoopWatchdog watchdog;
        QCOMPARE(dialog->make(true), int(AppDialog::Cancel));
        QVERIFY(!dialog || dialog->finished);
    }

private:
    // The program's application object records held buttons; tests do it here.
    static void hover(FloatWindow& window, const QPoint& global)
    {
        QCursor::setPos(global);
        QTest::mouseMove(window.windowHandle(), window.mapFromGlobal(global));
    }

    static void dragBy(FloatWindow& window, const QPoint& press, const QList<QPoint>& steps)
    {
        QWindow* handle = window.windowHandle();
        hover(window, press);
        QTest::mousePress(handle, Qt::LeftButton, {}, window.mapFromGlobal(press));
        pressedMouseButtons.insert(Qt::LeftButton);
        for (const QPoint& step : steps)
            hover(window, press + step);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, window.mapFromGlobal(QCursor::pos()));
        pressedMouseButtons.remove(Qt::LeftButton);
    }
};

BRIMLET_TEST_MAIN(TestWindows)
#include "tst_windows.moc"
