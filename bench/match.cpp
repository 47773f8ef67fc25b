// Search keys and fuzzy matching over 1,000,000 mixed names, a third of them
// Chinese: toPinyin plus toPinyinInitials per name (target 500 ns, so that a
// million-entry index is keyed in under a second), and fuzzyMatch of 1 to 4
// character queries (target 50 ns, a pass near 50 ms on one core).

#include "match/matchers.h"
#include "match/pinyin.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iterator>

namespace {

constexpr int kNames = 1000000;

QString randomHanzi(QRandomGenerator& random, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        // Mostly common hanzi, some rare ones outside GB2312.
        text += QChar(ushort(0x4E00 + random.bounded(random.bounded(8) ? 0x2000 : 0x51A5)));
    }
    return text;
}

// File and program names as an index meets them: Latin words with versions
// and suffixes, Chinese names, and Chinese mixed with Latin.
QVector<QString> makeNames()
{
    static const char* const words[] = {
        "Visual", "Studio", "Code",  "report", "final",   "notes",    "backup", "Photo",  "IMG",
        "setup",  "readme", "Music", "draft",  "invoice", "Terminal", "tool",   "config", "2021"};
    static const char* const suffixes[] = {".txt", ".png", ".desktop", ".pdf", "", ".sh", ".docx"};
    QRandomGenerator random(20211027);
    QVector<QString> names;
    names.reserve(kNames);
    for (int i = 0; i < kNames; ++i) {
        QString name;
        const int kind = i % 3;
        if (kind == 0) {
            name = randomHanzi(random, 2 + random.bounded(6));
            if (random.bounded(3) == 0)
                name = QLatin1String(words[random.bounded(int(std::size(words)))]) + name;
        } else {
            const int count = 1 + random.bounded(4);
            for (int w = 0; w < count; ++w) {
                if (w)
                    name += random.bounded(2) ? QLatin1Char(' ') : QLatin1Char('_');
                name += QLatin1String(words[random.bounded(int(std::size(words)))]);
            }
        }
        name += QLatin1String(suffixes[random.bounded(int(std::size(suffixes)))]);
        names.append(name);
    }
    return names;
}

double threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Best of a few runs, in ns of this thread's processor time, so that other
// work on a shared machine counts less.
double timeBest(int runs, const std::function<void()>& work)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        const double start = threadCpuNs();
        work();
        best = std::min(best, threadCpuNs() - start);
    }
    return best;
}

// A tab-separated line for bench/run-all.sh: a figure against a bound.
void tableRow(const QString& figure, double value, double most, const QString& target)
{
    std::printf("row\t%s\t%.1f\t-\t-\t%s\t%s\n", figure.toUtf8().constData(), value,
                target.toUtf8().constData(), value <= most ? "yes" : "no");
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("load average at the start %s\n", loadAverage().constData());
    const QVector<QString> names = makeNames();
    qint64 keyLength = 0;
    // The first call builds the lookup table; it is timed on its own.
    const double buildNs = timeBest(1, [&] { keyLength += toPinyin(QStringLiteral("中")).size(); });

    const double keyNs = timeBest(3, [&] {
        for (const QString& name : names) {
            keyLength += toPinyin(name).size();
            keyLength += toPinyinInitials(name).size();
        }
    });
    const double pinyinNs = timeBest(3, [&] {
        for (const QString& name : names)
            keyLength += toPinyin(name).size();
    });
    const double initialsNs = timeBest(3, [&] {
        for (const QString& name : names)
            keyLength += toPinyinInitials(name).size();
    });

    std::printf("%d names, a third Chinese (checksum %lld)\n", kNames, keyLength);
    std::printf("lookup table built once in %.2f ms\n", buildNs / 1e6);
    std::printf("%-34s %8s %10s\n", "pass", "ns/name", "ms/pass");
    const auto row = [](const QString& name, double ns) {
        std::printf("%s %8.1f %10.1f\n", name.leftJustified(34).toUtf8().constData(), ns / kNames,
                    ns / 1e6);
    };
    row(QStringLiteral("toPinyin + toPinyinInitials"), keyNs);
    row(QStringLiteral("toPinyin"), pinyinNs);
    row(QStringLiteral("toPinyinInitials"), initialsNs);

    const QStringList queries = {QStringLiteral("s"),    QStringLiteral("中"),
                                 QStringLiteral("co"),   QStringLiteral("vsc"),
                                 QStringLiteral("rept"), QStringLiteral("txt"),
                                 QStringLiteral("zg"),   QStringLiteral("国人")};
    double worstFuzzy = 0;
    for (int length = 1; length <= 4; ++length) {
        for (const QString& query : queries) {
            if (query.size() != length)
                continue;
            int matches = 0;
            const double ns = timeBest(3, [&] {
                matches = 0;
                for (const QString& name : names)
                    matches += fuzzyMatch(name, query) ? 1 : 0;
            });
            worstFuzzy = std::max(worstFuzzy, ns);
            row(QStringLiteral("fuzzyMatch \"%1\" (%2 matches)").arg(query).arg(matches), ns);
            tableRow(QStringLiteral("fuzzyMatch \"%1\" (ns per name)").arg(query), ns / kNames, 50,
                     QStringLiteral("<= 50 ns"));
        }
    }
    tableRow(QStringLiteral("toPinyin + toPinyinInitials (ns per name)"), keyNs / kNames, 500,
             QStringLiteral("<= 500 ns"));
    std::printf("keys within 500 ns/name: %s; fuzzyMatch within 50 ns/name: %s\n",
                keyNs / kNames <= 500 ? "yes" : "NO", worstFuzzy / kNames <= 50 ? "yes" : "NO");
    std::printf("load average at the end %s\n", loadAverage().constData());
    return 0;
}
