#include "core/data/codec.h"
#include "core/data/paths.h"
#include "platform/urlscheme.h"
#include "programdriving.h"
#include "support/filebytes.h"
#include "support/fileconditions.h"
#include "support/fixturecatalogue.h"
#include "support/fixturehttpserver.h"
#include "support/testenvironment.h"
#include "support/traystandin.h"
#include "support/windowmanager.h"
#include "support/xkeys.h"
#include "support/zipwriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// After Qt: X11 defines names Qt uses.
#include "support/focuswatcher.h"

#include <X11/Xlib.h>

using namespace programdriving;

namespace {

void setClipboardText(const QString& text)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    QVERIFY(xclip.waitForFinished(10000));
}

// The window of process `pid` that `keys` bring up: the one that became
// viewable.
Window shownBy(testsupport::FocusWatcher& finder, const QString& keys, qint64 pid)
{
    const std::vector<Window> before = finder.viewable(pid);
    testsupport::pressKeys({keys});
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
        for (Window window : finder.viewable(pid)) {
            if (std::find(before.begin(), before.end(), window) == before.end())
                return window;
        }
        QTest::qWait(50);
    }
    return 0;
}

// The real program under openbox with a tray, started and preloaded, and
// the window a hotkey shows, found by showing it once and hiding it; the X
// server's map and focus events for it are watched from outside.
class HotkeyWindowRun final
{
public:
    testsupport::WindowManager wm;
    TrayStandIn tray;
    Brimlet program{{QStringLiteral("--mode=startup")}};
    testsupport::FocusWatcher watcher;
    QString id; // the window's

    // What went wrong, or an empty text once the window is found.
    QString start(const QString& hotkey)
    {
        if (!wm.isRunning())
            return QStringLiteral("openbox did not start");
        if (!program.waitFor(QStringLiteral("I/main: ready")) ||
            !program.waitFor(QStringLiteral("tools preloaded")) || !waitForStartWindows())
            return QStringLiteral("the program did not start: ") + program.output();
        if (!watcher.isOpen())
            return QStringLiteral("no X connection to watch the window");
        const Window window = shownBy(watcher, hotkey, program.process().processId());
        if (!window) {
            program.count(QString());
            return QStringLiteral("the hotkey showed no window; the program said:\n") +
                   program.output();
        }
        id = QString::number(window);
        testsupport::pressKeys({QStringLiteral("Escape")});
        if (!hidden())
            return QStringLiteral("Escape left the window shown");
        watcher.watch(window);
        return QString();
    }

    // Hides the window if a round left it shown.
    bool hidden()
    {
        if (visibleWindowIds().contains(id))
            testsupport::pressKeys({QStringLiteral("Escape")});
        return QTest::qWaitFor([this] { return !visibleWindowIds().contains(id); }, 10000);
    }
};

// A clipboard owner of its own (clipowner) serving one text; it ends with
// the object.
class ClipboardOwner final
{
public:
    explicit ClipboardOwner(const QString& text)
    {
        m_folder.setAutoRemove(true);
        const QString path = m_folder.filePath(QStringLiteral("text"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) != text.toUtf8().size())
            return;
        file.close();
        m_process.start(QStringLiteral(CLIPOWNER_PATH),
                        {QStringLiteral("--offer"), QStringLiteral("UTF8_STRING=") + path,
                         QStringLiteral("--offer"),
                         QStringLiteral("text/plain;charset=utf-8=") + path,
                         QStringLiteral("--report")});
    }
    ~ClipboardOwner()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    // Whether the text was read within `ms` of the owner's start.
    bool waitForRead(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms && m_process.state() != QProcess::NotRunning) {
            m_output += m_process.readAllStandardOutput();
            if (m_output.contains("served"))
                return true;
            m_process.waitForReadyRead(50);
        }
        m_output += m_process.readAllStandardOutput();
        return m_output.contains("served");
    }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    QByteArray m_output;
};

// Owns the clipboard with `text` until the program has read it. The program
// drops a change that comes within 360 ms of its last capture: then the
// clipboard is taken again, a little later.
std::unique_ptr<ClipboardOwner> ownUntilRead(const QString& text)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        auto owner = std::make_unique<ClipboardOwner>(text);
        // A loaded machine's read, with its 180 ms quiet time.
        if (owner->waitForRead(3000)) {
            // The record is made on the program's GUI thread, a turn of its
            // idle event loop after the read; a change seen before that
            // would drop it.
            QTest::qWait(1000);
            return owner;
        }
    }
    return nullptr;
}

// The clipboard a round starts from. For the history (`result` "abc
// target") only the whole typed text puts that older record first; the
// newest matches any text that lost its first letters. Both are in the
// history before the round; `owner` keeps the newest on the clipboard for
// the round. False when the program never read them.
bool seedClipboard(const QString& result, std::unique_ptr<ClipboardOwner>* owner)
{
    owner->reset();
    if (result == QLatin1String("abc target")) {
        if (!ownUntilRead(result))
            return false;
        *owner = ownUntilRead(QStringLiteral("xbc"));
        return *owner != nullptr;
    }
    setClipboardText(QStringLiteral("-"));
    return true;
}

// Busy loops on every core while it lives, each ended by `timeout` should
// the test die first.
class CpuHogs final
{
public:
    CpuHogs()
    {
        for (int i = 0; i < QThread::idealThreadCount(); ++i) {
            auto* hog = new QProcess;
            hog->start(QStringLiteral("timeout"),
                       {QStringLiteral("600"), QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("while :; do :; done")});
            m_hogs.emplace_back(hog);
        }
    }
    ~CpuHogs()
    {
        // `timeout` hands SIGTERM on to its loop; SIGKILL would leave the
        // loop running without it.
        for (const auto& hog : m_hogs)
            hog->terminate();
        for (const auto& hog : m_hogs) {
            if (!hog->waitForFinished(10000))
                hog->kill();
        }
    }
    CpuHogs(const CpuHogs&) = delete;
    CpuHogs& operator=(const CpuHogs&) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> m_hogs;
};

QString loadAverage()
{
    return QString::fromLatin1(testsupport::readBytes(QStringLiteral("/proc/loadavg")))
        .section(QLatin1Char(' '), 0, 0);
}

} // namespace

class TestProgram final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No service unless a test serves one: nothing leaves the machine.
        qputenv("BRIMLET_SERVICE_HOSTS", "http://127.0.0.1:9");
    }

    void cleanup()
    {
        qputenv("BRIMLET_SERVICE_HOSTS", "http://127.0.0.1:9");
        // Each test starts its own primary.
        QDir(QDir::homePath() + "/.Brimlet").removeRecursively();
    }

    // Started with the session: only the tray icon; a second start hands
    // its command line over and ends, and the first shows its window.
    void startsHiddenAndTakesASecondStart()
    {
        TrayStandIn tray;
        QVERIFY(tray.isOpen());
        Brimlet first({QStringLiteral("--mode=startup")});
        QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
        QVERIFY(visibleWindows(QStringLiteral("Brimlet")).isEmpty());
        // The preload 180 ms later asks for the three built-in tools.
        QVERIFY(first.waitFor(QStringLiteral("tools preloaded")));
        QVERIFY(visibleWindows(QStringLiteral("Brimlet")).isEmpty());
        // The QR code library, and the multimedia and sound libraries it
        // pulls in, wait for the first QR code; the GL driver stack is never
        // loaded: nothing draws with it.
        const QByteArray maps = testsupport::readBytes(
            QStringLiteral("/proc/%1/maps").arg(first.process().processId()));
        QVERIFY(maps.contains("libQt5Widgets"));
        for (const char* library : {"libqzxing", "libQt5Multimedia", "libGLX_mesa", "_dri.so"})
            QVERIFY2(!maps.contains(library), library);
        // What starts the program again names the program users start, not
        // the resident one it became.
        const QByteArray urlEntry =
            testsupport::readBytes(platform::urlHandlerEntryPath(QStringLiteral("brimlet")));
        QVERIFY2(urlEntry.contains("Exec=\"" + QFile::encodeName(program) + "\" "),
                 urlEntry.constData());

        QProcess second;
        second.start(program, QStringList());
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAll().contains("ready"));
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Brimlet")).size(), 1, 10000);

        // Its log lines also went to the data folder, from the configuration
        // read at the start on.
        QFile log(QDir::homePath() + "/.Brimlet/log/brimlet.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray lines = log.readAll();
        QVERIFY(lines.contains("] I/main: ready\n"));
        QVERIFY2(lines.contains(": locale "), lines.constData());
    }

    // Pointed at a service, the program shows its catalogue in the grid.
    void showsTheServiceCatalogue()
    {
        ServedCatalogue service;
        testsupport::FixtureCatalogue& catalogue = service.catalogue;
        Brimlet first(QStringList{});
        QTRY_VERIFY_WITH_TIMEOUT(first.count(QStringLiteral("catalogue of 7 tools")) == 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Brimlet")).size(), 1, 10000);
        QVERIFY(catalogue.requestCount(QStringLiteral("v1/apps/en_1.edb")) == 1);
        // Icons come in the background, tile by tile.
        QTRY_VERIFY_WITH_TIMEOUT(catalogue.requestCount(QStringLiteral("v1/icon/2002.png")) == 1,
                                 10000);
        QTest::qWait(500);
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QStringLiteral("/tmp/brimlet-program-grid.png"));
    }

    // Without a tray the program never hides: nobody could reach it.
    void withoutATrayTheWindowShows()
    {
        Brimlet first({QStringLiteral("--mode=startup")});
        QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Brimlet")).size(), 1, 10000);
    }

    // Ctrl+Space over a desktop with a window manager: the quick search
    // opens with the keyboard in its query line, computes, finds a file of
    // its scopes, opens it through the desktop, and Escape hides it.
    void quickSearchByHotkey()
    {
        const QString home = QDir::homePath();
        const QString fixture = home + QStringLiteral("/Desktop/brimletfixture.txt");
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Desktop")));
        QVERIFY(testsupport::writeBytes(fixture, "x"));
        // The desktop's opener, recording what it was asked to open.
        const QString bin = home + QStringLiteral("/bin");
        const QString opened = home + QStringLiteral("/opened.txt");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(testsupport::writeScript(bin + QStringLiteral("/xdg-open"),
                                         "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" +
                                             opened.toUtf8() + "\"\n"));
        testsupport::ScopedPath path(bin);
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        TrayStandIn tray;

        Brimlet first({QStringLiteral("--mode=startup")});
        QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
        QVERIFY(first.waitFor(QStringLiteral("tools preloaded")));
        QCOMPARE(first.count(QStringLiteral("built-in tool 1002")), 0);
        QVERIFY(waitForStartWindows());

        const QStringList before = visibleWindowIds();
        testsupport::pressKeys({QStringLiteral("ctrl+space")});
        QString window;
        const QString pid = QString::number(first.process().processId());
        QTRY_VERIFY_WITH_TIMEOUT(!(window = newActiveWindow(pid, before)).isEmpty(), 10000);
        typeText(QStringLiteral("2*3"));
        // What the program and the X server say, for a step that fails.
        const auto shownState = [&] {
            return QStringLiteral("clipboard \"%1\", active %2, viewable %3; program output:\n%4")
                .arg(clipboardText(), activeWindow())
                .arg(xWindowState(window).viewable)
                .arg(first.output().right(4000));
        };
        if (!pressReturnUntil([] { return clipboardText() == QLatin1String("6"); }))
            QFAIL(qPrintable(QStringLiteral("no \"6\" copied; ") + shownState()));
        if (!QTest::qWaitFor([&] { return !visibleWindowIds().contains(window); }, 10000))
            QFAIL(qPrintable(QStringLiteral("still shown; ") + shownState()));

        // A Return that comes before the file search has posted its rows
        // opens the row that is first then (a web search) and hides the
        // window: then the whole step is taken again.
        const auto fixtureOpened = [&] {
            return testsupport::readBytes(opened).contains(fixture.toUtf8());
        };
        for (int attempt = 0; attempt < 4 && !fixtureOpened(); ++attempt) {
            testsupport::pressKeys({QStringLiteral("ctrl+space")});
            QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), window, 10000);
            typeText(QStringLiteral("brimletfixture"));
            pressReturnUntil(
                [&] { return fixtureOpened() || !visibleWindowIds().contains(window); });
            QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowIds().contains(window), 10000);
        }
        QVERIFY2(fixtureOpened(), testsupport::readBytes(opened).constData());

        testsupport::pressKeys({QStringLiteral("ctrl+space")});
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), window, 10000);
        QVERIFY(visibleWindowIds().contains(window));
        testsupport::pressKeys({QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowIds().contains(window), 10000);
        QVERIFY2(first.process().state() == QProcess::Running, qPrintable(first.output()));
    }

    // The quick search shown again and again by its hotkey, the pointer
    // elsewhere each time and the window hidden by Escape or by opening a
    // result: it never comes up in the screen's corner, and what it saves
    // is where the window manager put it.
    void quickSearchKeepsItsPlace()
    {
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        TrayStandIn tray;
        Brimlet first({QStringLiteral("--mode=startup")});
        QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
        QVERIFY(first.waitFor(QStringLiteral("tools preloaded")));
        QVERIFY(waitForStartWindows());
        const QStringList before = visibleWindowIds();
        const QString pid = QString::number(first.process().processId());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QList<QPoint> pointers = {{screen.right() - 4, 4}, screen.center(),
                                        {screen.right() - 4, 4}, {4, screen.bottom() - 4},
                                        {screen.right() - 4, 4}, screen.center()};
        const auto savedRect = [] {
            const QJsonArray rect = QJsonDocument::fromJson(readEdbFile(appConfigPath(1002)))
                                        .object()
                                        .value(QStringLiteral("__last_rect"))
                                        .toArray();
            return rect.size() == 4 ? QRect(rect.at(0).toInt(), rect.at(1).toInt(),
                                            rect.at(2).toInt(), rect.at(3).toInt())
                                    : QRect();
        };

        QString window;
        QPoint firstPlace;
        for (int round = 0; round < pointers.size(); ++round) {
            const QString where = QStringLiteral("show %1").arg(round + 1);
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QString::number(pointers[round].x()),
                               QString::number(pointers[round].y())});
            testsupport::pressKeys({QStringLiteral("ctrl+space")});
            QString active;
            QTRY_VERIFY2_WITH_TIMEOUT(!(active = newActiveWindow(pid, before)).isEmpty(),
                                      qPrintable(where), 10000);
            if (window.isEmpty())
                window = active;
            QCOMPARE(active, window);
            // Settled where the window manager put it.
            XWindowState shown;
            QTRY_VERIFY_WITH_TIMEOUT((shown = xWindowState(window)).viewable, 10000);
            QTest::qWait(300);
            shown = xWindowState(window);
            QVERIFY2(shown.viewable, qPrintable(where));
            QVERIFY2(shown.geometry.topLeft() != QPoint(0, 0),
                     qPrintable(where + QStringLiteral(": at the corner")));
            QVERIFY2(screen.contains(shown.geometry.center()), qPrintable(where));
            // Where it came up the first time, wherever the pointer is now.
            if (round == 0)
                firstPlace = shown.geometry.topLeft();
            QCOMPARE(shown.geometry.topLeft(), firstPlace);

            const auto hidden = [&window] { return !xWindowState(window).viewable; };
            if (round % 2 == 0) {
                QVERIFY2(pressKeyUntil(QStringLiteral("Escape"), hidden), qPrintable(where));
            } else {
                typeText(QStringLiteral("%1*3").arg(round));
                const QString product = QString::number(round * 3);
                QVERIFY(pressReturnUntil([&] { return clipboardText() == product; }));
                QTRY_VERIFY2_WITH_TIMEOUT(hidden(), qPrintable(where), 10000);
            }
            // Saved, if at all, where it was shown: a rectangle saved while
            // the window manager was still placing the window would bring
            // every later show back to it.
            const QRect saved = savedRect();
            QVERIFY2(saved.isNull() || saved.topLeft() == shown.geometry.topLeft(),
                     qPrintable(where));
        }
        QVERIFY2(first.process().state() == QProcess::Running, qPrintable(first.output()));
    }

    // A clipboard owner that never answers holds the clipboard, and takes
    // it again and again: the quick search still opens at once by its
    // hotkey, while the history waits for the owner on a thread of its own.
    void quickSearchWhileTheClipboardOwnerIsSilent()
    {
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        TrayStandIn tray;
        Brimlet first({QStringLiteral("--mode=startup")});
        QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
        QVERIFY(first.waitFor(QStringLiteral("tools preloaded")));
        QVERIFY(waitForStartWindows());
        const QStringList before = visibleWindowIds();
        const QString pid = QString::number(first.process().processId());

        // Hotkey to the active quick search, from outside (xdotool's own time
        // and the polling in it): three rounds with the clipboard at rest,
        // then three with the silent owner, under the same load.
        const auto openAndClose = [&](const QString& phase, QList<qint64>& latencies) {
            for (int round = 0; round < 3; ++round) {
                // Past the quiet time: with the owner, the history is
                // reading from it.
                QTest::qWait(400);
                QElapsedTimer clock;
                clock.start();
                testsupport::pressKeys({QStringLiteral("ctrl+space")});
                QString window;
                if (!QTest::qWaitFor(
                        [&] { return !(window = newActiveWindow(pid, before)).isEmpty(); }, 10000))
                    return QStringLiteral("%1, round %2: no new active window; active %3, "
                                          "shown before %4, shown now %5; output:\n%6")
                        .arg(phase)
                        .arg(round)
                        .arg(activeWindow(), before.join(' '), visibleWindowIds().join(' '),
                             first.output().right(4000));
                latencies << clock.elapsed();
                testsupport::pressKeys({QStringLiteral("Escape")});
                if (!QTest::qWaitFor([&] { return !visibleWindowIds().contains(window); }, 10000))
                    return QStringLiteral("%1, round %2: still shown").arg(phase).arg(round);
            }
            return QString();
        };
        QList<qint64> atRest;
        QString failed = openAndClose(QStringLiteral("at rest"), atRest);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));

        QProcess owner;
        owner.start(QStringLiteral(CLIPOWNER_PATH), {"--silent", "--retake", "1500"});
        QVERIFY(owner.waitForReadyRead(10000));
        QList<qint64> silent;
        failed = openAndClose(QStringLiteral("silent owner"), silent);
        owner.kill();
        owner.waitForFinished(5000);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        qInfo() << "hotkey to the active quick search, ms, at rest:" << atRest
                << "with the silent owner:" << silent;
        // A program that waits on the owner stays frozen for seconds per
        // change (Qt's own clipboard wait is 5 s). The bound follows what the
        // same machine gave without the owner, with room for its noise.
        const qint64 bound =
            qMax<qint64>(4000, 2 * *std::max_element(atRest.begin(), atRest.end()));
        for (qint64 ms : qAsConst(silent))
            QVERIFY2(ms < bound, qPrintable(QStringLiteral("%1 ms, bound %2").arg(ms).arg(bound)));
        QVERIFY2(first.process().state() == QProcess::Running, qPrintable(first.output()));
    }

    // Under a window manager a hotkey's window has the keyboard as soon as it
    // is mapped: text typed right after the map, with no delay, lands whole
    // in its search line, try after try. The map and the focus are seen from
    // outside, as the X server reports them.
    void hotkeyWindowTakesTheKeyboardWithItsMap_data()
    {
        QTest::addColumn<QString>("hotkey");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        // A lost keystroke computes another number, or none.
        QTest::newRow("quick search") << "ctrl+space"
                                      << "12*34"
                                      << "408";
        // Only the whole text puts the older record first; the newest
        // matches any text that lost its first letters.
        QTest::newRow("clipboard window") << "ctrl+grave"
                                          << "abc"
                                          << "abc target";
    }
    void hotkeyWindowTakesTheKeyboardWithItsMap()
    {
        QFETCH(QString, hotkey);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        HotkeyWindowRun run;
        const QString failed = run.start(hotkey);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        testsupport::FocusWatcher& watcher = run.watcher;

        std::unique_ptr<ClipboardOwner> owner;
        for (int round = 0; round < 5; ++round) {
            QVERIFY2(seedClipboard(result, &owner), "the program never read the clipboard");
            watcher.reset();
            testsupport::pressKeys({hotkey});
            const auto mapped = watcher.waitForMap(std::chrono::seconds(15));
            QVERIFY2(mapped.mapped, "the window was not mapped");
            // Right after the map, as a user who types at once.
            QProcess xdotool;
            xdotool.start(
                QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), typed});
            QVERIFY(xdotool.waitForFinished(10000));
            const auto focused = watcher.waitForFocus(std::chrono::seconds(15));
            const std::optional<double> ms = testsupport::FocusWatcher::mapToFocusMs(focused);
            QVERIFY2(ms, qPrintable(QStringLiteral("the window never had the focus; the program "
                                                   "said:\n") +
                                    run.program.output()));
            qInfo() << "map to focus, ms:" << *ms;
            // The window manager acts within one pass of its queue; a loaded
            // machine stretches that, never to a second.
            QVERIFY2(*ms < 1000, qPrintable(QString::number(*ms)));
            QVERIFY2(pressReturnUntil([&] { return clipboardText() == result; }),
                     qPrintable(QStringLiteral("round %1 gave \"%2\"; the program said:\n%3")
                                    .arg(round)
                                    .arg(clipboardText(), run.program.output())));
            QVERIFY(run.hidden());
        }
        QVERIFY2(run.program.process().state() == QProcess::Running,
                 qPrintable(run.program.output()));
    }

    // Typed right after the hotkey, with no delay, while another program has
    // the keyboard and every core is busy: the window maps hundreds of ms
    // later, yet the text lands whole in it and nothing in the other program.
    // BRIMLET_HOLD_TRIES sets the number of tries (10).
    void keysTypedRightAfterTheHotkeyReachItsWindow_data()
    {
        hotkeyWindowTakesTheKeyboardWithItsMap_data();
    }
    void keysTypedRightAfterTheHotkeyReachItsWindow()
    {
        QFETCH(QString, hotkey);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        const int tries = qEnvironmentVariableIsSet("BRIMLET_HOLD_TRIES")
                              ? qEnvironmentVariableIntValue("BRIMLET_HOLD_TRIES")
                              : 10;
        HotkeyWindowRun run;
        const QString failed = run.start(hotkey);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        testsupport::FocusWatcher& watcher = run.watcher;

        // The other program: a window of this test's own X connection.
        QLineEdit other;
        other.setWindowTitle(QStringLiteral("other program"));
        other.resize(300, 40);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        const QString otherId = QString::number(other.winId());

        const CpuHogs hogs;
        int landed = 0;
        QStringList failures;
        std::unique_ptr<ClipboardOwner> owner;
        for (int round = 0; round < tries; ++round) {
            QVERIFY2(seedClipboard(result, &owner), "the program never read the clipboard");
            other.clear();
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                          QStringLiteral("--sync"), otherId});
            QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), 15000);
            watcher.reset();
            // The hotkey and the text from one xdotool, as fast as it types.
            QProcess xdotool;
            xdotool.start(QStringLiteral("xdotool"),
                          {QStringLiteral("key"), hotkey, QStringLiteral("type"),
                           QStringLiteral("--delay"), QStringLiteral("0"), typed});
            QVERIFY(xdotool.waitForFinished(15000));
            QVERIFY2(watcher.waitForFocus(std::chrono::seconds(15)).focused,
                     "the window never had the focus");
            // What went astray reached the other window before the focus moved.
            QTest::qWait(200);
            const QString astray = other.text();
            const bool whole = pressReturnUntil([&] { return clipboardText() == result; }, 10000);
            landed += whole && astray.isEmpty() ? 1 : 0;
            if (!whole || !astray.isEmpty())
                failures << QStringLiteral("round %1: clipboard \"%2\", other program got \"%3\"")
                                .arg(round)
                                .arg(clipboardText(), astray);
            QVERIFY(run.hidden());
        }
        qInfo().noquote() << QStringLiteral("%1: %2 of %3 landed whole, load average %4")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()))
                                 .arg(landed)
                                 .arg(tries)
                                 .arg(loadAverage());
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY2(run.program.process().state() == QProcess::Running,
                 qPrintable(run.program.output()));
    }

    // The clipboard history is made by the preload and shown by its hotkey;
    // the hotkey again hides it.
    void clipboardHotkeyShowsTheHistory()
    {
        TrayStandIn tray;
        Brimlet first({QStringLiteral("--mode=startup")});
        QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
        QVERIFY(first.waitFor(QStringLiteral("tools preloaded")));
        // Titled as every float window is: the history is the program's one
        // shown by this hotkey.
        const auto history = [&first] {
            return xdotoolOutput({QStringLiteral("search"), QStringLiteral("--all"),
                                  QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                  QString::number(first.process().processId()),
                                  QStringLiteral("--name"), QStringLiteral("^FloatWindow$")})
                .split('\n', Qt::SkipEmptyParts);
        };
        QVERIFY(history().isEmpty());
        testsupport::pressKeys({QStringLiteral("ctrl+grave")});
        QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, 10000);
        QVERIFY(!first.output().contains("built-in tool 1003"));
        // A shown window does not load the GL driver either.
        QVERIFY(!testsupport::readBytes(
                     QStringLiteral("/proc/%1/maps").arg(first.process().processId()))
                     .contains("_dri.so"));
        QTest::qWait(200);
        testsupport::pressKeys({QStringLiteral("ctrl+grave")});
        QTRY_VERIFY_WITH_TIMEOUT(history().isEmpty(), 10000);
    }

    // A second start naming a tool no catalogue knows: the first ignores
    // the id and still honours the second start's "-secondary=1". (A known
    // tool leaves the window alone: see the command-line tests.)
    void secondStartWithAnUnknownAppId()
    {
        TrayStandIn tray;
        Brimlet first({QStringLiteral("--mode=startup")});
        QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
        QProcess second;
        second.start(program, {"--appid=" + encodeEdbString(QStringLiteral("2999"))});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Brimlet")).size(), 1, 10000);
        QVERIFY(first.process().state() == QProcess::Running);
    }

    void killedPrimaryIsTakenOver()
    {
        {
            Brimlet first({QStringLiteral("--mode=startup")});
            QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
            first.process().kill();
            QVERIFY(first.process().waitForFinished(10000));
        }
        Brimlet next({QStringLiteral("--mode=startup")});
        QVERIFY2(next.waitFor(QStringLiteral("I/main: ready")), qPrintable(next.output()));
    }

    // A downloaded patch left for the next start: the program hands it to
    // the updater and ends; the updater waits for it, puts the new files in
    // place and starts the new program, and the update folder goes away.
    void appliesAPendingUpdateAtStart()
    {
        QTemporaryDir base;
        const QString install = base.filePath(QStringLiteral("install"));
        QVERIFY(QDir().mkpath(install));
        QVERIFY(QFile::copy(program, install + QStringLiteral("/brimlet")));
        QVERIFY(QFile::copy(QStringLiteral(BRIMLET_RESIDENT_PROGRAM),
                            install + QStringLiteral("/brimlet-resident")));
        QVERIFY(QFile::copy(QStringLiteral(BRIMLET_UPDATER_PROGRAM),
                            install + QStringLiteral("/brimlet-updater")));
        QVERIFY(testsupport::writeBytes(install + QStringLiteral("/notes.txt"), "old notes"));

        const QString updates = dataDirPath() + QStringLiteral("/update");
        QVERIFY(QDir().mkpath(updates));
        const QString patch = updates + QStringLiteral("/patch.zip");
        const QByteArray newProgram = "#!/bin/sh\necho new > \"$(dirname \"$0\")/ran\"\n";
        QVERIFY(
            testsupport::writeZip(patch, {{QStringLiteral("brimlet"), newProgram, 0100755},
                                          {QStringLiteral("notes.txt"), QByteArray(400, 'n')}}));
        const QByteArray record =
            "{\"type\":2,\"size\":" + QByteArray::number(QFileInfo(patch).size()) + '}';
        QVERIFY(writeEdbFile(record, updates + QStringLiteral("/config.edb"), true));

        Brimlet old(QStringList{}, install + QStringLiteral("/brimlet"));
        QVERIFY(old.process().waitForFinished(20000));
        QCOMPARE(old.process().exitCode(), 0);
        QVERIFY2(old.count(QStringLiteral("ready")) == 0, qPrintable(old.output()));

        const QString ran = install + QStringLiteral("/ran");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(ran).size() > 0, 15000);
        QCOMPARE(testsupport::readBytes(ran), QByteArray("new\n"));
        QCOMPARE(testsupport::readBytes(install + QStringLiteral("/notes.txt")),
                 QByteArray(400, 'n'));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(updates), 5000);
        QVERIFY(testsupport::readBytes(dataDirPath() + QStringLiteral("/log/updater.log")).size() >
                0);
    }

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
        QTRY_VERIFY_WITH_TIMEOUT(first.count(QStringLiteral("catalogue of 7 tools")) == 1, 20000);
        QVERIFY(first.waitFor(QStringLiteral("tools preloaded")));
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(window = visibleWindows(QStringLiteral("Brimlet")).value(0)).isEmpty(), 10000);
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

    // The clipboard history's first show after a start, by its hotkey or
    // from the tray menu: it comes up at the pointer, a corner under it, and
    // once it has the keyboard what is typed lands in its search field, not
    // in its list nor in the window that had the focus. Whether the pointer's
    // hover reaches the window before its activation differs from start to
    // start: two starts each.
    void clipboardHistoryFirstShowTakesTyping_data()
    {
        QTest::addColumn<bool>("fromTray");
        QTest::newRow("hotkey") << false;
        QTest::newRow("tray menu") << true;
    }
    void clipboardHistoryFirstShowTakesTyping()
    {
        QFETCH(bool, fromTray);
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        // A real tray host, for its menu.
        QProcess trayer;
        const auto stopTrayer = qScopeGuard([&trayer] {
            trayer.terminate();
            trayer.waitForFinished(5000);
        });
        const QString panel = startTrayHost(trayer, 30000);
        QVERIFY2(!panel.isEmpty(), "no tray host (trayer) showed its panel");
        QLineEdit other;
        other.setWindowTitle(QStringLiteral("other program"));
        other.resize(300, 40);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        const auto firstShow = [&](const QString& start) {
            Brimlet program({QStringLiteral("--mode=startup")});
            QVERIFY2(program.waitFor(QStringLiteral("I/main: ready")),
                     qPrintable(program.output()));
            QVERIFY(program.waitFor(QStringLiteral("tools preloaded")));
            QVERIFY(waitForStartWindows());
            other.clear();
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                               QString::number(other.winId())});
            QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), 15000);
            std::unique_ptr<ClipboardOwner> owner;
            QVERIFY2(seedClipboard(QStringLiteral("abc target"), &owner),
                     "the program never read the clipboard");

            const QString pid = QString::number(program.process().processId());
            const auto windowIds = [&pid](const QStringList& name) {
                return xdotoolOutput(QStringList{QStringLiteral("search"), QStringLiteral("--all"),
                                                 QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--pid"), pid} +
                                     name)
                    .split('\n', Qt::SkipEmptyParts);
            };
            // Titled as every float window is: the only one shown is the history.
            const QStringList history{QStringLiteral("--name"), QStringLiteral("^FloatWindow$")};
            QVERIFY(windowIds(history).isEmpty());
            // The program's icon, docked in the panel (an earlier start's
            // may still hold its place there).
            QRect icon;
            const auto docked = [&] {
                const QRect area = xWindowState(panel).geometry;
                for (const QString& window : windowIds({})) {
                    const XWindowState state = xWindowState(window);
                    if (state.viewable && state.geometry.width() >= 16 &&
                        area.contains(state.geometry))
                        icon = state.geometry;
                }
                return !icon.isEmpty();
            };
            QTRY_VERIFY_WITH_TIMEOUT(docked(), 30000);
            if (fromTray) {
                // Show, Quick Search, Clipboard History, Snipping Tool, Quit,
                // a separator on either side of the middle three: the
                // history's entry is the middle of the menu. A click that
                // comes before a loaded program has the menu ready is lost:
                // then the menu is opened and clicked again.
                // The icon's tooltip may come up beside the menu: the menu is
                // the larger new window.
                const QStringList before = windowIds({});
                const auto openedMenu = [&] {
                    QString menu;
                    int area = 0;
                    for (const QString& window : windowIds({})) {
                        const QRect rect = xWindowState(window).geometry;
                        if (!before.contains(window) && rect.width() * rect.height() > area) {
                            menu = window;
                            area = rect.width() * rect.height();
                        }
                    }
                    return menu;
                };
                const auto openMenu = [&] {
                    QProcess::execute(QStringLiteral("xdotool"),
                                      {QStringLiteral("mousemove"),
                                       QString::number(icon.center().x()),
                                       QString::number(icon.center().y()), QStringLiteral("click"),
                                       QStringLiteral("3")});
                    QString menu;
                    return QTest::qWaitFor([&] { return !(menu = openedMenu()).isEmpty(); }, 3000)
                               ? menu
                               : QString();
                };
                bool chosen = false;
                QStringList clicked;
                for (int attempt = 0; attempt < 5 && !chosen; ++attempt) {
                    QString menu = openedMenu();
                    if (menu.isEmpty())
                        menu = openMenu();
                    if (menu.isEmpty())
                        continue;
                    const QRect rect = xWindowState(menu).geometry;
                    clicked << QStringLiteral("%1x%2+%3+%4")
                                   .arg(rect.width())
                                   .arg(rect.height())
                                   .arg(rect.x())
                                   .arg(rect.y());
                    const QPoint entry = rect.center();
                    QProcess::execute(QStringLiteral("xdotool"),
                                      {QStringLiteral("mousemove"), QString::number(entry.x()),
                                       QString::number(entry.y()), QStringLiteral("click"),
                                       QStringLiteral("1")});
                    chosen = QTest::qWaitFor([&] { return !windowIds(history).isEmpty(); }, 5000);
                }
                QVERIFY2(chosen,
                         qPrintable(start + QStringLiteral(": no history; menus clicked: ") +
                                    clicked.join(QLatin1Char(' ')) +
                                    QStringLiteral("; the program said:\n") +
                                    program.output().right(3000)));
            } else {
                const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("mousemove"), QString::number(centre.x()),
                                   QString::number(centre.y())});
                testsupport::pressKeys({QStringLiteral("ctrl+grave")});
            }
            QString id;
            QTRY_VERIFY2_WITH_TIMEOUT(!(id = windowIds(history).value(0)).isEmpty(),
                                      qPrintable(start + QStringLiteral(": no history shown")),
                                      15000);
            QTRY_VERIFY_WITH_TIMEOUT(activeWindow() == id &&
                                         xdotoolOutput({QStringLiteral("getwindowfocus")}) == id,
                                     15000);

            typeText(QStringLiteral("abc"));
            // Only the whole text in the field puts the older record first;
            // typed into the list, Return takes the newest.
            const bool whole =
                pressReturnUntil([] { return clipboardText() == QLatin1String("abc target"); });
            QVERIFY2(whole, qPrintable(QStringLiteral("%1: clipboard \"%2\", active %3, shown %4")
                                           .arg(start, clipboardText(), activeWindow(), id)));
            // Return pastes the record into the window that had the focus.
            QVERIFY2(other.text().isEmpty() || other.text() == QLatin1String("abc target"),
                     qPrintable(start + QStringLiteral(": ") + other.text() +
                                QStringLiteral("; the program said:\n") +
                                program.output().right(4000)));
            QVERIFY2(program.process().state() == QProcess::Running, qPrintable(program.output()));
        };
        firstShow(QStringLiteral("start 1"));
        if (QTest::currentTestFailed())
            return;
        firstShow(QStringLiteral("start 2"));
    }
};

BRIMLET_TEST_MAIN(TestProgram)
#include "tst_program.moc"
