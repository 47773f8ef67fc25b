#include "match/matchers.h"
#include "match/pinyin.h"
#include "search/index/foldedtext.h"
#include "search/index/indexentry.h"
#include "search/index/indexsnapshot.h"
#include "search/index/walkdirectory_p.h"
#include "search/run/searchmatch.h"
#include "searchfixtures.h"

#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using searchtest::makeTree;
using searchtest::relativePaths;

namespace {

// What a walk met, as paths relative to its root, sorted.
class Visits final
{
public:
    explicit Visits(const QString& root) : m_root(root) {}

    WalkVisitor visitor()
    {
        return [this](const std::vector<WalkItem>& items) {
            QMutexLocker locker(&m_lock);
            for (const WalkItem& item : items) {
                const QString path = item.filePath();
                m_paths.append(path == m_root ? QStringLiteral(".")
                                              : QDir(m_root).relativeFilePath(path));
            }
        };
    }
    QStringList paths()
    {
        QMutexLocker locker(&m_lock);
        QStringList sorted = m_paths;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

private:
    QString m_root;
    QMutex m_lock;
    QStringList m_paths;
};

bool acceptAll(const WalkItem&)
{
    return true;
}

// A visitor that makes each item's entry as the index does.
WalkVisitor entryMaker(IndexBuilder& builder, QMutex& lock, bool uninstallFilter)
{
    return [&builder, &lock, uninstallFilter](const std::vector<WalkItem>& items) {
        IndexBatch batch;
        for (const WalkItem& item : items)
            addWalkedEntry(batch, item, uninstallFilter);
        QMutexLocker locker(&lock);
        builder.add(batch, *items.front().folder);
    };
}

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Characters that make matching interesting: both cases, hanzi, letters
// whose folding is special, characters outside the BMP, separators.
const QString randomAlphabet =
    QStringLiteral("aAbBzZ09 ._-中国地图终端ßẞſKİıΣσςÉé") + QString::fromUtf8("𐐀𐐨😀");

QString randomText(QRandomGenerator& random, int minLength, int maxLength)
{
    QString text;
    const int length = minLength + random.bounded(maxLength - minLength + 1);
    while (text.size() < length) {
        const int at = random.bounded(randomAlphabet.size());
        QChar c = randomAlphabet.at(at);
        if (c.isLowSurrogate())
            c = randomAlphabet.at(at - 1);
        text += c;
        if (c.isHighSurrogate())
            text += randomAlphabet.at(randomAlphabet.indexOf(c) + 1);
    }
    return text;
}

} // namespace

class IndexTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void depthsAndKinds_data();
    void depthsAndKinds();
    void listingOrderAndKinds();
    void refusedFolderIsNotEntered();
    void rootIsAFile();
    void linkCyclesEndOnce();
    void outsideNames();
    void vanishingFiles();
    void stopEndsTheWalk();
    void packedMatchingAgreesWithTheRules();
    void oneLetterQueriesBeyondAscii();
    void largeIndexSpansChunks();
    void addsFromManyThreadsAtOnce();

private:
    QTemporaryDir m_dir;
    QString m_root;
};

void IndexTest::initTestCase()
{
    m_root = m_dir.filePath("root");
    QVERIFY(makeTree(m_root, {"a.txt", "app.desktop", "odd.desktop/inner.txt", "sub1/b.txt",
                              "sub1/sub2/c.txt", "sub1/sub2/sub3/d.txt", ".hidden.txt",
                              ".hiddendir/e.txt"}));
}

void IndexTest::depthsAndKinds_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("onlyFile");
    QTest::addColumn<bool>("onlyFolder");
    QTest::addColumn<QStringList>("expected");

    const QStringList level0{".", "a.txt", "app.desktop", "odd.desktop", "sub1"};
    const QStringList level1 = level0 + QStringList{"sub1/b.txt", "sub1/sub2"};
    const QStringList level2 = level1 + QStringList{"sub1/sub2/c.txt", "sub1/sub2/sub3"};
    QTest::newRow("negative") << -1 << false << false << QStringList();
    QTest::newRow("depth 0") << 0 << false << false << sorted(level0);
    QTest::newRow("depth 1") << 1 << false << false << sorted(level1);
    QTest::newRow("depth 2") << 2 << false << false << sorted(level2);
    QTest::newRow("depth 99") << 99 << false << false
                              << sorted(level2 + QStringList{"sub1/sub2/sub3/d.txt"});
    QTest::newRow("only files") << 99 << true << false
                                << sorted({"a.txt", "app.desktop", "odd.desktop", "sub1/b.txt",
                                           "sub1/sub2/c.txt", "sub1/sub2/sub3/d.txt"});
    QTest::newRow("only folders") << 99 << false << true
                                  << sorted({".", "sub1", "sub1/sub2", "sub1/sub2/sub3"});
}

void IndexTest::depthsAndKinds()
{
    QFETCH(int, depth);
    QFETCH(bool, onlyFile);
    QFETCH(bool, onlyFolder);
    QFETCH(QStringList, expected);
    Visits visits(m_root);
    walkDirectory(m_root, onlyFile, onlyFolder, depth, visits.visitor(), acceptAll, nullptr);
    // Hidden items are never listed; a folder named like a desktop entry is
    // an item, never entered; every folder is met once.
    QCOMPARE(visits.paths(), expected);
}

void IndexTest::listingOrderAndKinds()
{
    // A folder is listed in QDir's order by name ignoring case, whatever the
    // file system's order; links are followed, those that lead nowhere and
    // pipes are not listed.
    QTemporaryDir dir;
    const QString root = dir.filePath("order");
    QVERIFY(makeTree(root, {"b.txt", "A.txt", "_under", "Zeta/in.txt", QStringLiteral("éclair"),
                            QStringLiteral("中文"), "a10", "a2", QStringLiteral("Äpfel"),
                            QString::fromUtf8("\xf0\x9f\x98\x80.txt"), "[x]", "~y"}));
    QVERIFY(QFile::link(root + "/b.txt", root + "/link-file"));
    QVERIFY(QFile::link(root + "/Zeta", root + "/link-dir"));
    QVERIFY(QFile::link(root + "/missing", root + "/dangling"));
    QCOMPARE(::mkfifo(QFile::encodeName(root + "/pipe").constData(), 0644), 0);

    QMutex lock;
    QVector<std::pair<QString, bool>> rootItems;
    QStringList all;
    walkDirectory(
        root, false, false, 1,
        [&](const std::vector<WalkItem>& items) {
            QMutexLocker locker(&lock);
            for (const WalkItem& item : items) {
                all << QDir(root).relativeFilePath(item.filePath());
                if (*item.folder == root)
                    rootItems.append({item.name.toString(), item.isFile});
            }
        },
        acceptAll, nullptr);
    const QStringList expected =
        QDir(root, QString(), QDir::Name | QDir::IgnoreCase,
             QDir::Dirs | QDir::Files | QDir::Drives | QDir::NoDot | QDir::NoDotDot)
            .entryList();
    QStringList names;
    for (const auto& [name, isFile] : rootItems)
        names << name;
    QCOMPARE(names, expected);
    QVERIFY(!names.contains("dangling"));
    QVERIFY(!names.contains("pipe"));
    for (const auto& [name, isFile] : rootItems)
        QCOMPARE(isFile, QFileInfo(root + "/" + name).isFile());
    // The folder and the link to it are one folder, listed once.
    QCOMPARE(all.count("link-dir/in.txt") + all.count("Zeta/in.txt"), 1);
}

void IndexTest::refusedFolderIsNotEntered()
{
    Visits visits(m_root);
    walkDirectory(
        m_root, false, false, 99, visits.visitor(),
        [](const WalkItem& item) { return item.isFile || item.name != QLatin1String("sub2"); },
        nullptr);
    QCOMPARE(visits.paths(),
             sorted({".", "a.txt", "app.desktop", "odd.desktop", "sub1", "sub1/b.txt"}));
}

void IndexTest::rootIsAFile()
{
    Visits visits(m_root);
    walkDirectory(m_root + "/a.txt", false, false, 5, visits.visitor(), acceptAll, nullptr);
    QCOMPARE(visits.paths(), QStringList{"a.txt"});
    Visits none(m_root);
    walkDirectory(m_root + "/missing", false, false, 5, none.visitor(), acceptAll, nullptr);
    QVERIFY(none.paths().isEmpty());
}

void IndexTest::linkCyclesEndOnce()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("tree");
    QVERIFY(makeTree(root, {"x.txt", "inner/y.txt"}));
    QVERIFY(QFile::link(root, root + "/loop"));
    QVERIFY(QFile::link(root + "/inner", root + "/inner/back"));
    Visits visits(root);
    walkDirectory(root, false, false, 99, visits.visitor(), acceptAll, nullptr);
    // The links are items of their folders; what they point to is listed once.
    QCOMPARE(visits.paths(), sorted({".", "x.txt", "inner", "inner/y.txt", "loop", "inner/back"}));
}

void IndexTest::outsideNames()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("outside");
    QVERIFY(QDir().mkpath(root + "/many"));
    for (int i = 0; i < 10000; ++i) {
        const QByteArray file = QFile::encodeName(root + QStringLiteral("/many/f%1.txt").arg(i));
        const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    QString deep = root;
    for (int i = 0; i < 100; ++i)
        deep += QStringLiteral("/d%1").arg(i);
    QVERIFY(QDir().mkpath(deep));
    QVERIFY(makeTree(deep, {"bottom.txt"}));
    const QString longName = QString(251, QLatin1Char('n')) + ".txt";
    QCOMPARE(QFile::encodeName(longName).size(), 255);
    QVERIFY(makeTree(root, {longName, "two\nlines.txt", "中文 名字.txt"}));
    // A name that is not UTF-8.
    const QByteArray badName = QFile::encodeName(root) + "/bad\xff\xfe.txt";
    const int fd = ::open(badName.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);

    IndexBuilder builder;
    QMutex lock;
    walkDirectory(root, false, false, 200, entryMaker(builder, lock, true), acceptAll, nullptr);
    const IndexSnapshotPtr index = builder.finish();
    const QStringList paths = relativePaths(*index, root);
    // The root, "many" and its files, 100 folders and the bottom file, four
    // names; the one that is not UTF-8 shown with replacement characters,
    // its path naming the file by its bytes.
    QCOMPARE(index->size(), 1 + 1 + 10000 + 100 + 1 + 4);
    int bad = -1;
    for (int i = 0; i < index->size(); ++i) {
        if (index->name(i) == QStringLiteral("bad\uFFFD\uFFFD.txt"))
            bad = i;
    }
    QVERIFY(bad >= 0);
    QCOMPARE(QFile::encodeName(index->filePath(bad)), badName);
    ::unlink(badName.constData());
    QVERIFY(paths.contains(longName));
    QVERIFY(paths.contains("two\nlines.txt"));
    QVERIFY(paths.contains(QStringLiteral("中文 名字.txt")));
    QVERIFY(paths.contains(deep.mid(root.size() + 1) + "/bottom.txt"));
    for (int i = 0; i < index->size(); ++i)
        QVERIFY(!index->name(i).isEmpty());
}

void IndexTest::vanishingFiles()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("vanish");
    QStringList tree;
    for (int i = 0; i < 50; ++i)
        tree << QStringLiteral("a%1/f.txt").arg(i) << QStringLiteral("a%1/g/h.txt").arg(i);
    QVERIFY(makeTree(root, tree));
    // Folders disappear while the walk lists them.
    QAtomicInt removed = 0;
    IndexBuilder builder;
    QMutex lock;
    const WalkVisitor makeEntries = entryMaker(builder, lock, false);
    walkDirectory(
        root, false, false, 99,
        [&](const std::vector<WalkItem>& items) {
            for (const WalkItem& item : items) {
                if (item.name.startsWith(QLatin1Char('a')) &&
                    removed.fetchAndAddRelaxed(1) % 2 == 0)
                    QDir(item.filePath()).removeRecursively();
            }
            makeEntries(items);
        },
        acceptAll, nullptr);
    const IndexSnapshotPtr index = builder.finish();
    QVERIFY(index->size() >= 1 + 50);
    QVERIFY(index->size() <= 1 + 50 * 4);
}

void IndexTest::stopEndsTheWalk()
{
    std::atomic<bool> stop{false};
    QAtomicInt visited = 0;
    walkDirectory(
        m_root, false, false, 99,
        [&](const std::vector<WalkItem>& items) {
            visited.fetchAndAddRelaxed(int(items.size()));
            stop = true;
        },
        acceptAll, &stop);
    // The root is visited before anything is listed; then the walk stops.
    QCOMPARE(visited.loadRelaxed(), 1);
}

void IndexTest::packedMatchingAgreesWithTheRules()
{
    // The packed index answers every query as the rules do when written out
    // over each entry's texts: random names and queries, the same each run.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 16; ++round) {
        IndexBuilder builder({"/r"});
        const int count = 1 + random.bounded(60);
        for (int i = 0; i < count; ++i) {
            IndexEntry entry;
            entry.name = randomText(random, 0, 12);
            if (random.bounded(4) == 0)
                entry.secondName = randomText(random, 1, 8);
            entry.pinyin = toPinyin(entry.name.isEmpty() ? entry.secondName : entry.name);
            const QString initials = toPinyinInitials(entry.name);
            if (initials.size() > 1)
                entry.keys.insert(initials);
            entry.isApp = random.bounded(5) == 0;
            builder.add(entry, "/r");
        }
        const IndexSnapshotPtr index = builder.finish();
        std::vector<std::shared_ptr<const IndexEntry>> entries;
        for (int i = 0; i < index->size(); ++i)
            entries.push_back(index->entry(i));
        for (int q = 0; q < 20; ++q) {
            const QString query = randomText(random, 1, 4);
            const FoldedQuery folded(query);
            for (const bool fuzzy : {false, true}) {
                QList<int> expected;
                for (int i = 0; i < index->size(); ++i) {
                    const bool match = matchIndexEntry(entries[size_t(i)].get(), query, fuzzy);
                    QCOMPARE(index->matches(i, folded, query, fuzzy), match);
                    if (match)
                        expected.append(i);
                }
                QList<int> scanned;
                index->scan(
                    0, index->size(), folded, query, fuzzy, [&](int i) { scanned.append(i); },
                    [] { return false; });
                QCOMPARE(scanned, expected);
            }
            for (int i = 0; i < index->size(); ++i) {
                const QString name = index->name(i).toString();
                const QString second = index->secondName(i).toString();
                const bool starts =
                    name.startsWith(query, Qt::CaseInsensitive) ||
                    (!second.isEmpty() && second.startsWith(query, Qt::CaseInsensitive));
                QCOMPARE(index->startsWith(i, folded), starts);
            }
        }
    }
}

void IndexTest::oneLetterQueriesBeyondAscii()
{
    // Letters that lower to an ASCII one but fold to another, or the
    // reverse: a one-letter query in fuzzy order is not "contains" for them.
    const QStringList names = {QStringLiteral("\u0130"),       QStringLiteral("x\u0130y"),
                               QStringLiteral("\u017F"),       QStringLiteral("\u212A"),
                               QStringLiteral("\u0131"),       QStringLiteral("plain"),
                               QStringLiteral("\u5730\u0130"), QStringLiteral("Ki")};
    IndexBuilder builder({"/r"});
    for (const QString& name : names) {
        IndexEntry entry;
        entry.name = name;
        builder.add(entry, "/r");
    }
    const IndexSnapshotPtr index = builder.finish();
    for (const QString& query : {"i", "I", "s", "k", "p", "x"}) {
        const FoldedQuery folded(query);
        for (const bool fuzzy : {false, true}) {
            QList<int> expected;
            for (int i = 0; i < index->size(); ++i) {
                if (matchIndexEntry(index->entry(i).get(), query, fuzzy))
                    expected.append(i);
            }
            QList<int> scanned;
            index->scan(
                0, index->size(), folded, query, fuzzy, [&](int i) { scanned.append(i); },
                [] { return false; });
            QVERIFY2(scanned == expected,
                     qPrintable(QStringLiteral("query %1, fuzzy %2").arg(query).arg(fuzzy)));
        }
    }
}

void IndexTest::largeIndexSpansChunks()
{
    // Enough entries that texts, search texts and records each fill several
    // chunks: every entry reads back and a scan finds what plain string
    // tests find, across the chunks' ends.
    const int count = 70000;
    QStringList names;
    QVector<bool> programs;
    QStringList folders;
    for (int f = 0; f < 50; ++f)
        folders << QStringLiteral("/big/d%1").arg(f);
    IndexBuilder builder({"/big"});
    for (int i = 0; i < count; ++i) {
        IndexEntry entry;
        entry.name = QStringLiteral("entry-%1-%2.txt")
                         .arg(i, 6, 10, QLatin1Char('0'))
                         .arg(i % 97 == 0 ? QStringLiteral("Hit") : QStringLiteral("plain"));
        entry.isApp = i % 3 == 0;
        builder.add(entry, folders[i % 50]);
        names << entry.name;
        programs << entry.isApp;
    }
    const IndexSnapshotPtr index = builder.finish();
    QCOMPARE(index->size(), count);

    // Index order: programs, the latest found first, then the rest as found.
    QVector<int> order;
    for (int i = count - 1; i >= 0; --i) {
        if (programs[i])
            order << i;
    }
    for (int i = 0; i < count; ++i) {
        if (!programs[i])
            order << i;
    }
    for (int at = 0; at < count; ++at) {
        const int i = order[at];
        if (index->name(at) != names[i])
            QFAIL(qPrintable(QStringLiteral("entry %1 reads %2").arg(at).arg(index->name(at))));
        QCOMPARE(index->isApp(at), programs[i]);
    }
    const int last = order.last();
    QCOMPARE(index->filePath(count - 1),
             QStringLiteral("/big/d%1/%2").arg(last % 50).arg(names[last]));

    for (const QString& query :
         {QStringLiteral("hit"), QStringLiteral("99"), QStringLiteral("-069999-"),
          QStringLiteral("e0t"), QStringLiteral("none here")}) {
        for (const bool fuzzy : {false, true}) {
            QVector<int> expected;
            for (int at = 0; at < count; ++at) {
                const QString& name = names[order[at]];
                if (name.contains(query, Qt::CaseInsensitive) || (fuzzy && fuzzyMatch(name, query)))
                    expected << at;
            }
            QVector<int> scanned;
            const FoldedQuery folded(query);
            index->scan(
                0, count, folded, query, fuzzy, [&](int at) { scanned << at; },
                [] { return false; });
            QCOMPARE(scanned, expected);
        }
    }
    // A small index keeps no more than it holds.
    QVERIFY(searchtest::indexOfNames({"one.txt", "two.txt"}, "/small")->memoryUse() < 4096);
}

void IndexTest::addsFromManyThreadsAtOnce()
{
    // Four threads add folders of entries at once, enough to fill several
    // chunks: every entry reads back whole, lies in its own folder, and a
    // folder's entries follow one another in their order.
    constexpr int threads = 4;
    constexpr int foldersEach = 110;
    constexpr int perFolder = 40;
    IndexBuilder builder({"/t"});
    // Long enough names that the texts fill more than one chunk too.
    const QString filler = QStringLiteral(" and a longer name that takes room");
    QVector<QThread*> workers;
    for (int t = 0; t < threads; ++t) {
        workers << QThread::create([&builder, &filler, t] {
            for (int f = 0; f < foldersEach; ++f) {
                const QString folder = QStringLiteral("/t/%1/%2").arg(t).arg(f);
                IndexBatch batch;
                for (int i = 0; i < perFolder; ++i) {
                    IndexEntry entry;
                    entry.name = QStringLiteral("%1-%2-%3%4")
                                     .arg(t)
                                     .arg(f)
                                     .arg(i)
                                     .arg(i % 4 == 0 ? QStringLiteral("地图") : filler);
                    entry.pinyin = toPinyin(entry.name);
                    entry.filePath = folder + QLatin1Char('/') + entry.name;
                    entry.isApp = i % 25 == 0;
                    batch.add(entry);
                }
                builder.add(batch, folder);
            }
        });
        workers.last()->start();
    }
    for (QThread* worker : workers) {
        QVERIFY(worker->wait(60000));
        delete worker;
    }
    const IndexSnapshotPtr index = builder.finish();
    QCOMPARE(index->size(), threads * foldersEach * perFolder);
    QHash<QString, int> lastOfFolder; // the last non-program number read in each folder
    for (int at = 0; at < index->size(); ++at) {
        const QString name = index->name(at).toString();
        const QStringList parts = name.section(' ', 0, 0).section(QChar(0x5730), 0, 0).split('-');
        QCOMPARE(parts.size(), 3);
        const QString folder = QStringLiteral("/t/%1/%2").arg(parts[0], parts[1]);
        QCOMPARE(index->folder(at), folder);
        QCOMPARE(index->filePath(at), folder + QLatin1Char('/') + name);
        QCOMPARE(index->pinyin(at), toPinyin(name));
        const int i = parts[2].toInt();
        QCOMPARE(index->isApp(at), i % 25 == 0);
        if (at % 7 == 0)
            QVERIFY(index->matches(at, FoldedQuery(name), name, false));
        if (index->isApp(at))
            continue;
        // Records of a folder come together and in order, whatever the
        // other threads added meanwhile.
        const auto last = lastOfFolder.constFind(folder);
        if (last != lastOfFolder.constEnd()) {
            QCOMPARE(i, *last + (*last % 25 == 24 ? 2 : 1));
            QCOMPARE(index->folder(at - 1), folder);
        }
        lastOfFolder[folder] = i;
    }
}

QObject* createIndexTest()
{
    return new IndexTest;
}

#include "tst_index.moc"
