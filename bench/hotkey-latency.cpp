// The quick search's answer to the user, under an X server (run it under
// xvfb-run; openbox is started when installed, so that activation goes
// through the window manager as on a desktop): the time from `xdotool key
// ctrl+space` to the window mapped with the keyboard in its query line, and
// from a typed letter to the first result rows painted, against an index of
// 200,000 entries. 50 presses each; prints p50 / p95 / max in ms, from the
// start of the xdotool run and from the moment the program had the key.
// Targets: window shown <= 50 ms p95; first rows <= 50 ms p95 (30 ms of it
// the quiet time after a keystroke).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" build/bench/bench_hotkey_latency

#include "core/data/appidentity.h"
#include "core/data/windowhelpers.h"
#include "core/runtime/appshortcut.h"
#include "core/runtime/seams.h"
#include "match/pinyin.h"
#include "search/run/searchengine.h"
#include "search/window/quicksearchwindow.h"
#include "search/window/resultrows.h"
#include "support/homefolders.h"
#include "widget/inputs/baselineinput.h"
#include "widget/itemviews/recyclerview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int presses = 50;
constexpr int entries = 200000;

// Names of many shapes, so that letters match different shares of them.
IndexSnapshotPtr benchIndex(const QString& folder)
{
    const QStringList words = {"report", "photo",  "invoice", "notes",  "budget", "draft",
                               "music",  "backup", "scan",    "letter", "video",  "readme"};
    const QStringList types = {".txt", ".png", ".pdf", ".ods", ".mp3", ".md"};
    IndexBuilder builder({folder});
    for (int i = 0; i < entries; ++i) {
        IndexEntry entry;
        entry.name = words.at(i % words.size()) + QStringLiteral("_%1").arg(i) +
                     types.at((i / 7) % types.size());
        entry.filePath = folder + QStringLiteral("/d%1/").arg(i % 500) + entry.name;
        entry.pinyin = toPinyin(entry.name);
        builder.add(entry, folder);
    }
    return builder.finish();
}

// Notes the first moment a condition holds after an event: from the start
// of the xdotool run, and from the moment the program had the key.
class Watch final : public QObject
{
public:
    std::function<bool(QObject*, QEvent*)> done;
    std::function<bool(QObject*, QEvent*)> received;
    QElapsedTimer clock;
    std::optional<double> ms;
    std::optional<double> receivedMs;

    void start()
    {
        ms.reset();
        receivedMs.reset();
        clock.start();
    }
    void noteReceived()
    {
        if (!receivedMs)
            receivedMs = clock.nsecsElapsed() / 1e6;
    }
    std::optional<double> sinceReceived() const
    {
        if (!ms || !receivedMs)
            return std::nullopt;
        return *ms - *receivedMs;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (received && received(watched, e))
            noteReceived();
        if (!ms && done && done(watched, e))
            ms = clock.nsecsElapsed() / 1e6;
        return QObject::eventFilter(watched, e);
    }
};

bool waitFor(const std::optional<double>& value, int timeoutMs = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!value && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return bool(value);
}

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void xdotool(const QStringList& args)
{
    QProcess::startDetached(QStringLiteral("xdotool"), args);
}

void print(const char* name, std::vector<double> ms, int missed)
{
    if (ms.empty()) {
        std::printf("%-34s no sample (%d missed)\n", name, missed);
        return;
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) { return ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    std::printf("%-34s %8.1f %8.1f %8.1f   %d missed\n", name, at(0.5), at(0.95), ms.back(),
                missed);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_hotkey_latency needs an X server: run it under xvfb-run\n");
        return 1;
    }
    QTemporaryDir home;
    testsupport::useHomeFolders(home.path());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    setAppIdentity();

    QProcess wm;
    wm.start(QStringLiteral("openbox"), QStringList());
    const bool managed = wm.waitForStarted(3000);
    settle(500);

    auto* window = new QuickSearchWindow;
    auto scope = std::make_shared<SearchScope>(QStringLiteral("/bench"));
    scope->entries = benchIndex(scope->path);
    scope->indexTime = 1;
    scope->modified = false;
    window->engine().index().appendScope(scope);

    // The hotkey as the program has it: the start path shows the window and
    // hands it the keyboard as of the key's X time.
    static AppInfo info;
    info.id = QuickSearchWindow::appId;
    setAppInfoLookup([](int) { return &info; });
    Watch shown;
    setStartAppHook([window, &shown](QWidget*, const AppInfo*, int, bool) {
        shown.noteReceived();
        if (window->isVisible())
            window->hide();
        else
            showWindow(window, true, true);
        return true;
    });
    AppShortcut::create(QuickSearchWindow::appId, &app, QKeySequence(QStringLiteral("Ctrl+Space")),
                        0);

    shown.done = [window](QObject* watched, QEvent* e) {
        return watched == window->queryLine && e->type() == QEvent::FocusIn && window->isVisible();
    };
    window->queryLine->installEventFilter(&shown);
    Watch painted;
    painted.done = [window](QObject* watched, QEvent* e) {
        auto* holder = qobject_cast<SearchResultViewHolder*>(watched);
        return holder && e->type() == QEvent::Paint && holder->bound &&
               window->resultAdaptor->itemCount() > 0 && holder->parentWidget() &&
               holder->isVisible();
    };
    painted.received = [window](QObject* watched, QEvent* e) {
        return watched == window->queryLine && e->type() == QEvent::KeyPress;
    };
    app.installEventFilter(&painted);

    std::vector<double> showMs, rowsMs, showOwnMs, rowsOwnMs;
    int showMissed = 0, rowsMissed = 0;
    const QString letters = QStringLiteral("rpinbdmsvl");
    for (int i = 0; i < presses; ++i) {
        window->hide();
        settle(150);
        shown.start();
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+space")});
        if (waitFor(shown.ms)) {
            showMs.push_back(*shown.ms);
            if (const auto own = shown.sinceReceived())
                showOwnMs.push_back(*own);
        } else
            ++showMissed;
        settle(150);
        if (!window->queryLine->hasFocus()) {
            ++rowsMissed;
            continue;
        }
        painted.start();
        xdotool({QStringLiteral("key"), QString(letters.at(i % letters.size()))});
        if (waitFor(painted.ms)) {
            rowsMs.push_back(*painted.ms);
            if (const auto own = painted.sinceReceived())
                rowsOwnMs.push_back(*own);
        } else
            ++rowsMissed;
    }

    std::printf("%d entries, %d presses, %s\n", entries, presses,
                managed ? "openbox running" : "no window manager");
    std::printf("%-34s %8s %8s %8s   (ms)\n", "", "p50", "p95", "max");
    print("ctrl+space -> shown with focus", showMs, showMissed);
    print("  from the hotkey's arrival", showOwnMs, showMissed);
    print("keystroke -> first rows painted", rowsMs, rowsMissed);
    print("  from the key's arrival", rowsOwnMs, rowsMissed);
    app.removeEventFilter(&painted);
    window->queryLine->removeEventFilter(&shown);
    delete window;
    wm.terminate();
    wm.waitForFinished(3000);
    return 0;
}
