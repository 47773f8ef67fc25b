// Start-up of the real program beside CopyQ, on an X server of its own (an
// Xvfb this benchmark starts), the two programs interleaved run by run:
//
//  - start to tray icon: from starting the program to its tray icon's dock
//    request, seen by a tray host this benchmark keeps on the X server;
//  - a second start: `brimlet --appid=none` handing its command line to the
//    running instance, beside `copyq eval 1` with a CopyQ server running;
//  - start to the "ready" log line, empty and full data folder (Brimlet).
//
// Prints min / median / max in ms, then one `row` line per figure with its
// target, and the load average at the start and the end. Measure a Release
// build (build-rel); CopyQ must be installed.
//
//   build-rel/bench/bench_startup [runs]

#include "benchstats.h"
#include "ownxserver.h"
#include "support/homefolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>

namespace {

const QString program = QStringLiteral(BRIMLET_PROGRAM);

struct Figures
{
    const char* name;
    std::vector<double> ms;
};

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section('/', 0, -2));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A data folder after long use: settings of many tools, icons, packages,
// catalogue pages and a big log.
void fillDataFolder(const QString& data)
{
    for (int i = 0; i < 200; ++i)
        writeBytes(data + QStringLiteral("/bdb/app%1.bdb").arg(i),
                   QByteArray(2048, char('a' + i % 26)));
    for (int i = 0; i < 500; ++i)
        writeBytes(data + QStringLiteral("/icon/%1.png").arg(2000 + i), QByteArray(4096, 'i'));
    for (int i = 0; i < 50; ++i)
        writeBytes(data + QStringLiteral("/app/%1.bpak").arg(2000 + i),
                   QByteArray(200 * 1024, 'p'));
    for (int i = 0; i < 20; ++i)
        writeBytes(data + QStringLiteral("/edb/%1.edb").arg(i), QByteArray(64 * 1024, 'e'));
    writeBytes(data + QStringLiteral("/log/brimlet.log"), QByteArray(1024 * 1024, 'l'));
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
}

// The system tray, as far as a start sees it: owns the tray selection and
// notes when a tray icon asks to be docked. It embeds nothing.
class TrayHost final
{
public:
    explicit TrayHost(const QByteArray& display) : m_display(XOpenDisplay(display.constData()))
    {
        if (!m_display)
            return;
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(m_display));
        const Atom selection = XInternAtom(m_display, name.constData(), False);
        m_opcode = XInternAtom(m_display, "_NET_SYSTEM_TRAY_OPCODE", False);
        m_owner = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(m_display, selection, m_owner, CurrentTime);
        XSync(m_display, False);
        m_ok = XGetSelectionOwner(m_display, selection) == m_owner;
    }
    ~TrayHost()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool isOk() const { return m_ok; }

    // Forgets the requests so far.
    void drain()
    {
        XSync(m_display, False);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }

    // Waits for a dock request until `clock` reads `timeoutMs`; its time on
    // `clock` in ms, or -1.
    double waitForDock(const QElapsedTimer& clock, int timeoutMs)
    {
        for (;;) {
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                // SYSTEM_TRAY_REQUEST_DOCK is opcode 0.
                if (event.type == ClientMessage && event.xclient.message_type == m_opcode &&
                    event.xclient.data.l[1] == 0)
                    return clock.nsecsElapsed() / 1e6;
            }
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0)
                return -1;
            struct pollfd entry = {ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&entry, 1, int(std::min<qint64>(left, 100)));
        }
    }

private:
    Display* m_display;
    Window m_owner = 0;
    Atom m_opcode = 0;
    bool m_ok = false;
};

// The processes `pid` started (the CopyQ server's clipboard monitor).
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + QStringLiteral("/children"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : file.readAll().split(' ')) {
            if (child.trimmed().toLongLong() > 0)
                children << child.trimmed().toLongLong();
        }
    }
    return children;
}

// Ends `process` and the processes it started.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    const QList<qint64> children = childrenOf(process.processId());
    process.kill();
    process.waitForFinished(10000);
    for (const qint64 child : children)
        ::kill(pid_t(child), SIGKILL);
}

// Asks the CopyQ server to end first: a killed one may leave its session
// locked for the next.
void stopCopyq(const QString& copyq, QProcess& server)
{
    QProcess::execute(copyq, {QStringLiteral("exit")});
    server.waitForFinished(10000);
    stop(server);
}

// Starts `path` with `args` and waits for its tray icon; the elapsed ms, or -1.
double startToTray(TrayHost& tray, QProcess& process, const QString& path, const QStringList& args)
{
    tray.drain();
    QElapsedTimer clock;
    clock.start();
    process.start(path, args);
    return tray.waitForDock(clock, 30000);
}

// Starts Brimlet and waits for its ready line; the elapsed ms, or -1.
double startToReady(QProcess& primary)
{
    QElapsedTimer clock;
    clock.start();
    primary.start(program, {QStringLiteral("--mode=startup")});
    while (clock.elapsed() < 30000) {
        while (primary.canReadLine()) {
            // "I/main: ready", or "I/: ready" from a build without sources.
            if (primary.readLine().trimmed().endsWith(": ready"))
                return clock.nsecsElapsed() / 1e6;
        }
        primary.waitForReadyRead(50);
    }
    return -1;
}

// Runs `path` with `args` to its end; the elapsed ms, or -1 when it failed.
double runToEnd(const QString& path, const QStringList& args)
{
    QElapsedTimer clock;
    clock.start();
    QProcess run;
    run.start(path, args);
    if (!run.waitForFinished(30000) || run.exitStatus() != QProcess::NormalExit ||
        run.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

bool allMeasured(const Figures& figures)
{
    return !figures.ms.empty() &&
           std::none_of(figures.ms.begin(), figures.ms.end(), [](double ms) { return ms < 0; });
}

void print(const Figures& figures)
{
    if (!allMeasured(figures)) {
        std::printf("%-34s failed\n", figures.name);
        return;
    }
    const auto [low, high] = std::minmax_element(figures.ms.begin(), figures.ms.end());
    std::printf("%-34s %8.1f %8.1f %8.1f\n", figures.name, *low, median(figures.ms), *high);
}

// One row: Brimlet's median against the peer's median (or against a floor
// when `peer` is null), with the ratio the target allows.
void printRow(const char* figure, const Figures& ours, const Figures* peer, double floorMs,
              double maxRatio, const char* target)
{
    if (!allMeasured(ours) || (peer && !allMeasured(*peer))) {
        std::printf("row\t%s\tfailed\t\t\t%s\tno\n", figure, target);
        return;
    }
    const double value = median(ours.ms);
    const double other = peer ? median(peer->ms) : floorMs;
    const double ratio = value / other;
    std::printf("row\t%s\t%.1f\t%.1f\t%.2f\t%s\t%s\n", figure, value, other, ratio, target,
                ratio <= maxRatio ? "yes" : "no");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QString copyq = QStandardPaths::findExecutable(QStringLiteral("copyq"));
    if (copyq.isEmpty()) {
        std::fprintf(stderr, "bench_startup compares with CopyQ: install copyq\n");
        return 1;
    }
    std::printf("load average at the start: %s\n", loadAverage().constData());
    OwnXServer server;
    if (server.display().isEmpty()) {
        std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", server.display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Neither program finds a session bus: both dock their tray icon the
    // X11 way, and nothing of the desktop's is touched.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    TrayHost tray(server.display());
    if (!tray.isOk()) {
        std::fprintf(stderr, "bench_startup: cannot own the tray selection on %s\n",
                     server.display().constData());
        return 1;
    }
    QTemporaryDir home;
    // A home of their own: data folders, settings and single-instance
    // sockets are the benchmark's.
    testsupport::useHomeFolders(home.path());
    const QString data = home.path() + QStringLiteral("/.Brimlet");

    // The first start of each writes its settings; the starts measured are
    // the ones a user meets every day.
    {
        QProcess brimlet;
        QProcess peer;
        startToTray(tray, brimlet, program, {QStringLiteral("--mode=startup")});
        startToTray(tray, peer, copyq, {});
        stop(brimlet);
        stopCopyq(copyq, peer);
    }

    Figures brimletTray{"start to tray icon", {}};
    Figures copyqTray{"copyq: start to tray icon", {}};
    Figures brimletSecond{"second start hands over", {}};
    Figures copyqSecond{"copyq eval 1", {}};
    for (int i = 0; i < runs; ++i) {
        QProcess brimlet;
        brimletTray.ms.push_back(
            startToTray(tray, brimlet, program, {QStringLiteral("--mode=startup")}));
        brimletSecond.ms.push_back(runToEnd(program, {QStringLiteral("--appid=none")}));
        stop(brimlet);

        QProcess peer;
        copyqTray.ms.push_back(startToTray(tray, peer, copyq, {}));
        copyqSecond.ms.push_back(runToEnd(copyq, {QStringLiteral("eval"), QStringLiteral("1")}));
        stopCopyq(copyq, peer);
    }

    Figures empty{"ready, empty data folder", {}};
    Figures full{"ready, full data folder", {}};
    for (int i = 0; i < runs; ++i) {
        QDir(data).removeRecursively();
        QProcess primary;
        empty.ms.push_back(startToReady(primary));
        stop(primary);
    }
    // The first start wrote the configuration; the rest is added to it.
    fillDataFolder(data);
    for (int i = 0; i < runs; ++i) {
        QProcess primary;
        full.ms.push_back(startToReady(primary));
        stop(primary);
    }

    std::printf("%-34s %8s %8s %8s   (ms, %d runs)\n", "", "min", "median", "max", runs);
    for (const Figures* figures :
         {&brimletTray, &copyqTray, &brimletSecond, &copyqSecond, &empty, &full})
        print(*figures);
    printRow("start: to the tray icon (ms, median)", brimletTray, &copyqTray, 0, 0.7,
             "<= 0.7x CopyQ");
    printRow("second start: hand-over (ms, median)", brimletSecond, &copyqSecond, 0, 0.5,
             "<= 0.5x copyq eval 1");
    printRow("second start: hand-over, absolute (ms, median)", brimletSecond, nullptr, 50, 1,
             "<= 50 ms at load < 2");
    printRow("start: to the ready line, full data folder (ms, median)", full, nullptr, 300, 1,
             "<= 300 ms");
    std::printf("load average at the end: %s\n", loadAverage().constData());
    return 0;
}
