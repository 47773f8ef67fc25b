// The tool grid's filter over a catalogue of 10,000 records: one full pass
// per query of 1 to 4 characters (Latin names, pinyin, initials) and the
// refining pass of a query that extends the last one; then the GUI thread's
// longest stall while a user types into the main window and catalogue
// commits of 10,000 records land meanwhile.
// Targets: a filter pass <= 5 ms; no GUI-thread stall over 16 ms.
// Run it under the offscreen platform (QT_QPA_PLATFORM=offscreen).

#include "benchstats.h"
#include "catalog/appfilter.h"
#include "catalog/catalogloader.h"
#include "catalog/catalogue.h"
#include "core/runtime/hosts.h"
#include "match/pinyin.h"
#include "shell/mainwindow.h"
#include "widget/inputs/baselineinput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRecords = 10000;
constexpr int kRuns = 21;

const QStringList latinWords = {"Text",   "Image",  "Colour", "Calculator", "Timer",  "Notes",
                                "JSON",   "Viewer", "Clock",  "Convert",    "Random", "Picker",
                                "Format", "Unit",   "Hash",   "Ruler",      "Screen", "Audio"};
const QStringList hanziWords = {"文本", "图片", "颜色", "计算器", "定时", "笔记", "查看器",
                                "时钟", "转换", "随机", "格式",   "单位", "屏幕", "音频"};

AppRecords makeRecords(int count)
{
    QRandomGenerator random(18);
    AppRecords records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        const bool hanzi = i % 3 == 0;
        const QStringList& words = hanzi ? hanziWords : latinWords;
        QString name = words.at(int(random.bounded(words.size())));
        name +=
            (hanzi ? QString() : QStringLiteral(" ")) + words.at(int(random.bounded(words.size())));
        AppInfo info;
        info.id = 2000 + i;
        info.name = name + QStringLiteral(" %1").arg(i);
        info.desc = QStringLiteral("A tool that does %1 things well").arg(i % 97);
        // A built-in picture: the tiles paint an icon without asking a server.
        info.icon = QStringLiteral(":res/svg/add.svg");
        info.pinyin = toPinyin(info.name);
        const QString initials = toPinyinInitials(info.name);
        if (initials.size() > 1)
            info.keys.append(initials);
        info.keys.append(QStringLiteral("tag%1").arg(i % 50));
        records.append(info);
    }
    return records;
}

double passMs(const AppRecords& apps, const QString& query, const QVector<int>* candidates)
{
    const std::atomic<int> generation{1};
    std::vector<double> times;
    QVector<int> result;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        filterApps(apps, query, candidates, generation, 1, result);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

void filterTable(const AppRecords& apps)
{
    std::printf("Filter passes over %d records, medians of %d runs (target <= 5 ms)\n\n",
                apps.size(), kRuns);
    std::printf("%-10s %-8s %10s %10s %10s\n", "kind", "query", "full ms", "refine ms", "found");
    const QList<QPair<QString, QStringList>> kinds = {
        {QStringLiteral("latin"), {"c", "ca", "cal", "calc"}},
        {QStringLiteral("pinyin"), {"j", "ji", "jis", "jisu"}},
        {QStringLiteral("initials"), {"w", "wb", "jsq", "jsqz"}},
    };
    const std::atomic<int> generation{1};
    for (const auto& kind : kinds) {
        QVector<int> previous;
        for (const QString& query : kind.second) {
            QVector<int> found;
            filterApps(apps, query, nullptr, generation, 1, found);
            const double full = passMs(apps, query, nullptr);
            const double refine = previous.isEmpty() ? 0 : passMs(apps, query, &previous);
            std::printf("%-10s %-8s %10.2f %10s %10d\n", qPrintable(kind.first), qPrintable(query),
                        full,
                        previous.isEmpty() ? "-" : qPrintable(QString::number(refine, 'f', 2)),
                        found.size());
            previous = found;
        }
    }
}

// Types queries into a main window while catalogues are committed, and
// returns the longest gap of a 5 ms heartbeat on the GUI thread, in ms.
double longestStall(MainWindow& window, const AppRecords& records, int seconds)
{
    const QStringList typed = {"c", "ca", "cal", "calc", "", "j", "ji", "jis", "", "w", "wb", ""};
    int keystroke = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout,
                     [&] { window.searchInput->setText(typed.at(keystroke++ % typed.size())); });
    QTimer commits;
    QObject::connect(&commits, &QTimer::timeout, [&] {
        for (const AppInfo& info : records)
            addAppInfo(info);
        commitAppList();
        emit window.catalogue()->committed();
    });
    QElapsedTimer beat;
    double longest = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longest = std::max(longest, double(beat.nsecsElapsed()) / 1e6);
        beat.restart();
    });
    typing.start(45);
    commits.start(300);
    heartbeat.start(5);
    beat.start();
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return longest - 5;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const AppRecords records = makeRecords(kRecords);
    filterTable(records);

    // No service: the window's update check has nobody to ask.
    hostList.clear();
    baseUrl.clear();
    for (const AppInfo& info : records)
        addAppInfo(info);
    commitAppList();
    MainWindow window;
    window.resize(900, 700);
    window.show();
    QCoreApplication::processEvents();

    std::vector<double> stalls;
    for (int round = 0; round < 5; ++round)
        stalls.push_back(longestStall(window, records, 2));
    std::sort(stalls.begin(), stalls.end());
    std::printf("\nGUI thread while typing (a key every 45 ms) and committing %d records every "
                "300 ms\n\n",
                kRecords);
    std::printf("%-44s %8.1f ms (target <= 16 ms)\n", "longest stall, median of 5 rounds of 2 s",
                median(stalls));
    std::printf("%-44s %8.1f ms\n", "longest stall, worst round", stalls.back());
    return 0;
}
