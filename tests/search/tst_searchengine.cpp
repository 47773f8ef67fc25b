#include "catalog/launcherbean.h"
#include "search/run/searchengine.h"
#include "search/run/searchseams.h"
#include "searchfixtures.h"
#include "support/recordinglauncher.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

using searchtest::makeTree;

namespace {

const QByteArray badName = "/names/qqbad\xff\xfe.txt";

struct Posted
{
    QStringList names;
    QVector<int> sources;
    bool finished;
    QList<LauncherBean> results;
};

// Every post that reaches the GUI thread.
class Recorder final : public QObject
{
public:
    explicit Recorder(SearchEngine& engine)
    {
        connect(&engine, &SearchEngine::resultsReady, this,
                [this](const SearchResults& results, bool finished) {
                    Posted post{{}, {}, finished, {}};
                    for (int i = 0; i < results.count(); ++i) {
                        post.names << results.name(i);
                        post.sources << results.source(i);
                        post.results << results.at(i);
                    }
                    posts.append(post);
                });
    }
    // The names of the next finished list.
    QStringList waitForFinished()
    {
        const int from = posts.size();
        const auto done = [this, from] {
            for (int i = from; i < posts.size(); ++i) {
                if (posts[i].finished)
                    return true;
            }
            return false;
        };
        if (!QTest::qWaitFor(done, 10000))
            return {QStringLiteral("<timed out>")};
        for (int i = from; i < posts.size(); ++i) {
            if (posts[i].finished)
                return posts[i].names;
        }
        return {};
    }

    QVector<Posted> posts;
};

LauncherBean special(const QString& name)
{
    LauncherBean bean(LauncherBean::Special, 4);
    bean.name = name;
    return bean;
}

} // namespace

class SearchEngineTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void typingFindsFiles();
    void clearingEmptiesAtOnce();
    void newerQueryStopsAnOlderRun();
    void refinementAndFullSearches();
    void fileCreatedAndDeletedWhileShown();
    void resultsOutliveTheirIndex();
    void nameNotUtf8FoundAndOpened();

private:
    QString search(const QString& text);

    QTemporaryDir m_dir;
    QString m_root;
    std::unique_ptr<SearchEngine> m_engine;
    std::unique_ptr<Recorder> m_recorder;
    QList<LauncherBean> m_favorites;
};

void SearchEngineTest::initTestCase()
{
    m_root = m_dir.filePath("files");
    QVERIFY(makeTree(m_root, {"report.txt", "Report draft.odt", "photos/holiday.png",
                              QStringLiteral("文件/报告.txt"), "names/qqbad_ok.txt"}));
    // A name that is not UTF-8 beside one that is.
    const int fd = ::open((QFile::encodeName(m_root) + badName).constData(),
                          O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    setLauncherItemsLookup([] { return QStringList{"/launcher/report-tool.sh"}; });
    setInstalledToolsLookup([] {
        InstalledTool tool;
        tool.id = 2100;
        tool.name = "Report Maker";
        return QVector<InstalledTool>{tool};
    });
}

void SearchEngineTest::cleanupTestCase()
{
    setLauncherItemsLookup(nullptr);
    setInstalledToolsLookup(nullptr);
}

void SearchEngineTest::init()
{
    m_engine = std::make_unique<SearchEngine>();
    FileIndex& index = m_engine->index();
    index.quickLaunchFolders = [] { return QStringList(); };
    index.programEntries = [] { return QStringList(); };
    for (const ScopePtr& scope : index.scopes())
        index.removeScope(scope->path);
    auto scope = std::make_shared<SearchScope>(m_root);
    scope->depth = 9;
    index.appendScope(scope);
    m_favorites.clear();
    m_engine->setFavoritesSource([this] { return m_favorites; });
    m_recorder = std::make_unique<Recorder>(*m_engine);
    m_engine->start();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QMutexLocker locker(&scope->stateLock);
            return scope->indexTime > 0 && !scope->indexing;
        }(),
        10000);
}

void SearchEngineTest::cleanup()
{
    m_recorder.reset();
    m_engine.reset();
}

QString SearchEngineTest::search(const QString& text)
{
    m_engine->searchTextChanged(text);
    return m_recorder->waitForFinished().join('|');
}

void SearchEngineTest::typingFindsFiles()
{
    // Results reach the GUI thread for the last text only.
    m_engine->searchTextChanged("r");
    m_engine->searchTextChanged("re");
    QCOMPARE(search("rep"),
             QStringLiteral("report-tool.sh|Report Maker|Report draft.odt|report.txt"));
    QCOMPARE(search(QStringLiteral("baogao")), QStringLiteral("报告.txt"));
    QCOMPARE(search(QStringLiteral("WJ")), QStringLiteral("文件"));
    for (const Posted& post : m_recorder->posts) {
        QVERIFY(post.names.size() <= 4);
        QVERIFY(!post.names.contains("<timed out>"));
    }
    QCOMPARE(m_recorder->posts.first().sources, (QVector<int>{2, 1, 3, 3}));
}

void SearchEngineTest::clearingEmptiesAtOnce()
{
    QCOMPARE(search("rep").count('|'), 3);
    const int before = m_recorder->posts.size();
    m_engine->searchTextChanged(QString());
    // At once, without waiting for any run.
    QCOMPARE(m_recorder->posts.size(), before + 1);
    QVERIFY(m_recorder->posts.last().finished);
    QVERIFY(m_recorder->posts.last().names.isEmpty());
    QCOMPARE(m_engine->lastQuery(), QStringLiteral("rep"));
}

void SearchEngineTest::newerQueryStopsAnOlderRun()
{
    std::atomic<bool> release{false};
    std::atomic<bool> blocked{false};
    m_engine->setSpecialResults([&](QList<LauncherBean>& list, const QString& query) {
        if (query == "slow") {
            blocked = true;
            QElapsedTimer clock;
            clock.start();
            while (!release && clock.elapsed() < 10000)
                QThread::yieldCurrentThread();
        }
        list.append(special("special " + query));
    });
    m_engine->searchTextChanged("slow");
    QTRY_VERIFY_WITH_TIMEOUT(blocked.load(), 10000);
    m_engine->searchTextChanged("holiday");
    // The newer run waits for the older one, which ends at its next check.
    release = true;
    QCOMPARE(m_recorder->waitForFinished(), (QStringList{"special holiday", "holiday.png"}));
    for (const Posted& post : m_recorder->posts)
        QVERIFY(!post.names.contains("special slow"));
    QCOMPARE(m_engine->lastQuery(), QStringLiteral("holiday"));
}

void SearchEngineTest::refinementAndFullSearches()
{
    QCOMPARE(search("holi"), QStringLiteral("holiday.png"));
    // A favourite added meanwhile is not searched while the query only
    // grows: the last results are refined.
    m_favorites = {LauncherBean(m_root + "/holidays.txt")};
    QCOMPARE(search("holid"), QStringLiteral("holiday.png"));
    QCOMPARE(search("HOLIDA"), QStringLiteral("holiday.png"));
    // A shorter query searches everything again.
    QCOMPARE(search("holi"), QStringLiteral("holidays.txt|holiday.png"));
    m_favorites.clear();
    QCOMPARE(search("holid"), QStringLiteral("holidays.txt|holiday.png"));
    // An index that changed since forces a full search.
    // Read before the walk starts: it counts once as it begins and once as
    // it ends, and a worker may begin before this thread reads on.
    const quint64 generation = m_engine->index().indexGeneration();
    m_engine->index().reindexScopeAsync(m_root);
    const ScopePtr scope = m_engine->index().findScope(m_root);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_engine->index().indexGeneration() >= generation + 2 && !scope->pending &&
            [&] {
                QMutexLocker locker(&scope->stateLock);
                return !scope->indexing;
            }(),
        10000);
    QCOMPARE(search("holida"), QStringLiteral("holiday.png"));
    // So does a change of the fuzzy setting: fuzzy results are found again.
    m_engine->setFuzzySearch(false);
    QCOMPARE(search("hld"), QString());
    m_engine->setFuzzySearch(true);
    QCOMPARE(search("hlda"), QStringLiteral("holiday.png"));
}

void SearchEngineTest::fileCreatedAndDeletedWhileShown()
{
    QCOMPARE(search("fresh"), QString());
    QVERIFY(makeTree(m_root, {"fresh-notes.txt"}));
    QTRY_COMPARE_WITH_TIMEOUT(search("fresh"), QStringLiteral("fresh-notes.txt"), 10000);
    QVERIFY(QFile::remove(m_root + "/fresh-notes.txt"));
    QTRY_COMPARE_WITH_TIMEOUT(search("fresh"), QString(), 10000);
}

void SearchEngineTest::resultsOutliveTheirIndex()
{
    QCOMPARE(search("holi"), QStringLiteral("holiday.png"));
    SearchResults kept = m_engine->lastResults();
    FileIndex& index = m_engine->index();
    const ScopePtr scope = index.findScope(m_root);
    std::weak_ptr<const IndexSnapshot> found;
    {
        QMutexLocker locker(&scope->stateLock);
        found = scope->entries;
    }
    // The index the results came from is replaced, then its scope removed.
    index.reindexScopeAsync(m_root);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QMutexLocker locker(&scope->stateLock);
            return scope->entries && scope->entries != found.lock() && !scope->indexing &&
                   !scope->pending;
        }(),
        10000);
    index.removeScope(m_root);
    QCOMPARE(search("holiday"), QString());

    // The results still read whole: they keep what they refer to alive.
    const LauncherBean bean = kept.at(0);
    QCOMPARE(bean.path, m_root + "/photos/holiday.png");
    const auto* entry = dynamic_cast<const IndexEntry*>(bean.record.get());
    QVERIFY(entry);
    QCOMPARE(entry->name, QStringLiteral("holiday.png"));
    QCOMPARE(entry->filePath, bean.path);
    // And nothing else does.
    QVERIFY(!found.expired());
    kept = SearchResults();
    QTRY_VERIFY_WITH_TIMEOUT(found.expired(), 10000);
}

void SearchEngineTest::nameNotUtf8FoundAndOpened()
{
    // Shown with a replacement character for each byte that is not UTF-8.
    const QString shown = QStringLiteral("qqbad\uFFFD\uFFFD.txt");
    QStringList both = search("qqbad").split('|');
    both.sort();
    QCOMPARE(both, (QStringList{"qqbad_ok.txt", shown}));
    QCOMPARE(search(shown), shown);

    const LauncherBean found = m_recorder->posts.last().results.value(0);
    QCOMPARE(found.name, shown);
    testsupport::RecordingLauncher launcher;
    LauncherBean bean = found;
    QVERIFY(openLauncherItem(bean, nullptr, nullptr));
    QTRY_COMPARE(launcher.opened().size(), 1);
    // The path handed on names the file by its real bytes.
    const QString opened = launcher.opened().first();
    QCOMPARE(QFile::encodeName(opened), QFile::encodeName(m_root) + badName);
    QVERIFY(QFileInfo::exists(opened));
}

QObject* createSearchEngineTest()
{
    return new SearchEngineTest;
}

#include "tst_searchengine.moc"
