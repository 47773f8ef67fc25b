// The quick search against programs that do a part of its job, on the same
// data (scripts/search-bench.sh makes it):
// - indexing a tree of 200,000 files: time and peak memory per entry,
//   against find and fdfind walking it;
// - the longest stall of the GUI thread (a 5 ms heartbeat) while the tree
//   is indexed again;
// - 1 to 4 character Latin, pinyin and initials queries over an index of
//   1,000,000 paths, fuzzy matching off and on: run start to first post and
//   to the final list, p50/p95; against grep -F -i and fzf --filter.
// Times are medians of several runs; peers that are not installed show "-".
//
// usage: bench_search <tree> <list file> [index|stall|queries]   (one part only)

#include "benchstats.h"
#include "match/pinyin.h"
#include "search/index/fileindex.h"
#include "search/index/indexentry.h"
#include "search/index/indexsnapshot.h"
#include "search/run/searchrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double nowMs(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Kilobytes from /proc/self/status ("VmRSS", "VmHWM").
qint64 statusKb(const char* key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Makes the peak resident size start again from the current one.
void resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

// Processor time (user and system) in ms of this process's threads, or of
// the children it has waited for.
double cpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct PeerTime
{
    double wall = -1; // -1: not installed
    double cpu = -1;
};

// A peer's wall and processor time in ms, medians of `runs`.
PeerTime timePeer(const QString& program, const QStringList& args, const QString& input, int runs)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return {};
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        if (!input.isEmpty())
            process.setStandardInputFile(input);
        const double cpuBefore = cpuMs(RUSAGE_CHILDREN);
        QElapsedTimer clock;
        clock.start();
        process.start(path, args);
        process.waitForFinished(-1);
        wall.push_back(nowMs(clock));
        cpu.push_back(cpuMs(RUSAGE_CHILDREN) - cpuBefore);
    }
    return {median(wall), median(cpu)};
}

void row(const char* what, const QString& ours, const QString& peer, const QString& target)
{
    std::printf("%-44s %-24s %-30s %s\n", what, qPrintable(ours), qPrintable(peer),
                qPrintable(target));
}

QString ms(double value)
{
    return value < 0 ? QStringLiteral("-") : QString::number(value, 'f', 1) + " ms";
}

ScopePtr benchScope(FileIndex& index, const QString& tree)
{
    index.quickLaunchFolders = [] { return QStringList(); };
    index.programEntries = [] { return QStringList(); };
    for (const ScopePtr& scope : index.scopes())
        index.removeScope(scope->path);
    auto scope = std::make_shared<SearchScope>(tree);
    scope->depth = 99;
    index.appendScope(scope);
    return scope;
}

int entryCount(const ScopePtr& scope)
{
    QMutexLocker locker(&scope->stateLock);
    return scope->entries ? scope->entries->size() : 0;
}

constexpr int indexRuns = 5;

void indexTree(const QString& tree)
{
    FileIndex index;
    index.indexScope(benchScope(index, tree), tree); // warms the file system's caches
    std::vector<double> times;
    std::vector<double> cpu;
    std::vector<double> peaks;
    std::vector<double> held;
    int entries = 0;
    for (int run = 0; run < indexRuns; ++run) {
        const ScopePtr scope = benchScope(index, tree);
        // Freed memory of the run before goes back, so it is not reused unseen.
        malloc_trim(0);
        const qint64 baseKb = statusKb("VmRSS:");
        resetPeak();
        const double cpuBefore = cpuMs(RUSAGE_SELF);
        QElapsedTimer clock;
        clock.start();
        index.indexScope(scope, tree);
        times.push_back(nowMs(clock));
        cpu.push_back(cpuMs(RUSAGE_SELF) - cpuBefore);
        entries = entryCount(scope);
        peaks.push_back(double(statusKb("VmHWM:") - baseKb) * 1024 / entries);
        QMutexLocker locker(&scope->stateLock);
        held.push_back(double(scope->entries->memoryUse()) / entries);
    }
    const double ours = median(times);
    const PeerTime find = timePeer("find", {tree}, QString(), indexRuns);
    const PeerTime fd = timePeer("fdfind", {"-H", "--no-ignore", ".", tree}, QString(), indexRuns);
    const auto ratio = [](double a, double b) {
        return b > 0 ? QString::number(a / b, 'f', 2) + "x" : QStringLiteral("-");
    };
    std::printf("\nIndex of the tree: %d entries; medians of %d runs\n", entries, indexRuns);
    row("", "brimlet", "peer", "target");
    row("build time", ms(ours),
        QStringLiteral("find %1, fdfind %2").arg(ms(find.wall), ms(fd.wall)),
        QStringLiteral("<= 1.5 x find (%1)").arg(ratio(ours, find.wall)));
    row("build processor time (all threads)", ms(median(cpu)),
        QStringLiteral("find %1, fdfind %2").arg(ms(find.cpu), ms(fd.cpu)),
        QStringLiteral("(%1 find)").arg(ratio(median(cpu), find.cpu)));
    row("peak RSS per entry", QStringLiteral("%1 B").arg(median(peaks), 0, 'f', 0), "", "<= 200 B");
    row("index held per entry", QStringLiteral("%1 B").arg(median(held), 0, 'f', 0), "", "");
}

constexpr int stallRuns = 3;

// The longest time beyond its interval that a 5 ms heartbeat waits while
// the tree is indexed again.
double longestStall(FileIndex& index, const ScopePtr& scope, const QString& tree, double& took)
{
    const quint64 before = index.indexGeneration();
    QElapsedTimer clock;
    clock.start();
    double last = 0;
    double longest = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(5);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const double now = nowMs(clock);
        longest = std::max(longest, now - last - 5);
        last = now;
        QMutexLocker locker(&scope->stateLock);
        if (index.indexGeneration() >= before + 2 && !scope->indexing && !scope->pending)
            QCoreApplication::quit();
    });
    heartbeat.start();
    index.reindexScopeAsync(tree);
    QCoreApplication::exec();
    took = nowMs(clock);
    return longest;
}

void guiStall(const QString& tree)
{
    FileIndex index;
    const ScopePtr scope = benchScope(index, tree);
    index.indexScope(scope, tree);
    std::vector<double> stalls;
    std::vector<double> took;
    for (int run = 0; run < stallRuns; ++run) {
        double t = 0;
        stalls.push_back(longestStall(index, scope, tree, t));
        took.push_back(t);
    }
    std::printf("\nThe GUI thread while the tree is indexed again; medians of %d runs\n",
                stallRuns);
    row("longest stall of a 5 ms heartbeat", ms(median(stalls)),
        QStringLiteral("(re-index took %1)").arg(ms(median(took))), "<= 16 ms");
}

IndexSnapshotPtr indexList(const QString& listFile, int& count, double& buildMs)
{
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return nullptr;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QElapsedTimer clock;
    clock.start();
    IndexBuilder builder({QStringLiteral("/")});
    QString line;
    count = 0;
    while (in.readLineInto(&line)) {
        const int slash = line.lastIndexOf(QLatin1Char('/'));
        IndexEntry entry;
        entry.name = line.mid(slash + 1);
        entry.isApp = entry.name.endsWith(QLatin1String(".desktop"));
        entry.pinyin = toPinyin(entry.name);
        const QString initials = toPinyinInitials(entry.name);
        if (initials.size() > 1)
            entry.keys.insert(initials);
        builder.add(entry, line.left(slash));
        ++count;
    }
    IndexSnapshotPtr index = builder.finish();
    buildMs = nowMs(clock);
    return index;
}

struct Timing
{
    std::vector<double> first;
    std::vector<double> final;
};

Timing runQueries(const IndexSnapshotPtr& index, const QStringList& queries, bool fuzzy, int reps)
{
    QThreadPool pool; // as the engine's
    Timing timing;
    for (const QString& query : queries) {
        for (int r = 0; r < reps; ++r) {
            SearchRequest request;
            request.query = query;
            request.fuzzy = fuzzy;
            QElapsedTimer clock;
            double firstPost = -1;
            SearchRun run(
                request, [] { return true; },
                [&](const SearchResults&, bool) {
                    if (firstPost < 0)
                        firstPost = nowMs(clock);
                },
                &pool);
            clock.start();
            run.searchAll([&] { return QVector<IndexSnapshotPtr>{index}; });
            run.order();
            const double done = nowMs(clock);
            timing.first.push_back(firstPost < 0 ? done : firstPost);
            timing.final.push_back(done);
        }
    }
    return timing;
}

std::vector<double> peerQueries(const QString& program, const QStringList& before,
                                const QStringList& queries, const QString& list, bool stdinList)
{
    std::vector<double> times;
    for (const QString& query : queries) {
        QStringList args = before;
        args << query;
        if (!stdinList)
            args << list;
        const double t = timePeer(program, args, stdinList ? list : QString(), 1).wall;
        if (t < 0)
            return {};
        times.push_back(t);
    }
    return times;
}

QString p50p95(const std::vector<double>& values)
{
    if (values.empty())
        return QStringLiteral("-");
    return QStringLiteral("%1 / %2").arg(ms(percentile(values, 0.5)), ms(percentile(values, 0.95)));
}

void queryLatency(const QString& listFile)
{
    int count = 0;
    double buildMs = 0;
    const IndexSnapshotPtr index = indexList(listFile, count, buildMs);
    if (!index) {
        std::printf("cannot read %s\n", qPrintable(listFile));
        return;
    }
    std::printf("\nQueries over %d paths (index built from the list in %.0f ms, %.0f B per entry "
                "held); p50 / p95 from the run's start\n",
                count, buildMs, double(index->memoryUse()) / count);
    row("", "brimlet first post", "grep -F -i | fzf --filter", "target");
    const std::pair<const char*, QStringList> kinds[] = {
        {"Latin", {"r", "re", "rep", "repo", "f", "fi", "fin", "fina"}},
        {"pinyin", {"b", "ba", "bao", "baog", "w", "we", "wen", "wenj"}},
        {"initials", {"x", "xm", "xmb", "xmbg", "z", "zj", "wjb", "bgwj"}},
    };
    for (const auto& [kind, queries] : kinds) {
        const auto grep = peerQueries("grep", {"-F", "-i", "-c"}, queries, listFile, false);
        const auto fzf = peerQueries("fzf", {"--filter"}, queries, listFile, true);
        for (const bool fuzzy : {false, true}) {
            const Timing t = runQueries(index, queries, fuzzy, 5);
            const QString label = QStringLiteral("%1, fuzzy %2").arg(kind, fuzzy ? "on" : "off");
            row(qPrintable(label + ": first post"), p50p95(t.first),
                fuzzy ? QString() : p50p95(grep), "<= 16 ms");
            row(qPrintable(label + ": final list"), p50p95(t.final),
                fuzzy ? p50p95(fzf) : QString(), fuzzy ? "p95 <= 100 ms" : "p95 <= 50 ms");
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // rows show as they are measured
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <tree> <list file> [index|stall|queries]\n", argv[0]);
        return 2;
    }
    // Peers that are missing are named here; their figures show "-".
    const std::pair<const char*, const char*> peers[] = {
        {"find", "findutils"}, {"fdfind", "fd-find"}, {"grep", "grep"}, {"fzf", "fzf"}};
    for (const auto& [program, package] : peers) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            std::printf("%s is not installed (Debian package %s): its figures show \"-\"\n",
                        program, package);
    }
    const QString tree = QFile::decodeName(argv[1]);
    const QString list = QFile::decodeName(argv[2]);
    const QByteArray only = argc == 4 ? QByteArray(argv[3]) : QByteArray();
    QFile load(QStringLiteral("/proc/loadavg"));
    load.open(QIODevice::ReadOnly);
    std::printf("%d logical processors, load average %s\n", QThread::idealThreadCount(),
                load.readAll().split(' ').first().constData());
    if (only.isEmpty() || only == "index")
        indexTree(tree);
    if (only.isEmpty() || only == "stall")
        guiStall(tree);
    if (only.isEmpty() || only == "queries")
        queryLatency(list);
    return 0;
}
