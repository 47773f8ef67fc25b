// The quick search against programs that do a part of its job, on the same
// data (scripts/search-bench.sh makes it):
// - indexing a tree of 200,000 files: time and peak memory per entry,
//   against find and fdfind walking it;
// - the longest stall of the GUI thread (a 5 ms heartbeat) while the tree
//   is indexed again;
// - 1 to 4 character Latin, pinyin and initials queries over the paths of
//   the list (1,075,000) in two scopes, as no scope holds a million, fuzzy
//   matching off and on: run start to first post and to the final list,
//   p50/p95; against grep -F -i.
// Each peer runs right after Brimlet, turn about, in the same run; peers that
// are not installed show "-". Every figure with a target is also printed as
// a tab-separated "row" line (bench/run-all.sh collects them).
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
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

double cpuMs(const rusage& usage)
{
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Processor time (user and system) in ms of this process's threads.
double ownCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuMs(usage);
}

// The three load averages, as /proc/loadavg has them.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.mid(0, 3).join(' ');
}

struct PeerTime
{
    double wall = -1; // -1: not installed
    double cpu = -1;
};

// A peer's wall and processor time in ms, medians of `runs`. Started with
// posix_spawn, which shares this process's memory until the exec: a fork
// would first copy the page tables of a million-path index, and the peer's
// time would grow by that.
PeerTime timePeer(const QString& program, const QStringList& args, int runs)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return {};
    std::vector<QByteArray> bytes{QFile::encodeName(path)};
    for (const QString& arg : args)
        bytes.push_back(QFile::encodeName(arg));
    std::vector<char*> argv;
    for (QByteArray& arg : bytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            break;
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        wall.push_back(nowMs(clock));
        cpu.push_back(cpuMs(usage));
    }
    posix_spawn_file_actions_destroy(&actions);
    if (wall.empty())
        return {};
    return {median(wall), median(cpu)};
}

// A tab-separated line for bench/run-all.sh; `peer` <= 0 when there is none.
void tableRow(const QString& figure, double ours, double peer, double most, const QString& target)
{
    const bool hasPeer = peer > 0;
    const double ratio = hasPeer ? ours / peer : 0;
    const bool met = most > 0 ? (hasPeer ? ratio <= most : false) : true;
    std::printf("row\t%s\t%.1f\t%s\t%s\t%s\t%s\n", qPrintable(figure), ours,
                hasPeer ? qPrintable(QString::number(peer, 'f', 1)) : "-",
                hasPeer ? qPrintable(QString::number(ratio, 'f', 2)) : "-", qPrintable(target),
                met ? "yes" : "no");
}

// The same for an absolute bound.
void limitRow(const QString& figure, double ours, double limit, const QString& target)
{
    std::printf("row\t%s\t%.1f\t-\t-\t%s\t%s\n", qPrintable(figure), ours, qPrintable(target),
                ours <= limit ? "yes" : "no");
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
    const QStringList fdArgs = {"-H", "--no-ignore", "-u", ".", tree};
    timePeer("find", {tree}, 1);
    timePeer("fdfind", fdArgs, 1);
    std::vector<double> times, cpu, peaks, held;
    std::vector<double> findWall, findCpu, fdWall, fdCpu;
    int entries = 0;
    for (int run = 0; run < indexRuns; ++run) {
        const ScopePtr scope = benchScope(index, tree);
        // Freed memory of the run before goes back, so it is not reused unseen.
        malloc_trim(0);
        const qint64 baseKb = statusKb("VmRSS:");
        resetPeak();
        const double cpuBefore = ownCpuMs();
        QElapsedTimer clock;
        clock.start();
        index.indexScope(scope, tree);
        times.push_back(nowMs(clock));
        cpu.push_back(ownCpuMs() - cpuBefore);
        entries = entryCount(scope);
        peaks.push_back(double(statusKb("VmHWM:") - baseKb) * 1024 / entries);
        {
            QMutexLocker locker(&scope->stateLock);
            held.push_back(double(scope->entries->memoryUse()) / entries);
        }
        // The peers right after, turn about with Brimlet.
        const PeerTime find = timePeer("find", {tree}, 1);
        findWall.push_back(find.wall);
        findCpu.push_back(find.cpu);
        const PeerTime fd = timePeer("fdfind", fdArgs, 1);
        fdWall.push_back(fd.wall);
        fdCpu.push_back(fd.cpu);
    }
    const double ours = median(times);
    const double oursCpu = median(cpu);
    const PeerTime find{median(findWall), median(findCpu)};
    const PeerTime fd{median(fdWall), median(fdCpu)};
    const auto ratio = [](double a, double b) {
        return b > 0 ? QString::number(a / b, 'f', 2) + "x" : QStringLiteral("-");
    };
    std::printf("\nIndex of the tree: %d entries; medians of %d runs\n", entries, indexRuns);
    row("", "brimlet", "peer", "target");
    row("build time", ms(ours),
        QStringLiteral("find %1, fdfind %2").arg(ms(find.wall), ms(fd.wall)),
        QStringLiteral("<= 1.5 x find (%1), <= 1.0 x fdfind (%2)")
            .arg(ratio(ours, find.wall), ratio(ours, fd.wall)));
    row("build processor time (all threads)", ms(oursCpu),
        QStringLiteral("find %1, fdfind %2").arg(ms(find.cpu), ms(fd.cpu)),
        QStringLiteral("<= 2 x find (%1)").arg(ratio(oursCpu, find.cpu)));
    row("peak RSS per entry", QStringLiteral("%1 B").arg(median(peaks), 0, 'f', 0), "", "<= 200 B");
    row("index held per entry", QStringLiteral("%1 B").arg(median(held), 0, 'f', 0), "",
        "<= 120 B");
    tableRow("index of 200k entries, wall (ms, median) / fdfind", ours, fd.wall, 1.0, "<= 1.0x");
    tableRow("index of 200k entries, wall (ms, median) / find", ours, find.wall, 1.5, "<= 1.5x");
    tableRow("index of 200k entries, processor time (ms, median) / find", oursCpu, find.cpu, 2.0,
             "<= 2x");
    limitRow("index held per entry (B)", median(held), 120, "<= 120 B");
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
    limitRow("GUI thread's longest stall while indexing (ms, median)", median(stalls), 16,
             "<= 16 ms");
}

// The largest number of entries one scope holds.
constexpr int scopeLimit = 999999;

// The paths of the list in two indexes, as two scopes would hold them: the
// list's top folders shared out so that the first holds as many as it may.
QVector<IndexSnapshotPtr> indexList(const QString& listFile, int& count, double& buildMs)
{
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QStringList lines;
    QString line;
    while (in.readLineInto(&line))
        lines.append(line);
    count = lines.size();
    // A top folder: the list's common root and one more name.
    const auto top = [](const QString& path) {
        int slash = path.indexOf(QLatin1Char('/'), 1);
        slash = path.indexOf(QLatin1Char('/'), slash + 1);
        slash = path.indexOf(QLatin1Char('/'), slash + 1);
        return slash < 0 ? path : path.left(slash);
    };
    QHash<QString, int> perTop;
    for (const QString& path : qAsConst(lines))
        ++perTop[top(path)];
    QStringList tops = perTop.keys();
    std::sort(tops.begin(), tops.end(),
              [&](const QString& x, const QString& y) { return perTop[x] > perTop[y]; });
    QStringList roots[2];
    int held = 0;
    for (const QString& t : qAsConst(tops)) {
        const bool first = held + perTop[t] <= scopeLimit;
        roots[first ? 0 : 1].append(t);
        if (first)
            held += perTop[t];
    }
    const QSet<QString> firstRoots(roots[0].cbegin(), roots[0].cend());

    QElapsedTimer clock;
    clock.start();
    IndexBuilder builders[2] = {IndexBuilder(roots[0]), IndexBuilder(roots[1])};
    for (const QString& path : qAsConst(lines)) {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        IndexEntry entry;
        entry.name = path.mid(slash + 1);
        entry.isApp = entry.name.endsWith(QLatin1String(".desktop"));
        entry.pinyin = toPinyin(entry.name);
        const QString initials = toPinyinInitials(entry.name);
        if (initials.size() > 1)
            entry.keys.insert(initials);
        builders[firstRoots.contains(top(path)) ? 0 : 1].add(entry, path.left(slash));
    }
    QVector<IndexSnapshotPtr> indexes = {builders[0].finish(), builders[1].finish()};
    buildMs = nowMs(clock);
    return indexes;
}

struct Timing
{
    std::vector<double> first;
    std::vector<double> final;
};

// One search over the indexes, as the engine runs it.
void runQuery(const QVector<IndexSnapshotPtr>& indexes, QThreadPool& pool, const QString& query,
              bool fuzzy, Timing& timing)
{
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
    run.searchAll([&] { return indexes; });
    run.order();
    const double done = nowMs(clock);
    timing.first.push_back(firstPost < 0 ? done : firstPost);
    timing.final.push_back(done);
}

QString p50p95(const std::vector<double>& values)
{
    if (values.empty())
        return QStringLiteral("-");
    return QStringLiteral("%1 / %2").arg(ms(percentile(values, 0.5)), ms(percentile(values, 0.95)));
}

constexpr int queryReps = 5;

void queryLatency(const QString& listFile)
{
    int count = 0;
    double buildMs = 0;
    const QVector<IndexSnapshotPtr> indexes = indexList(listFile, count, buildMs);
    if (indexes.isEmpty()) {
        std::printf("cannot read %s\n", qPrintable(listFile));
        return;
    }
    size_t memory = 0;
    for (const IndexSnapshotPtr& index : indexes)
        memory += index->memoryUse();
    std::printf("\nQueries over %d paths in scopes of %d and %d (indexes built in %.0f ms, %.0f B "
                "per entry held); p50 / p95 from the run's start\n",
                count, indexes[0]->size(), indexes[1]->size(), buildMs, double(memory) / count);
    row("", "brimlet", "grep -F -i", "target");
    const std::pair<const char*, QStringList> kinds[] = {
        {"Latin", {"r", "re", "rep", "repo", "f", "fi", "fin", "fina"}},
        {"pinyin", {"b", "ba", "bao", "baog", "w", "we", "wen", "wenj"}},
        {"initials", {"x", "xm", "xmb", "xmbg", "z", "zj", "wjb", "bgwj"}},
    };
    QThreadPool pool; // as the engine's
    for (const auto& [kind, queries] : kinds) {
        // Brimlet, fuzzy off and on, and grep, turn about for each query.
        Timing timing[2];
        std::vector<double> grep;
        for (int r = 0; r < queryReps; ++r) {
            for (const QString& query : queries) {
                runQuery(indexes, pool, query, false, timing[0]);
                runQuery(indexes, pool, query, true, timing[1]);
                if (r < 2) {
                    const double t = timePeer("grep", {"-F", "-i", "-c", query, listFile}, 1).wall;
                    if (t > 0)
                        grep.push_back(t);
                }
            }
        }
        const double grepMedian = grep.empty() ? -1 : median(grep);
        for (const bool fuzzy : {false, true}) {
            const Timing& t = timing[fuzzy ? 1 : 0];
            const QString label = QStringLiteral("%1, fuzzy %2").arg(kind, fuzzy ? "on" : "off");
            row(qPrintable(label + ": first post"), p50p95(t.first), QString(), "<= 36 ms");
            row(qPrintable(label + ": final list"), p50p95(t.final), p50p95(grep),
                fuzzy ? "p95 <= 100 ms" : "p95 <= 50 ms");
            const QString figure = QStringLiteral("1,075,000 paths, %1").arg(label);
            const double finalP95 = percentile(t.final, 0.95);
            limitRow(figure + ": final list (ms, p95)", finalP95, fuzzy ? 100 : 50,
                     fuzzy ? "<= 100 ms" : "<= 50 ms");
            limitRow(figure + ": first post (ms, p95)", percentile(t.first, 0.95), 36, "<= 36 ms");
            tableRow(figure + ": final list p95 / grep -F -i median (ms)", finalP95, grepMedian,
                     0.5, "<= 0.5x");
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
        {"find", "findutils"}, {"fdfind", "fd-find"}, {"grep", "grep"}};
    for (const auto& [program, package] : peers) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            std::printf("%s is not installed (Debian package %s): its figures show \"-\"\n",
                        program, package);
    }
    const QString tree = QFile::decodeName(argv[1]);
    const QString list = QFile::decodeName(argv[2]);
    const QByteArray only = argc == 4 ? QByteArray(argv[3]) : QByteArray();
    std::printf("%d logical processors, load average at the start %s\n",
                QThread::idealThreadCount(), loadAverage().constData());
    if (only.isEmpty() || only == "index")
        indexTree(tree);
    if (only.isEmpty() || only == "stall")
        guiStall(tree);
    if (only.isEmpty() || only == "queries")
        queryLatency(list);
    std::printf("load average at the end %s\n", loadAverage().constData());
    return 0;
}
