// The real program's hotkey windows as a user meets them, measured from
// outside it, under openbox (run it on an X server of its own; openbox is
// started when no window manager runs):
//  - the quick search (Ctrl+Space) and the clipboard window (Ctrl+`): the
//    map to the keyboard in it (FocusIn and the root's _NET_ACTIVE_WINDOW,
//    the later of the two), and text typed with no delay right after the
//    map landing whole; beside rofi -show run (map to its keyboard grab);
//  - the history window over 4,999 rows: the hotkey to the map and to the
//    first frame whose row area shows the rows, beside `copyq show` over
//    4,999 items.
// Peers run interleaved with the program, A B A B. Prints the medians, p95
// and the `row` lines of bench/run-all.sh.
//
//   xvfb-run -n 147 -s "-screen 0 1280x1024x24 -dpi 96" build-rel/bench/bench_showfocus
//       [--tries N] [--history]
//
// --history measures the history window beside copyq show only.

#include "core/data/appidentity.h"
#include "support/homefolders.h"
#include "tools/clipboard/clipboardstorage.h"
#include "tools/clipboard/clipboardwindow.h"
#include "tools/clipboard/clipdata.h"
#include "widget/windows/appwindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

// After Qt: X11 defines names Qt uses.
#include "support/focuswatcher.h"
#include "support/traystandin.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::FocusWatcher;
using namespace std::chrono_literals;

int tries = 50;
bool historyOnly = false;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

void sleepMs(int ms)
{
    QThread::msleep(ulong(ms));
}

QString run(const QString& program, const QStringList& args, int timeoutMs = 30000)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(timeoutMs);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool windowManagerRuns()
{
    return run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"})
        .contains("window id");
}

// Presses a key combination through the XTest extension, so that the
// measured time starts with the press itself, not with a helper's start.
class Keys final
{
public:
    Keys() : m_display(XOpenDisplay(nullptr)) {}
    ~Keys()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Keys(const Keys&) = delete;
    Keys& operator=(const Keys&) = delete;

    Clock::time_point press(KeySym modifier, KeySym key)
    {
        const KeyCode mod = XKeysymToKeycode(m_display, modifier);
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, mod, True, CurrentTime);
        const Clock::time_point at = Clock::now();
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XTestFakeKeyEvent(m_display, mod, False, CurrentTime);
        XFlush(m_display);
        return at;
    }

private:
    Display* m_display;
};

// Reads a window's pixels from a connection of its own.
class Pixels final
{
public:
    Pixels() : m_display(XOpenDisplay(nullptr)) {}
    ~Pixels()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;

    // The lower three quarters of the window: the rows, below the tool bar.
    std::vector<unsigned long> rowArea(Window window)
    {
        std::vector<unsigned long> pixels;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, window, &attributes) ||
            attributes.map_state != IsViewable)
            return pixels;
        const int top = attributes.height / 4;
        const int height = attributes.height - top;
        XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XImage* image = XGetImage(m_display, window, 0, top, unsigned(attributes.width),
                                  unsigned(height), AllPlanes, ZPixmap);
        XSync(m_display, False);
        XSetErrorHandler(old);
        if (!image)
            return pixels;
        pixels.reserve(size_t(attributes.width) * size_t(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < attributes.width; ++x)
                pixels.push_back(XGetPixel(image, x, y));
        }
        XDestroyImage(image);
        return pixels;
    }

    // Polls until the row area shows what `reference` holds (all but a
    // sliver of its pixels); the moment of the matching frame.
    std::optional<Clock::time_point> waitForRows(Window window,
                                                 const std::vector<unsigned long>& reference,
                                                 std::chrono::milliseconds timeout)
    {
        const Clock::time_point end = Clock::now() + timeout;
        while (Clock::now() < end) {
            const std::vector<unsigned long> now = rowArea(window);
            const Clock::time_point at = Clock::now();
            if (!now.empty() && now.size() == reference.size()) {
                size_t same = 0;
                for (size_t i = 0; i < now.size(); ++i)
                    same += now[i] == reference[i] ? 1 : 0;
                if (same >= reference.size() * 98 / 100 && !uniform(now))
                    return at;
            }
            sleepMs(1);
        }
        return std::nullopt;
    }

    static bool uniform(const std::vector<unsigned long>& pixels)
    {
        return std::all_of(pixels.begin(), pixels.end(),
                           [&pixels](unsigned long p) { return p == pixels.front(); });
    }

private:
    Display* m_display;
};

QString clipboardText()
{
    return run(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"}, 5000);
}

void setClipboard(const QString& text)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-i", "-selection", "clipboard"});
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    xclip.waitForFinished(5000);
}

struct Figure
{
    QString name;
    std::vector<double> ms;
    int missed = 0;
};

void printFigure(const Figure& f)
{
    std::printf("%-58s median %8.1f  p95 %8.1f  max %8.1f  (%zu, %d missed)\n", qPrintable(f.name),
                quantile(f.ms, 0.5), quantile(f.ms, 0.95), quantile(f.ms, 1.0), f.ms.size(),
                f.missed);
}

void printRow(const QString& figure, double value, const QString& peer, const QString& ratio,
              const QString& target, bool met)
{
    std::printf("row\t%s\t%.1f\t%s\t%s\t%s\t%s\n", qPrintable(figure), value, qPrintable(peer),
                qPrintable(ratio), qPrintable(target), met ? "yes" : "no");
}

// The real program, started hidden beside a tray stand-in.
class Program final
{
public:
    explicit Program(const QString& path)
    {
        m_process.setProgram(path);
        m_process.setArguments({QStringLiteral("--mode=startup")});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
    }
    ~Program()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool waitFor(const QByteArray& text, int timeoutMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (m_output.contains(text))
                return true;
            m_process.waitForReadyRead(100);
            m_output += m_process.readAll();
        }
        return m_output.contains(text);
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

// The window a hotkey shows: the one of the program that became viewable.
Window findShown(FocusWatcher& finder, Keys& keys, KeySym key, qint64 pid)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::vector<Window> before = finder.viewable(pid);
        keys.press(XK_Control_L, key);
        for (int i = 0; i < 100; ++i) {
            sleepMs(50);
            for (Window window : finder.viewable(pid)) {
                if (std::find(before.begin(), before.end(), window) == before.end())
                    return window;
            }
        }
    }
    return 0;
}

// Hotkey, map, and text typed with no delay right after the map; the
// window hides itself on Return when the text computed to `expected`.
void measureTyping(Keys& keys, KeySym key, Window window, const QString& text,
                   const QString& expected, Figure& mapToFocus, Figure& hotkeyToMap, int& landed,
                   int rounds)
{
    FocusWatcher watcher;
    watcher.watch(window);
    for (int i = 0; i < rounds; ++i) {
        setClipboard(QStringLiteral("-"));
        sleepMs(150);
        watcher.reset();
        const Clock::time_point pressed = keys.press(XK_Control_L, key);
        const FocusWatcher::Showing mapped = watcher.waitForMap(5s);
        if (!mapped.mapped) {
            ++hotkeyToMap.missed;
            std::printf("  not mapped after the hotkey\n");
            run(QStringLiteral("xdotool"), {"key", "Escape"});
            continue;
        }
        run(QStringLiteral("xdotool"), {"type", "--delay", "0", text});
        hotkeyToMap.ms.push_back(msBetween(pressed, *mapped.mapped));
        const FocusWatcher::Showing focused = watcher.waitForFocus(5s);
        if (const std::optional<double> ms = FocusWatcher::mapToFocusMs(focused))
            mapToFocus.ms.push_back(*ms);
        else {
            ++mapToFocus.missed;
            std::printf("  no focus after the map: FocusIn %s, _NET_ACTIVE_WINDOW %s\n",
                        focused.focused ? "seen" : "not seen",
                        focused.active ? "seen" : "not seen");
        }
        // Return until the result is on the clipboard: a press before the
        // search has its rows does nothing, so a loaded machine only takes
        // more presses. Text that was not whole gives another result.
        bool whole = false;
        QString got;
        const Clock::time_point end = Clock::now() + 15s;
        while (!whole && Clock::now() < end) {
            run(QStringLiteral("xdotool"), {"key", "Return"});
            sleepMs(300);
            got = clipboardText();
            whole = got == expected;
            if (!whole && got != QLatin1String("-"))
                break;
        }
        landed += whole ? 1 : 0;
        if (!whole)
            std::printf("  typed \"%s\", the window gave \"%s\"\n", qPrintable(text),
                        qPrintable(got));
        // The next round starts from an empty search line.
        run(QStringLiteral("xdotool"), {"key", "ctrl+a", "BackSpace", "Escape"});
        sleepMs(100);
    }
}

// rofi -show run: its map to its keyboard grab, each run a new process.
void measureRofi(Figure& mapToKeyboard, int rounds)
{
    Display* display = XOpenDisplay(nullptr);
    const Window root = DefaultRootWindow(display);
    for (int i = 0; i < rounds; ++i) {
        XSelectInput(display, root, SubstructureNotifyMask | FocusChangeMask);
        XSync(display, False);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        QProcess rofi;
        rofi.start(QStringLiteral("rofi"), {"-show", "run"});
        std::optional<Clock::time_point> mapped, grabbed;
        Window window = 0;
        const Clock::time_point end = Clock::now() + 10s;
        while ((!mapped || !grabbed) && Clock::now() < end) {
            if (!XPending(display)) {
                sleepMs(0);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            const Clock::time_point now = Clock::now();
            if (event.type == CreateNotify && !window) {
                window = event.xcreatewindow.window;
                XSelectInput(display, window, FocusChangeMask);
            } else if (event.type == MapNotify && event.xmap.window == window && !mapped) {
                mapped = now;
            } else if (event.type == FocusIn && event.xfocus.mode == NotifyGrab && !grabbed) {
                grabbed = now;
            }
        }
        if (mapped && grabbed)
            mapToKeyboard.ms.push_back(std::max(0.0, msBetween(*mapped, *grabbed)));
        else
            ++mapToKeyboard.missed;
        sleepMs(100);
        rofi.terminate();
        rofi.waitForFinished(5000);
        XSelectInput(display, root, NoEventMask);
        sleepMs(100);
    }
    XCloseDisplay(display);
}

void fillHistory(const QString& path, int rows)
{
    ClipboardStorage storage(path);
    storage.syncSchema();
    for (int i = 0; i < rows; ++i) {
        ClipData r;
        r.text = "record " + QByteArray::number(i) + ' ' + QByteArray(200, 'x');
        r.hash = ClipData::hashBytes(r.text);
        r.createT = r.updateT = 1000000 + i;
        storage.insertRow(r);
    }
}

// One showing of a history window: the moment of the map and of the first
// frame with its rows.
struct Shown
{
    std::optional<double> toMap;
    std::optional<double> toRows;
};

Shown showOnce(FocusWatcher& watcher, Pixels& pixels, Window window,
               const std::vector<unsigned long>& reference,
               const std::function<Clock::time_point()>& show)
{
    watcher.reset();
    const Clock::time_point start = show();
    Shown shown;
    const FocusWatcher::Showing mapped = watcher.waitForMap(10s);
    if (!mapped.mapped)
        return shown;
    shown.toMap = msBetween(start, *mapped.mapped);
    if (const auto rows = pixels.waitForRows(window, reference, 10s))
        shown.toRows = msBetween(start, *rows);
    return shown;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_showfocus needs an X server of its own\n");
        return 1;
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--tries")
            tries = std::max(1, QByteArray(argv[i + 1]).toInt());
    }
    for (int i = 1; i < argc; ++i)
        historyOnly = historyOnly || QByteArray(argv[i]) == "--history";
    QTemporaryDir home;
    testsupport::useHomeFolders(home.path());
    QCoreApplication app(argc, argv);
    setAppIdentity();
    std::printf("load average at the start: %s\n", qPrintable(loadAverage()));

    QProcess wm;
    if (!windowManagerRuns()) {
        wm.start(QStringLiteral("openbox"), QStringList());
        for (int i = 0; i < 100 && !windowManagerRuns(); ++i)
            sleepMs(100);
    }
    const testsupport::TrayStandIn tray;
    fillHistory(appDatabasePath(Clipboard::appId), 4999);

    Keys keys;
    Figure searchFocus{QStringLiteral("quick search: map to focus (ms)"), {}};
    Figure searchMap{QStringLiteral("quick search: hotkey to map (ms)"), {}};
    Figure clipFocus{QStringLiteral("clipboard window: map to focus (ms)"), {}};
    Figure clipMap{QStringLiteral("clipboard window (4,999 rows): hotkey to map (ms)"), {}};
    Figure rofiFocus{QStringLiteral("rofi -show run: map to keyboard grab (ms)"), {}};
    Figure historyMap{QStringLiteral("history window: hotkey to map (ms)"), {}};
    Figure historyRows{QStringLiteral("history window: hotkey to first rows (ms)"), {}};
    Figure copyqMap{QStringLiteral("copyq show: to map (ms)"), {}};
    Figure copyqRows{QStringLiteral("copyq show: to first rows (ms)"), {}};
    int searchLanded = 0;
    int clipLanded = 0;
    {
        Program program(QStringLiteral(BRIMLET_PROGRAM));
        if (!program.waitFor("tools preloaded")) {
            std::fprintf(stderr, "the program did not start\n");
            return 1;
        }
        FocusWatcher finder;
        const Window search = findShown(finder, keys, XK_space, program.pid());
        run(QStringLiteral("xdotool"), {"key", "Escape"});
        const Window clip = findShown(finder, keys, XK_grave, program.pid());
        run(QStringLiteral("xdotool"), {"key", "Escape"});
        if (!search || !clip) {
            std::fprintf(stderr, "the program's windows were not found\n");
            return 1;
        }
        sleepMs(300);

        // Typing, A B A B beside rofi.
        for (int i = 0; i < tries && !historyOnly; ++i) {
            measureTyping(keys, XK_space, search, QStringLiteral("12*34"), QStringLiteral("408"),
                          searchFocus, searchMap, searchLanded, 1);
            if (!QStandardPaths::findExecutable(QStringLiteral("rofi")).isEmpty())
                measureRofi(rofiFocus, 1);
        }
        for (int i = 0; i < tries && !historyOnly; ++i) {
            // A record of the history that only the whole text finds first.
            setClipboard(QStringLiteral("abc target"));
            sleepMs(400);
            setClipboard(QStringLiteral("xbc"));
            sleepMs(400);
            measureTyping(keys, XK_grave, clip, QStringLiteral("abc"), QStringLiteral("abc target"),
                          clipFocus, clipMap, clipLanded, 1);
        }

        // The history window beside copyq show, A B A B.
        FocusWatcher watcher;
        watcher.watch(clip);
        Pixels pixels;
        keys.press(XK_Control_L, XK_grave);
        watcher.waitForMap(10s);
        sleepMs(1500);
        const std::vector<unsigned long> reference = pixels.rowArea(clip);
        run(QStringLiteral("xdotool"), {"key", "Escape"});
        sleepMs(300);
        // copyq with 4,999 items of its own.
        QProcess copyq;
        const bool withCopyq = !QStandardPaths::findExecutable(QStringLiteral("copyq")).isEmpty();
        FocusWatcher copyqWatcher;
        Window copyqWindow = 0;
        std::vector<unsigned long> copyqReference;
        if (withCopyq) {
            copyq.start(QStringLiteral("copyq"), QStringList());
            run(QStringLiteral("copyq"), {"config", "maxitems", "5000"});
            run(QStringLiteral("copyq"),
                {"eval", "for (var i = 0; i < 4999; ++i) add('record ' + i + ' ' + "
                         "'x'.repeat(200))"},
                600000);
            run(QStringLiteral("copyq"), {"show"});
            for (int i = 0; i < 100 && !copyqWindow; ++i) {
                sleepMs(50);
                copyqWindow = copyqWatcher.find(QStringLiteral("CopyQ"), copyq.processId());
            }
            sleepMs(1500);
            copyqReference = pixels.rowArea(copyqWindow);
            run(QStringLiteral("copyq"), {"hide"});
            if (copyqWindow)
                copyqWatcher.watch(copyqWindow);
        }
        for (int i = 0; i < tries; ++i) {
            sleepMs(300);
            const Shown own = showOnce(watcher, pixels, clip, reference,
                                       [&keys] { return keys.press(XK_Control_L, XK_grave); });
            if (own.toMap)
                historyMap.ms.push_back(*own.toMap);
            else
                ++historyMap.missed;
            if (own.toRows)
                historyRows.ms.push_back(*own.toRows);
            else
                ++historyRows.missed;
            run(QStringLiteral("xdotool"), {"key", "Escape"});
            if (!copyqWindow)
                continue;
            sleepMs(300);
            const Shown peer = showOnce(copyqWatcher, pixels, copyqWindow, copyqReference, [] {
                const Clock::time_point at = Clock::now();
                QProcess::startDetached(QStringLiteral("copyq"), {"show"});
                return at;
            });
            if (peer.toMap)
                copyqMap.ms.push_back(*peer.toMap);
            else
                ++copyqMap.missed;
            if (peer.toRows)
                copyqRows.ms.push_back(*peer.toRows);
            else
                ++copyqRows.missed;
            run(QStringLiteral("copyq"), {"hide"});
        }
        if (withCopyq) {
            run(QStringLiteral("copyq"), {"exit"});
            copyq.waitForFinished(10000);
        }
    }
    if (wm.state() != QProcess::NotRunning) {
        wm.terminate();
        wm.waitForFinished(5000);
    }

    for (const Figure* f : {&searchMap, &searchFocus, &rofiFocus, &clipMap, &clipFocus, &historyMap,
                            &historyRows, &copyqMap, &copyqRows})
        printFigure(*f);
    std::printf("typed right after the map, landed whole: quick search %d of %d, clipboard window "
                "%d of %d\n",
                searchLanded, tries, clipLanded, tries);

    const double searchMedian = quantile(searchFocus.ms, 0.5);
    const double rofiMedian = quantile(rofiFocus.ms, 0.5);
    if (!historyOnly) {
        printRow(QStringLiteral("quick search: map to focus (ms, median)"), searchMedian,
                 rofiFocus.ms.empty() ? QStringLiteral("-") : QString::number(rofiMedian, 'f', 1),
                 rofiFocus.ms.empty() || rofiMedian <= 0
                     ? QStringLiteral("-")
                     : QString::number(searchMedian / rofiMedian, 'f', 2),
                 QStringLiteral("<= 20 ms"), searchMedian >= 0 && searchMedian <= 20);
        printRow(QStringLiteral("clipboard window: map to focus (ms, median)"),
                 quantile(clipFocus.ms, 0.5), QStringLiteral("-"), QStringLiteral("-"),
                 QStringLiteral("<= 20 ms"),
                 !clipFocus.ms.empty() && quantile(clipFocus.ms, 0.5) <= 20);
        printRow(QStringLiteral("quick search: typed after map lands whole (of tries)"),
                 searchLanded, QString::number(tries), QStringLiteral("-"), QStringLiteral("all"),
                 searchLanded == tries);
        printRow(QStringLiteral("clipboard window: typed after map lands whole (of tries)"),
                 clipLanded, QString::number(tries), QStringLiteral("-"), QStringLiteral("all"),
                 clipLanded == tries);
    }
    const double rowsMedian = quantile(historyRows.ms, 0.5);
    const double copyqMedian = quantile(copyqRows.ms, 0.5);
    const bool peer = !copyqRows.ms.empty();
    printRow(QStringLiteral("history window 4,999 rows: hotkey to first rows (ms, median)"),
             rowsMedian, peer ? QString::number(copyqMedian, 'f', 1) : QStringLiteral("-"),
             peer ? QString::number(rowsMedian / copyqMedian, 'f', 2) : QStringLiteral("-"),
             QStringLiteral("<= 100 ms (low load), <= 0.5x"),
             rowsMedian >= 0 && rowsMedian <= 100 && (!peer || rowsMedian <= 0.5 * copyqMedian));
    std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
    return 0;
}
