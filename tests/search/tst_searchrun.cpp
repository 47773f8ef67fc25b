#include "match/pinyin.h"
#include "search/run/searchmatch.h"
#include "search/run/searchrun.h"
#include "searchfixtures.h"

#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>

using searchtest::indexOfNames;
using searchtest::numberedNames;

namespace {

struct Post
{
    SearchResults results;
    bool finished;
};

InstalledTool tool(int id, const QString& name, const QString& desc = QString(),
                   const QStringList& keys = QStringList())
{
    InstalledTool t;
    t.id = id;
    t.name = name;
    t.pinyin = toPinyin(name);
    t.desc = desc;
    t.keys = keys;
    return t;
}

LauncherBean special(const QString& name)
{
    LauncherBean bean(LauncherBean::Special, 4);
    bean.name = name;
    return bean;
}

// One run over fixed sources, with every post recorded.
class Harness final
{
public:
    SearchRequest request;
    QVector<IndexSnapshotPtr> indexes;
    QVector<Post> posts;
    std::function<bool()> current = [] { return true; };
    QThreadPool* pool = nullptr;

    SearchRun make()
    {
        return SearchRun(
            request, [this] { return current(); },
            [this](const SearchResults& batch, bool finished) {
                posts.append({batch, finished});
            },
            pool);
    }
    // A full search and the ordering passes; the results, or nothing when
    // the run was stopped.
    std::optional<SearchResults> search(const QString& query)
    {
        request.query = query;
        SearchRun run = make();
        if (!run.searchAll([this] { return indexes; }) || !run.order())
            return std::nullopt;
        return run.results();
    }
    std::optional<SearchResults> refine(const SearchResults& last, const QString& query)
    {
        request.query = query;
        SearchRun run = make();
        if (!run.refine(last) || !run.order())
            return std::nullopt;
        return run.results();
    }
};

QStringList describe(const SearchResults& results)
{
    QStringList out;
    for (int i = 0; i < results.count(); ++i)
        out << QStringLiteral("%1:%2").arg(results.source(i)).arg(results.name(i));
    return out;
}

} // namespace

class SearchRunTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void sourcesInOrder();
    void overlappingIndexesListAPathOnce();
    void pinyinAndInitials_data();
    void pinyinAndInitials();
    void toolMatching_data();
    void toolMatching();
    void highlighting_data();
    void highlighting();
    void firstPostThenTheFinalList();
    void firstPostDueInsideAChunk();
    void refinement();
    void refinementPostsOnlyTestedResults();
    void stoppedByANewerQuery();
    void randomQueries();
    void parallelScanKeepsTheOrder();

private:
    Harness m_h;
};

void SearchRunTest::init()
{
    m_h = Harness();
    m_h.indexes = {indexOfNames({"alpha.txt", "beta alpha.txt", "Alpine.desktop", "xalp.sh",
                                 "notes.txt", "ALPHABET.md", QStringLiteral("中国地图.png")},
                                "/r/a", {"Alpine.desktop", "xalp.sh"})};
    m_h.request.tools = {tool(2001, "Alpha Tool", "does alpha"), tool(1002, "Quick Alpha"),
                         tool(2002, QStringLiteral("计算器"), "sums", {"JSQ", "calc"}),
                         tool(2003, "Alpaca")};
    LauncherBean addTile(LauncherBean::AddTile, 0);
    m_h.request.favorites = {LauncherBean(QStringLiteral("/r/a/alpha.txt")),
                             LauncherBean(QStringLiteral(":app/2001")), addTile};
    m_h.request.launcherItems = QStringList{"/r/b/alpha-launch.txt", ":app/2003", "/r/b/other.txt"};
    m_h.request.special = [](QList<LauncherBean>& list, const QString& query) {
        if (query.startsWith("al", Qt::CaseInsensitive))
            list.prepend(special("special " + query));
    };
}

void SearchRunTest::sourcesInOrder()
{
    const auto results = m_h.search("alp");
    QVERIFY(results);
    // Special results, favourites, launcher items, tools, then the index in
    // four groups; the first source to list a path keeps it, and the quick
    // search never lists itself.
    QCOMPARE(describe(*results), (QStringList{"4:special alp", "0:alpha.txt", "0:Alpha Tool",
                                              "2:alpha-launch.txt", "2:Alpaca", "3:Alpine.desktop",
                                              "3:xalp.sh", "3:ALPHABET.md", "3:beta alpha.txt"}));
    QCOMPARE(m_h.posts.size(), 0); // the run itself posts only early batches

    const LauncherBean file = results->at(5);
    QCOMPARE(file.type, int(LauncherBean::File));
    QCOMPARE(file.path, QStringLiteral("/r/a/Alpine.desktop"));
    const auto* entry = dynamic_cast<const IndexEntry*>(file.record.get());
    QVERIFY(entry);
    QVERIFY(entry->isApp);
    const LauncherBean toolItem = results->at(2);
    QCOMPARE(toolItem.type, int(LauncherBean::Tool));
    QCOMPARE(toolItem.path, QStringLiteral(":app/2001"));
    QCOMPARE(results->at(4).appId, 2003);
}

void SearchRunTest::overlappingIndexesListAPathOnce()
{
    m_h.request.favorites.clear();
    m_h.indexes.append(indexOfNames({"beta alpha.txt", "other alpha.txt"}, "/r/a"));
    m_h.indexes.append(indexOfNames({"third alpha.txt"}, "/elsewhere"));
    const auto results = m_h.search("beta");
    QVERIFY(results);
    QCOMPARE(describe(*results), QStringList{"3:beta alpha.txt"});
    const auto all = m_h.search("alpha");
    QVERIFY(all);
    QStringList paths;
    for (int i = 0; i < all->count(); ++i)
        paths << all->path(i);
    QCOMPARE(paths.count("/r/a/beta alpha.txt"), 1);
    QVERIFY(paths.contains("/r/a/other alpha.txt"));
    QVERIFY(paths.contains("/elsewhere/third alpha.txt"));
}

void SearchRunTest::pinyinAndInitials_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("fuzzy");
    QTest::addColumn<bool>("found");
    QTest::newRow("pinyin") << "zhongguo" << false << true;
    QTest::newRow("pinyin any case") << "DiTu" << false << true;
    QTest::newRow("initials") << "zgdt" << false << true;
    QTest::newRow("hanzi") << QStringLiteral("地图") << false << true;
    QTest::newRow("fuzzy pinyin on") << "zhgu" << true << true;
    QTest::newRow("fuzzy pinyin off") << "zhgu" << false << false;
    QTest::newRow("four runs") << "z-g-d-t" << true << false;
}

void SearchRunTest::pinyinAndInitials()
{
    QFETCH(QString, query);
    QFETCH(bool, fuzzy);
    QFETCH(bool, found);
    m_h.request.fuzzy = fuzzy;
    const auto results = m_h.search(query);
    QVERIFY(results);
    bool has = false;
    for (int i = 0; i < results->count(); ++i)
        has = has || results->name(i) == QStringLiteral("中国地图.png");
    QCOMPARE(has, found);
}

void SearchRunTest::toolMatching_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("fuzzy");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("name") << "tool" << false << QStringList{"2001"};
    QTest::newRow("desc") << "sums" << false << QStringList{"2002"};
    QTest::newRow("pinyin") << "jisuan" << false << QStringList{"2002"};
    QTest::newRow("key prefix") << "cal" << false << QStringList{"2002"};
    QTest::newRow("key middle") << "alc" << false << QStringList();
    QTest::newRow("fuzzy name") << "alto" << true << QStringList{"2001"};
    QTest::newRow("own id never") << "quick" << false << QStringList();
}

void SearchRunTest::toolMatching()
{
    QFETCH(QString, query);
    QFETCH(bool, fuzzy);
    QFETCH(QStringList, ids);
    m_h.request.favorites.clear();
    m_h.request.launcherItems.clear();
    m_h.indexes.clear();
    m_h.request.fuzzy = fuzzy;
    const auto results = m_h.search(query);
    QVERIFY(results);
    QStringList found;
    for (int i = 0; i < results->count(); ++i) {
        if (results->source(i) == 1)
            found << QString::number(results->at(i).appId);
    }
    QCOMPARE(found, ids);
}

void SearchRunTest::highlighting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("rich");
    const QString open = QStringLiteral("<span style=\"color:#f00\">");
    const QString close = QStringLiteral("</span>");
    QTest::newRow("first only") << "Abc abc"
                                << "ABC" << false << open + "Abc" + close + " abc";
    QTest::newRow("all") << "Abc abc"
                         << "abc" << true << open + "Abc" + close + " " + open + "abc" + close;
    QTest::newRow("no match") << "notes.txt"
                              << "xyz" << true << "notes.txt";
    QTest::newRow("empty query escapes") << "<b>a&b</b>.txt"
                                         << "" << false << "&lt;b&gt;a&amp;b&lt;/b&gt;.txt";
    QTest::newRow("names are not markup")
        << "a<i>.txt"
        << "<i>" << false << "a" + open + "&lt;i&gt;" + close + ".txt";
}

void SearchRunTest::highlighting()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(bool, all);
    QFETCH(QString, rich);
    QCOMPARE(highlightQuery(text, query, all, "#f00"), rich);
}

void SearchRunTest::firstPostThenTheFinalList()
{
    m_h.indexes = {indexOfNames(numberedNames("file%1.txt", 20000), "/big")};
    m_h.request.favorites.clear();
    m_h.request.launcherItems.clear();
    // A slow calculator: the index is only reached after the first 30 ms.
    m_h.request.special = [](QList<LauncherBean>& list, const QString&) {
        QThread::msleep(35);
        list.append(special("slow"));
    };
    const auto results = m_h.search("file");
    QVERIFY(results);
    QCOMPARE(results->count(), 20001);
    QCOMPARE(m_h.posts.size(), 1);
    const Post& first = m_h.posts.first();
    QVERIFY(!first.finished);
    QCOMPARE(first.results.count(), 32);
    QCOMPARE(first.results.name(0), QStringLiteral("slow"));
    for (int i = 1; i < 32; ++i)
        QCOMPARE(first.results.name(i), QStringLiteral("file%1.txt").arg(i - 1));
}

void SearchRunTest::firstPostDueInsideAChunk()
{
    // One scan chunk scanned by the calling thread alone. Time is counted in
    // checks for a newer query: the post falls due at the seventh, among the
    // chunk's first few thousand entries, and comes at that check or the
    // next with what the chunk found so far, not after the whole chunk.
    const QVector<IndexSnapshotPtr> indexes = {
        indexOfNames(numberedNames("file%1.txt", 30000), "/big")};
    SearchRequest request;
    request.query = "file";
    int checks = 0;
    const int due = 7;
    QVector<std::pair<int, SearchResults>> posts;
    SearchRun run(
        request,
        [&checks] {
            ++checks;
            return true;
        },
        [&](const SearchResults& batch, bool) {
            posts.append({checks, batch});
        });
    run.setClock([&checks] { return checks >= due ? qint64(31) : qint64(0); });
    QVERIFY(run.searchAll([&] { return indexes; }));
    QCOMPARE(run.results().count(), 30000);
    QCOMPARE(posts.size(), 1);
    QVERIFY2(posts.first().first <= due + 1, qPrintable(QString::number(posts.first().first)));
    const SearchResults& first = posts.first().second;
    QCOMPARE(first.count(), 32);
    for (int i = 0; i < 32; ++i)
        QCOMPARE(first.name(i), QStringLiteral("file%1.txt").arg(i));
}

void SearchRunTest::refinement()
{
    m_h.request.fuzzy = false;
    const auto first = m_h.search("alp");
    QVERIFY(first);
    // The tool 2003 leaves the catalogue; a new favourite is not searched.
    m_h.request.tools.removeLast();
    m_h.request.favorites.prepend(LauncherBean(QStringLiteral("/r/new/alpha-new.txt")));
    const auto refined = m_h.refine(*first, "ALPH");
    QVERIFY(refined);
    QCOMPARE(describe(*refined),
             (QStringList{"4:special ALPH", "0:alpha.txt", "0:Alpha Tool", "2:alpha-launch.txt",
                          "3:ALPHABET.md", "3:beta alpha.txt"}));
    // Without special results for the new query the old ones still go.
    const auto narrower = m_h.refine(*refined, "ALPHAB");
    QVERIFY(narrower);
    QCOMPARE(describe(*narrower).first(), QStringLiteral("4:special ALPHAB"));
    m_h.request.special = nullptr;
    const auto plain = m_h.refine(*narrower, "ALPHABE");
    QVERIFY(plain);
    QCOMPARE(describe(*plain), QStringList{"3:ALPHABET.md"});
}

void SearchRunTest::refinementPostsOnlyTestedResults()
{
    m_h.indexes = {indexOfNames(
        numberedNames("other%1.txt", 10000) + numberedNames("file%1.txt", 10000), "/big")};
    m_h.request = SearchRequest();
    m_h.request.fuzzy = false;
    const auto last = m_h.search("t");
    QVERIFY(last);
    QCOMPARE(last->count(), 20000);
    m_h.posts.clear(); // a slow machine may have posted early above
    // Ten thousand results that no longer match come first; the early post
    // holds only results that were tested.
    m_h.request.special = [](QList<LauncherBean>& list, const QString&) {
        QThread::msleep(35);
        list.append(special("slow"));
    };
    const auto refined = m_h.refine(*last, "file");
    QVERIFY(refined);
    QCOMPARE(refined->count(), 10001);
    QVERIFY(!m_h.posts.isEmpty());
    for (const Post& post : m_h.posts) {
        QVERIFY(!post.finished);
        QCOMPARE(post.results.name(0), QStringLiteral("slow"));
        for (int i = 1; i < post.results.count(); ++i)
            QVERIFY2(post.results.name(i).startsWith("file"), qPrintable(post.results.name(i)));
    }
}

void SearchRunTest::stoppedByANewerQuery()
{
    int checks = 0;
    int limit = 3;
    int postsWhenStopped = -1;
    m_h.current = [&] {
        if (++checks < limit)
            return true;
        if (postsWhenStopped < 0)
            postsWhenStopped = m_h.posts.size();
        return false;
    };
    QVERIFY(!m_h.search("alp"));
    QVERIFY(m_h.posts.isEmpty());
    // Stopped in the middle of a large index: nothing more is posted.
    m_h.indexes = {indexOfNames(numberedNames("file%1.txt", 50000), "/big")};
    m_h.request.favorites.clear();
    m_h.request.launcherItems.clear();
    m_h.request.tools.clear();
    checks = 0;
    limit = 8;
    postsWhenStopped = -1;
    QVERIFY(!m_h.search("file"));
    QVERIFY(postsWhenStopped >= 0);
    QCOMPARE(m_h.posts.size(), postsWhenStopped);
}

void SearchRunTest::randomQueries()
{
    // Random names and queries of any characters: the run lists exactly the
    // entries the rules accept, each once, in the four groups.
    QRandomGenerator random(7411);
    const QString alphabet = QStringLiteral("abAB1 ._中国地图ßſΣσé") + QString::fromUtf8("😀");
    const auto randomText = [&](int minLength, int maxLength) {
        QString text;
        const int length = minLength + random.bounded(maxLength - minLength + 1);
        for (int i = 0; i < length; ++i) {
            const int at = random.bounded(alphabet.size() - 1);
            const QChar c = alphabet.at(at);
            if (c.isHighSurrogate())
                text += alphabet.mid(at, 2);
            else if (!c.isLowSurrogate())
                text += c;
        }
        return text;
    };
    for (int round = 0; round < 60; ++round) {
        QStringList names;
        QStringList programs;
        for (int i = 0; i < 40; ++i) {
            names << randomText(1, 10) + QString::number(i);
            if (random.bounded(4) == 0)
                programs << names.last();
        }
        Harness h;
        h.indexes = {indexOfNames(names, "/q", programs)};
        h.request.fuzzy = random.bounded(2);
        const QString query = randomText(1, 4);
        const auto results = h.search(query);
        QVERIFY(results);
        int expected = 0;
        const IndexSnapshot& index = *h.indexes.first();
        for (int i = 0; i < index.size(); ++i)
            expected += matchIndexEntry(index.entry(i).get(), query, h.request.fuzzy);
        QCOMPARE(results->count(), expected);
        int group = 0;
        for (int i = 0; i < results->count(); ++i) {
            const auto entry = std::static_pointer_cast<const IndexEntry>(results->at(i).record);
            QVERIFY(matchIndexEntry(entry.get(), query, h.request.fuzzy));
            const bool starts = entry->name.startsWith(query, Qt::CaseInsensitive);
            const int g = (entry->isApp ? 0 : 2) + (starts ? 0 : 1);
            QVERIFY(g >= group);
            group = g;
        }
    }
}

void SearchRunTest::parallelScanKeepsTheOrder()
{
    // An index of several scan chunks, scanned on helper threads too: the
    // same list as one thread makes, and a stop leaves no helper behind.
    const int count = 70000;
    IndexBuilder builder({"/many"});
    const QString folder = QStringLiteral("/many");
    for (int i = 0; i < count; ++i) {
        IndexEntry entry;
        entry.name =
            QString::number(i) + (i % 7 == 0 ? QLatin1String(" Match") : QLatin1String(" other"));
        entry.isApp = i % 11 == 0;
        builder.add(entry, folder);
    }
    Harness h;
    h.indexes = {builder.finish()};
    h.request.fuzzy = false;
    const auto alone = h.search("match");
    QVERIFY(alone);
    QCOMPARE(alone->count(), (count + 6) / 7);

    QThreadPool pool;
    pool.setMaxThreadCount(4);
    h.pool = &pool;
    const auto helped = h.search("match");
    QVERIFY(helped);
    QCOMPARE(describe(*helped), describe(*alone));

    std::atomic<int> checks{0};
    h.current = [&checks] { return ++checks < 20; };
    QVERIFY(!h.search("other"));
    QVERIFY(pool.waitForDone(10000));
    QCOMPARE(pool.activeThreadCount(), 0);
}

QObject* createSearchRunTest()
{
    return new SearchRunTest;
}

#include "tst_searchrun.moc"
