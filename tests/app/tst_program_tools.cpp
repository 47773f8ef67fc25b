// The tools the real program starts by hand: the snipping tool by F1, the
// sticky launcher's float icon dragged, and a tile's menu putting a tool on
// the launcher.
#include "core/data/codec.h"
#include "core/data/paths.h"
#include "support/filebytes.h"
#include "support/testenvironment.h"
#include "support/traystandin.h"
#include "support/xkeys.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest>

// After Qt: X11 defines names Qt uses.
#include "programfixture.h"

using namespace programdriving;

class TestProgramTools final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useNoService(); }

    void cleanup() { forgetTheRun(); }

    // snipping tool: F1 freezes the desktop; F1 again, with the overlay up,
    // puts it away instead of freezing a second time.
    void f1OpensTheSnippingToolOnce()
    {
        TrayStandIn tray;
        Brimlet first({QStringLiteral("--mode=startup")});
        QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
        testsupport::pressKeys({QStringLiteral("F1")});
        QVERIFY2(first.waitFor(QStringLiteral("desktop 1280x1024 frozen")),
                 qPrintable(first.output()));
        testsupport::pressKeys({QStringLiteral("F1")});
        QTest::qWait(500);
        QCOMPARE(first.count(QStringLiteral("frozen")), 1);
        // It was put away: the next F1 freezes anew.
        testsupport::pressKeys({QStringLiteral("F1")});
        QVERIFY2(first.waitFor(QStringLiteral("frozen")), qPrintable(first.output()));
        QCOMPARE(first.count(QStringLiteral("frozen")), 2);
        testsupport::pressKeys({QStringLiteral("Escape")});
    }

    // sticky launcher: the start's preload shows the panel with its stored
    // float icon (an opaque tile without a compositor); dragging the icon
    // moves it and stores where it was let go; dragging a tile out of the
    // panel floats it where it is let go.
    void stickyLauncherFloatIcon()
    {
        const QString file = QDir::homePath() + QStringLiteral("/notes.txt");
        const QString other = QDir::homePath() + QStringLiteral("/todo.txt");
        QVERIFY(testsupport::writeBytes(file, "x"));
        QVERIFY(testsupport::writeBytes(other, "y"));
        QVERIFY(writeEdbFile(QStringLiteral(R"({"fileList":["%2","%1"],"floatList":[)"
                                            R"({"path":"%1","x":300,"y":200,"fixed":0}]})")
                                 .arg(file, other)
                                 .toUtf8(),
                             appConfigPath(1001), true));
        TrayStandIn tray;
        Brimlet first({QStringLiteral("--mode=startup")});
        // The whole start and the preload in one wait: the bound of the two
        // waits the other tests make.
        QVERIFY2(first.waitFor(QStringLiteral("tools preloaded"), 120000),
                 qPrintable(first.output()));
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("StickyLauncher")).size(), 1,
                                  10000);
        QScreen* screen = QGuiApplication::primaryScreen();
        const auto pixel = [screen](int x, int y) {
            return screen->grabWindow(0, x, y, 1, 1).toImage().pixel(0, 0);
        };
        const QRgb tile = qRgb(0x30, 0x30, 0x30);
        QTRY_COMPARE_WITH_TIMEOUT(pixel(302, 202), tile, 10000);
        screen->grabWindow(0).save(QStringLiteral("/tmp/brimlet-program-launcher.png"));
        QCOMPARE(pixel(300, 200), qRgb(0x80, 0x80, 0x80));

        const auto xdotool = [](const QStringList& args) {
            QProcess run;
            run.start(QStringLiteral("xdotool"), args);
            QVERIFY(run.waitForFinished(10000));
        };
        xdotool({"mousemove", "310", "210"});
        xdotool({"mousedown", "1"});
        for (const int step : {20, 60, 100})
            xdotool({"mousemove", QString::number(310 + step), QString::number(210 + step)});
        xdotool({"mouseup", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(pixel(402, 302), tile, 10000);
        QVERIFY(pixel(302, 202) != tile);
        QTRY_VERIFY_WITH_TIMEOUT(
            readEdbFile(appConfigPath(1001)).contains(R"("x":400,"y":300,"fixed":0)"), 10000);

        // The first tile, dragged out of the panel with Ctrl held.
        const QString panel = visibleWindows(QStringLiteral("StickyLauncher")).value(0);
        const QStringList geometry =
            xdotoolOutput({"getwindowgeometry", "--shell", panel}).split('\n');
        const int panelX = geometry.filter(QRegularExpression("^X=")).value(0).mid(2).toInt();
        const int panelY = geometry.filter(QRegularExpression("^Y=")).value(0).mid(2).toInt();
        xdotool({"mousemove", QString::number(panelX + 40), QString::number(panelY + 40)});
        xdotool({"keydown", "ctrl"});
        xdotool({"mousedown", "1"});
        for (int step = 1; step <= 6; ++step) {
            xdotool({"mousemove", QString::number(panelX + 40 - step * 60),
                     QString::number(panelY + 40 - step * 30)});
        }
        xdotool({"mouseup", "1"});
        xdotool({"keyup", "ctrl"});
        // It floats with its top left corner where the cursor held the tile.
        const QPoint dropped(panelX + 40 - 360, panelY + 40 - 180);
        const QRect corners(dropped - QPoint(64, 64), QSize(65, 65));
        const auto floatedAtDrop = [&] {
            const QJsonArray floats = QJsonDocument::fromJson(readEdbFile(appConfigPath(1001)))
                                          .object()
                                          .value("floatList")
                                          .toArray();
            const QJsonObject made = floats.at(1).toObject();
            return floats.size() == 2 && made.value("path").toString() == other &&
                   corners.contains(made.value("x").toInt(), made.value("y").toInt());
        };
        QTRY_VERIFY_WITH_TIMEOUT(floatedAtDrop(), 10000);
        QVERIFY2(first.process().state() == QProcess::Running, qPrintable(first.output()));
    }

    // A tool tile's menu in the main window puts the tool on the launcher
    // ("Sticky Window") or on the desktop as a float icon ("Float Widget").
    void tileMenuAddsToTheLauncher()
    {
        ServedCatalogue service;
        Brimlet first(QStringList{});
        // A start takes most of a minute on a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(first.count(QStringLiteral("catalogue of 7 tools")) == 1, 60000);
        QVERIFY(first.waitFor(QStringLiteral("tools preloaded")));
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(window = visibleWindows(QStringLiteral("Brimlet")).value(0)).isEmpty(), 30000);
        const QStringList geometry =
            xdotoolOutput({"getwindowgeometry", "--shell", window}).split('\n');
        const int x = geometry.filter(QRegularExpression("^X=")).value(0).mid(2).toInt();
        const int y = geometry.filter(QRegularExpression("^Y=")).value(0).mid(2).toInt();
        const auto stored = [](const char* list) {
            return QJsonDocument::fromJson(readEdbFile(appConfigPath(1001)))
                .object()
                .value(QLatin1String(list))
                .toArray();
        };
        // The first tile is the tool 2001; its menu: Open, Open New Window,
        // Send To, Sticky Window, Float Widget.
        for (const int downs : {4, 5}) {
            QTest::qWait(300);
            QProcess::execute(QStringLiteral("xdotool"), {"mousemove", QString::number(x + 40),
                                                          QString::number(y + 130), "click", "3"});
            QTest::qWait(500);
            QStringList keys;
            for (int i = 0; i < downs; ++i)
                keys << QStringLiteral("Down");
            keys << QStringLiteral("Return");
            testsupport::pressKeys(keys);
        }
        QTRY_COMPARE_WITH_TIMEOUT(stored("fileList"), QJsonArray{":app/2001"}, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(stored("floatList").at(0).toObject().value("path").toString(),
                                  QStringLiteral(":app/2001"), 10000);
        QVERIFY(!visibleWindows(QStringLiteral("StickyLauncher")).isEmpty());
        QVERIFY2(first.process().state() == QProcess::Running, qPrintable(first.output()));
    }
};

BRIMLET_TEST_MAIN(TestProgramTools)
#include "tst_program_tools.moc"
