// Pictures of the real program as a user meets it, for looking at by hand
// (not a test; scripts/screens.sh runs it): each window, page, menu, dialog
// and toast, in the light and the dark theme, in English and in Chinese.
// It drives the program through the X server (xdotool) under a window
// manager, with HOME in a temporary folder and the fixture catalogue as the
// service; the pictures go to $BRIMLET_SCREENS (default /tmp/brimlet-screens).
#include "core/data/codec.h"
#include "core/data/paths.h"
#include "programdriving.h"
#include "support/filebytes.h"
#include "support/imagebytes.h"
#include "support/testenvironment.h"
#include "support/windowmanager.h"
#include "support/xkeys.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QtTest>

#include <memory>

using namespace programdriving;

namespace {

// A mouse action through the X server ("mousemove", x, y, "click", "1").
void xdotool(const QStringList& args)
{
    QProcess::execute(QStringLiteral("xdotool"), args);
}

void clickAt(const QPoint& at, int button = 1, int repeat = 1)
{
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat),
             QString::number(button)});
}

// The program's visible windows (popups included), by its process id.
QList<QRect> programWindows(qint64 pid)
{
    QList<QRect> rects;
    for (const QString& id :
         xdotoolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--pid"), QString::number(pid)})
             .split('\n', Qt::SkipEmptyParts)) {
        const XWindowState state = xWindowState(id);
        // Qt's own helper windows are 1x1 or off screen.
        if (state.viewable && state.geometry.width() > 2 && state.geometry.height() > 2)
            rects << state.geometry;
    }
    return rects;
}

// The first of the program's windows that is not among `before`.
QRect newWindow(qint64 pid, const QList<QRect>& before)
{
    for (const QRect& rect : programWindows(pid)) {
        if (!before.contains(rect))
            return rect;
    }
    return QRect();
}

// Puts `path` on the clipboard as `type` through xclip, which keeps serving
// it until another owner takes the clipboard.
void offerClipboard(const QString& type, const QString& path)
{
    QProcess::execute(QStringLiteral("xclip"),
                      {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                       QStringLiteral("-t"), type, QStringLiteral("-i"), path});
}

} // namespace

class ProgramScreens final : public QObject
{
    Q_OBJECT

    QString m_out;
    QString m_variant;
    std::unique_ptr<testsupport::WindowManager> m_wm;

    // The screen, cut to the program's windows (or whole with `whole`).
    void shoot(const QString& name, qint64 pid, bool whole = false)
    {
        QTest::qWait(700); // fades, slides and delayed icons
        shootArea(name, pid, whole, QRect());
    }

    // At once, cut to `area` when given: finding the windows takes a
    // process per window, longer on a loaded machine than a toast lasts.
    void shootArea(const QString& name, qint64 pid, bool whole, QRect area)
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!whole && area.isEmpty()) {
            for (const QRect& rect : programWindows(pid))
                area |= rect;
        }
        area = whole || area.isEmpty() ? screen->geometry()
                                       : area.adjusted(-24, -24, 24, 24) & screen->geometry();
        const QString file = QStringLiteral("%1/%2-%3.png").arg(m_out, name, m_variant);
        QVERIFY2(screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file),
                 qPrintable(file));
        qInfo().noquote() << file;
    }

    static QRect windowNamed(const QString& name)
    {
        const QString id = visibleWindows(name).value(0);
        return id.isEmpty() ? QRect() : xWindowState(id).geometry;
    }

private slots:
    void initTestCase()
    {
        m_out = qEnvironmentVariable("BRIMLET_SCREENS", QStringLiteral("/tmp/brimlet-screens"));
        QVERIFY(QDir().mkpath(m_out));
        m_wm = std::make_unique<testsupport::WindowManager>();
        QVERIFY2(m_wm->isRunning(), "openbox did not start");
        qputenv("BRIMLET_SERVICE_HOSTS", "http://127.0.0.1:9");
    }

    void cleanupTestCase() { m_wm.reset(); }

    void init()
    {
        QFETCH(bool, dark);
        QFETCH(QString, locale);
        m_variant = QStringLiteral("%1-%2").arg(
            dark ? QStringLiteral("dark") : QStringLiteral("light"), locale.left(2));
        QDir(dataDirPath()).removeRecursively();
        // The theme chosen in the settings; start with the system already on,
        // so that its offer does not cover the windows. Flags are stored as
        // 0 and 1: JSON true and false read as their setting's default.
        QVERIFY(writeEdbFile(
            QStringLiteral(R"({"theme":%1,"runAtStartup":1})").arg(dark ? 2 : 1).toUtf8(),
            globalConfigPath(), true));
        const QByteArray name = locale.toLatin1() + ".UTF-8";
        qputenv("LC_ALL", name);
        qputenv("LANG", name);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("960"), QStringLiteral("540")});
    }

    void cleanup()
    {
        qputenv("BRIMLET_SERVICE_HOSTS", "http://127.0.0.1:9");
        qputenv("LC_ALL", "C.UTF-8");
        qputenv("LANG", "C.UTF-8");
    }

    void variants_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("locale");
        QTest::newRow("light-en") << false << QStringLiteral("en_US");
        QTest::newRow("dark-en") << true << QStringLiteral("en_US");
        QTest::newRow("light-zh") << false << QStringLiteral("zh_CN");
        QTest::newRow("dark-zh") << true << QStringLiteral("zh_CN");
    }

    // The main window: the tool grid, its menus, the settings and about
    // pages, and a script tool started from its tile.
    void mainWindow_data() { variants_data(); }
    void mainWindow()
    {
        ServedCatalogue service;
        Brimlet program(QStringList{});
        const qint64 pid = program.process().processId();
        // The catalogue is served from this process: wait with its events running.
        QTRY_VERIFY_WITH_TIMEOUT(program.count(QStringLiteral("catalogue of ")) == 1, 30000);
        QRect main;
        QTRY_VERIFY_WITH_TIMEOUT(!(main = windowNamed(QStringLiteral("Brimlet"))).isEmpty(), 10000);
        QTest::qWait(2000); // icons come tile by tile
        shoot(QStringLiteral("main"), pid);

        // The menu button, at the left of the search field.
        const QPoint menuButton(main.left() + 24, main.top() + 52);
        clickAt(menuButton);
        shoot(QStringLiteral("main-menu"), pid);
        testsupport::pressKeys({QStringLiteral("Escape")});

        const QPoint tile(main.left() + 40, main.top() + 140);
        clickAt(tile, 3);
        shoot(QStringLiteral("main-tile-menu"), pid);
        testsupport::pressKeys({QStringLiteral("Escape")});

        // The menu's entries, Settings and About; the page's arrow leads back.
        for (const auto& [page, entry] :
             {std::pair{"settings", QPoint(71, 98)}, std::pair{"about", QPoint(65, 141)}}) {
            clickAt(menuButton);
            QTest::qWait(500);
            clickAt(main.topLeft() + entry);
            shoot(QStringLiteral("main-") + QLatin1String(page), pid);
            if (QLatin1String(page) == QLatin1String("settings")) {
                // The shortcuts section, under the other two.
                clickAt(main.topLeft() + QPoint(51, 199));
                shoot(QStringLiteral("main-settings-shortcuts"), pid);
            }
            clickAt(main.topLeft() + QPoint(23, 54));
            QTest::qWait(500);
        }

        // A script tool from its tile, in a window of its own.
        const int windows = programWindows(pid).size();
        clickAt(tile, 1, 2);
        QTRY_VERIFY_WITH_TIMEOUT(programWindows(pid).size() > windows, 20000);
        shoot(QStringLiteral("tool"), pid);
    }

    // The quick search: the favourites, results, their menus and the
    // settings.
    void quickSearch_data() { variants_data(); }
    void quickSearch()
    {
        const QString desktop = QDir::homePath() + QStringLiteral("/Desktop");
        QVERIFY(QDir().mkpath(desktop));
        for (const char* name :
             {"quarterly-report-2026-final-version.txt", "quarterly.pdf", "quarter notes.md"})
            QVERIFY(testsupport::writeBytes(desktop + '/' + QLatin1String(name), "x"));
        TrayStandIn tray;
        Brimlet program({QStringLiteral("--mode=startup")});
        const qint64 pid = program.process().processId();
        QVERIFY2(program.waitFor(QStringLiteral("tools preloaded")), qPrintable(program.output()));

        testsupport::pressKeys({QStringLiteral("ctrl+space")});
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = activeWindow()).isEmpty() &&
                                     windowPid(window) == QString::number(pid),
                                 10000);
        const QRect search = xWindowState(window).geometry;
        shoot(QStringLiteral("search-favorites"), pid);
        clickAt(QPoint(search.center().x(), search.bottom() - 20), 3);
        shoot(QStringLiteral("search-favorites-menu"), pid);
        testsupport::pressKeys({QStringLiteral("Escape")});

        typeText(QStringLiteral("quar"));
        shoot(QStringLiteral("search-results"), pid);
        clickAt(QPoint(search.center().x(), search.top() + 90), 3);
        shoot(QStringLiteral("search-result-menu"), pid);
        testsupport::pressKeys({QStringLiteral("Escape")});
        testsupport::pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        typeText(QStringLiteral("12*3.5"));
        shoot(QStringLiteral("search-calculator"), pid);

        // The settings icon, at the top bar's right end. A click while the
        // window still shrinks back from the calculator's row can miss.
        testsupport::pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        const QList<QRect> before = programWindows(pid);
        QRect settings;
        for (int attempt = 0; attempt < 5 && settings.isEmpty(); ++attempt) {
            clickAt(QPoint(search.right() - 30, search.top() + 30));
            QTest::qWaitFor([&] { return !(settings = newWindow(pid, before)).isEmpty(); }, 3000);
        }
        QVERIFY2(!settings.isEmpty(), "the search settings did not open");
        shoot(QStringLiteral("search-settings"), pid);
        testsupport::pressKeys({QStringLiteral("Escape")});
    }

    // The first start's offer to start with the system, over the first
    // tool shown.
    void startupPrompt_data() { variants_data(); }
    void startupPrompt()
    {
        QVERIFY(writeEdbFile(QStringLiteral(R"({"theme":%1,"runAtStartup":0})")
                                 .arg(m_variant.startsWith(QLatin1String("dark")) ? 2 : 1)
                                 .toUtf8(),
                             globalConfigPath(), true));
        TrayStandIn tray;
        Brimlet program({QStringLiteral("--mode=startup")});
        const qint64 pid = program.process().processId();
        QVERIFY2(program.waitFor(QStringLiteral("tools preloaded")), qPrintable(program.output()));
        const QList<QRect> before = programWindows(pid);
        testsupport::pressKeys({QStringLiteral("ctrl+space")});
        // The offer comes with the window's first show, in a window of its
        // own beside the quick search.
        QTRY_VERIFY2_WITH_TIMEOUT(programWindows(pid).size() >= before.size() + 2,
                                  "no offer to start with the system was shown", 10000);
        shoot(QStringLiteral("startup-prompt"), pid);
    }

    // The tray icon's menu, in a real tray host (trayer) at the top right.
    void trayMenu_data() { variants_data(); }
    void trayMenu()
    {
        QProcess trayer;
        const QString panel = startTrayHost(trayer, 10000);
        QVERIFY2(!panel.isEmpty(), "no tray host (trayer) showed its panel");
        Brimlet program({QStringLiteral("--mode=startup")});
        const qint64 pid = program.process().processId();
        QVERIFY2(program.waitFor(QStringLiteral("tools preloaded")), qPrintable(program.output()));
        // The icon docked: the panel grew from nothing to the icon's size.
        QRect icon;
        QTRY_VERIFY_WITH_TIMEOUT((icon = xWindowState(panel).geometry).width() >= 16, 10000);
        const QList<QRect> before = programWindows(pid);
        QRect menu;
        for (int attempt = 0; attempt < 5 && menu.isEmpty(); ++attempt) {
            clickAt(icon.center(), 3);
            QTest::qWaitFor([&] { return !(menu = newWindow(pid, before)).isEmpty(); }, 3000);
        }
        QVERIFY2(!menu.isEmpty(), "the tray menu did not open");
        shoot(QStringLiteral("tray-menu"), pid);
        testsupport::pressKeys({QStringLiteral("Escape")});
        program.process().kill();
        program.process().waitForFinished(10000);
        trayer.terminate();
        trayer.waitForFinished(5000);
    }

    // The clipboard history with a text, a picture and a file list, its
    // menu and a toast.
    void clipboard_data() { variants_data(); }
    void clipboard()
    {
        const QString home = QDir::homePath();
        QVERIFY(testsupport::writeBytes(home + QStringLiteral("/text.txt"),
                                        "A line of text copied from somewhere, long enough to "
                                        "run past the row's right end, and a second sentence."));
        QImage picture(240, 120, QImage::Format_RGB32);
        picture.fill(QColor(0x3c, 0x8d, 0xbc));
        QPainter(&picture).fillRect(20, 20, 90, 80, QColor(0xf3, 0x9c, 0x12));
        QVERIFY(picture.save(home + QStringLiteral("/picture.png")));
        QVERIFY(testsupport::writeBytes(home + QStringLiteral("/files.txt"),
                                        "file://" + home.toUtf8() + "/text.txt\nfile://" +
                                            home.toUtf8() + "/picture.png\n"));

        TrayStandIn tray;
        Brimlet program({QStringLiteral("--mode=startup")});
        const qint64 pid = program.process().processId();
        QVERIFY2(program.waitFor(QStringLiteral("tools preloaded")), qPrintable(program.output()));
        for (const auto& [type, file] :
             {std::pair{"text/plain", "text.txt"}, std::pair{"image/png", "picture.png"},
              std::pair{"text/uri-list", "files.txt"}}) {
            offerClipboard(QLatin1String(type), home + '/' + QLatin1String(file));
            QTest::qWait(1500); // the history's quiet time, then its read
        }
        const QList<QRect> before = programWindows(pid);
        testsupport::pressKeys({QStringLiteral("ctrl+grave")});
        QRect clip;
        QTRY_VERIFY_WITH_TIMEOUT(!(clip = newWindow(pid, before)).isEmpty(), 10000);
        shoot(QStringLiteral("clipboard"), pid);
        clickAt(QPoint(clip.center().x(), clip.top() + 110), 3);
        shoot(QStringLiteral("clipboard-row-menu"), pid);
        testsupport::pressKeys({QStringLiteral("Escape")});
        // The pin button, pinned records only: there are none, says a toast
        // for a second and a half, its fade-in included.
        clickAt(QPoint(clip.right() - 98, clip.bottom() - 21));
        QTest::qWait(500);
        shootArea(QStringLiteral("clipboard-toast"), pid, false, clip);
    }

    // The clipboard history and the quick search, both built at start in the
    // saved theme (the variant's) and first shown after Settings switched to
    // the other one: "switched-clipboard-dark-en" started dark and shows
    // light.
    void themeSwitch_data() { variants_data(); }
    void themeSwitch()
    {
        const bool dark = m_variant.startsWith(QLatin1String("dark"));
        const QString home = QDir::homePath();
        QVERIFY(testsupport::writeBytes(home + QStringLiteral("/text.txt"),
                                        "Meeting notes for Monday"));
        Brimlet program(QStringList{});
        const qint64 pid = program.process().processId();
        QVERIFY2(program.waitFor(QStringLiteral("tools preloaded")), qPrintable(program.output()));
        offerClipboard(QStringLiteral("text/plain"), home + QStringLiteral("/text.txt"));
        QTest::qWait(1500); // the history's quiet time, then its read
        QRect main;
        QTRY_VERIFY_WITH_TIMEOUT(!(main = windowNamed(QStringLiteral("Brimlet"))).isEmpty(), 10000);

        // Menu, Settings, Appearance, then Light or Dark.
        clickAt(main.topLeft() + QPoint(24, 52));
        QTest::qWait(500);
        clickAt(main.topLeft() + QPoint(71, 98));
        QTest::qWait(500);
        clickAt(main.topLeft() + QPoint(58, 150));
        QTest::qWait(500);
        clickAt(main.topLeft() + QPoint(159, dark ? 140 : 180));
        shoot(QStringLiteral("switched-settings"), pid);

        xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100")});
        const QList<QRect> before = programWindows(pid);
        testsupport::pressKeys({QStringLiteral("ctrl+grave")});
        QRect clip;
        QTRY_VERIFY_WITH_TIMEOUT(!(clip = newWindow(pid, before)).isEmpty(), 10000);
        shootArea(QStringLiteral("switched-clipboard"), pid, false, clip);
        testsupport::pressKeys({QStringLiteral("Escape")});

        testsupport::pressKeys({QStringLiteral("ctrl+space")});
        QRect search;
        QTRY_VERIFY_WITH_TIMEOUT(!(search = newWindow(pid, before)).isEmpty(), 10000);
        typeText(QStringLiteral("notes"));
        QTest::qWait(700);
        search = newWindow(pid, before); // grown by its results
        shootArea(QStringLiteral("switched-search"), pid, false, search);
        testsupport::pressKeys({QStringLiteral("Escape")});
    }

    // The snipping tool: the frozen desktop with a selection and its
    // toolbar.
    void snipping_data() { variants_data(); }
    void snipping()
    {
        TrayStandIn tray;
        Brimlet program({QStringLiteral("--mode=startup")});
        const qint64 pid = program.process().processId();
        QVERIFY2(program.waitFor(QStringLiteral("tools preloaded")), qPrintable(program.output()));
        testsupport::pressKeys({QStringLiteral("F1")});
        QVERIFY2(program.waitFor(QStringLiteral("frozen")), qPrintable(program.output()));
        QTest::qWait(500);
        shoot(QStringLiteral("snip-overlay"), pid, true);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("300")});
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (const int step : {40, 200, 400})
            xdotool({QStringLiteral("mousemove"), QString::number(600 + step * 2),
                     QString::number(300 + step)});
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        shoot(QStringLiteral("snip-selection"), pid, true);
        testsupport::pressKeys({QStringLiteral("Escape")});
        testsupport::pressKeys({QStringLiteral("Escape")});
    }

    // The sticky launcher with files and a tool, a float icon, and the
    // launcher's menus.
    void launcher_data() { variants_data(); }
    void launcher()
    {
        const QString home = QDir::homePath();
        QStringList files;
        for (const char* name :
             {"quarterly-report-2026-final.txt", "notes.md", "photo.png", "a.sh"}) {
            files << home + '/' + QLatin1String(name);
            QVERIFY(testsupport::writeBytes(files.last(), "x"));
        }
        QStringList list;
        for (const QString& file : qAsConst(files))
            list << '"' + file + '"';
        QVERIFY(writeEdbFile(QStringLiteral(R"({"fileList":[%1],"floatList":[)"
                                            R"({"path":"%2","x":1500,"y":700,"fixed":0}]})")
                                 .arg(list.join(','), files.first())
                                 .toUtf8(),
                             appConfigPath(1001), true));
        TrayStandIn tray;
        Brimlet program({QStringLiteral("--mode=startup")});
        const qint64 pid = program.process().processId();
        QVERIFY2(program.waitFor(QStringLiteral("tools preloaded")), qPrintable(program.output()));
        QRect panel;
        QTRY_VERIFY_WITH_TIMEOUT(!(panel = windowNamed(QStringLiteral("StickyLauncher"))).isEmpty(),
                                 10000);
        shoot(QStringLiteral("launcher"), pid);
        clickAt(QPoint(panel.left() + 40, panel.top() + 40), 3);
        shoot(QStringLiteral("launcher-item-menu"), pid);
        testsupport::pressKeys({QStringLiteral("Escape")});
        clickAt(QPoint(panel.center().x(), panel.bottom() - 20), 3);
        shoot(QStringLiteral("launcher-menu"), pid);
        testsupport::pressKeys({QStringLiteral("Escape")});
    }
};

BRIMLET_TEST_MAIN(ProgramScreens)
#include "programscreens.moc"
