#include "support/fixturehttpserver.h"
#include "support/testenvironment.h"

#include "core/codec.h"
#include "core/globals.h"
#include "core/hosts.h"
#include "core/json.h"
#include "core/paths.h"
#include "widget/appwindow.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMetaMethod>
#include <QScreen>
#include <QSignalSpy>

using testsupport::FixtureHttpServer;
using testsupport::FixtureResponse;

namespace {

QStringList ownSignatures(const QMetaObject& meta, QMetaMethod::MethodType type)
{
    QStringList list;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == type)
            list << QString::fromLatin1(meta.method(i).methodSignature());
    }
    return list;
}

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
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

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

        AppWindow again(appRecord(1001));
        again.restoreLastWindow();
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
        QCOMPARE(window.geometry(),
                 QRect(area.center() - QPoint(120, 150), QSize(240, 300)));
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

    void iconQueueStoresPicturesOnly()
    {
        FixtureHttpServer server;
        baseUrl = server.url("/v1");
        server.setRoute("/v1/icon/good.png", FixtureResponse::ok(container(pngBytes())));
        server.setRoute("/v1/icon/bad.png", FixtureResponse::ok("<html>error</html>"));
        QList<int> ready;
        setAppIconReadyHandler([&ready](const AppInfo* info) { ready << info->id; });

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

        // A stored icon without a newer version is not fetched again.
        AppWindow::getIcon(&good, 16);
        QTest::qWait(100);
        QCOMPARE(server.requestCount(), 2);
        setAppIconReadyHandler(nullptr);
    }

    void appWindowInterface()
    {
        const QMetaObject& meta = AppWindow::staticMetaObject;
        QCOMPARE(ownSignatures(meta, QMetaMethod::Signal),
                 QStringList({"windowStateChanged()", "activeStateChanged()",
                              "topHintChanged(bool,bool)"}));
        QCOMPARE(ownSignatures(meta, QMetaMethod::Slot),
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
};

BRIMLET_TEST_MAIN(TestWindows)
#include "tst_windows.moc"
