// Start-up of the real program under an X server (run it under xvfb-run):
// the time from starting `brimlet --mode=startup` to its "ready" log line,
// with an empty data folder and with a full one, and the time a second start
// takes to hand its command line to the first and end. 20 runs each; prints
// min / median / max in ms. Targets: ready <= 300 ms, hand-over <= 150 ms.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" build/bench/bench_startup

#include "support/homefolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int runs = 20;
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

// Starts the primary and waits for its ready line; the elapsed ms, or -1.
double startPrimary(QProcess& primary)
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

double handOver()
{
    QElapsedTimer clock;
    clock.start();
    QProcess second;
    second.start(program, {QStringLiteral("--appid=none")});
    if (!second.waitForFinished(30000) || second.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

void stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(10000);
}

void print(const Figures& figures)
{
    std::vector<double> sorted = figures.ms;
    std::sort(sorted.begin(), sorted.end());
    const double median = (sorted[(runs - 1) / 2] + sorted[runs / 2]) / 2;
    std::printf("%-28s %8.1f %8.1f %8.1f\n", figures.name, sorted.front(), median, sorted.back());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_startup needs an X server: run it under xvfb-run\n");
        return 1;
    }
    QTemporaryDir home;
    // A home of its own: the program's data folder and single-instance socket
    // are the benchmark's.
    testsupport::useHomeFolders(home.path());
    qputenv("QT_QPA_PLATFORM", "xcb");
    const QString data = home.path() + QStringLiteral("/.Brimlet");

    Figures empty{"ready, empty data folder", {}};
    Figures full{"ready, full data folder", {}};
    Figures second{"second start hands over", {}};
    for (int i = 0; i < runs; ++i) {
        QDir(data).removeRecursively();
        QProcess primary;
        empty.ms.push_back(startPrimary(primary));
        second.ms.push_back(handOver());
        stop(primary);
    }
    // The first start wrote the configuration; the rest is added to it.
    {
        QProcess primary;
        startPrimary(primary);
        stop(primary);
    }
    fillDataFolder(data);
    for (int i = 0; i < runs; ++i) {
        QProcess primary;
        full.ms.push_back(startPrimary(primary));
        stop(primary);
    }

    std::printf("%-28s %8s %8s %8s   (ms, %d runs)\n", "", "min", "median", "max", runs);
    print(empty);
    print(full);
    print(second);
    return 0;
}
