#include "core/data/apptime.h"
#include "platform/desktopapps.h"
#include "search/index/fileindex.h"
#include "searchfixtures.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using searchtest::makeTree;
using searchtest::relativePaths;
using searchtest::spreadFiles;

namespace {

// The paths in a scope's index, relative to `root`.
QStringList indexedPaths(const ScopePtr& scope, const QString& root)
{
    QMutexLocker locker(&scope->stateLock);
    return scope->entries ? relativePaths(*scope->entries, root) : QStringList();
}

qint64 indexTimeOf(const ScopePtr& scope)
{
    QMutexLocker locker(&scope->stateLock);
    return scope->indexTime;
}

ScopePtr userScope(const QString& path, int depth = 99)
{
    auto scope = std::make_shared<SearchScope>(path);
    scope->depth = depth;
    scope->removable = true;
    return scope;
}

// An index whose Quick Launch finds nothing of the machine it runs on.
void isolate(FileIndex& index)
{
    index.quickLaunchFolders = [] { return QStringList(); };
    index.programEntries = [] { return QStringList(); };
}

} // namespace

class FileIndexTest final : public QObject
{
    Q_OBJECT

private slots:
    void defaultScopes();
    void scopePaths_data();
    void scopePaths();
    void indexesAScope();
    void disabledAndMissingRoots();
    void limitBoundsARun();
    void waitingRequestIsDropped();
    void requestsInQuickSuccession();
    void removingDoesNotWaitForTheWalk();
    void quickLaunchKeepsEverydayPrograms();
    void hiddenFilesNeverIndexed();
    void followsChangesOnDisk();
    void startsOnce();
    void staleScopesOnHide();
};

void FileIndexTest::defaultScopes()
{
    FileIndex index;
    const QList<ScopePtr> scopes = index.scopes();
    QCOMPARE(scopes.size(), 3);
    QCOMPARE(scopes[0]->defaultId, 1);
    QCOMPARE(scopes[0]->path, QStringLiteral("/usr/share/applications"));
    QCOMPARE(scopes[1]->defaultId, 5);
    QCOMPARE(scopes[1]->path, platform::userApplicationsDir());
    QCOMPARE(scopes[2]->defaultId, 6);
    QCOMPARE(scopes[2]->path, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    for (const ScopePtr& scope : scopes) {
        QCOMPARE(scope->depth, 2);
        QCOMPARE(scope->type, int(SearchScope::Both));
        QVERIFY(!scope->removable);
        QCOMPARE(scope->enabled, QFileInfo(scope->path).isReadable());
    }
    // The Quick Launch scope is not among them.
    QCOMPARE(index.quickLaunchScope()->path, QStringLiteral("-"));
    QCOMPARE(index.quickLaunchScope()->depth, 6);

    index.removeScope(scopes[1]->path + "/");
    QCOMPARE(index.scopes().size(), 2);
    QVERIFY(!index.appendScope(userScope(scopes[0]->path)));
    index.resetDefaultScopes();
    QCOMPARE(index.scopes().size(), 3);
    QVERIFY(index.scopes()[1] != scopes[1]);
}

void FileIndexTest::scopePaths_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "/a/b"
                           << "/a/b";
    QTest::newRow("slash") << "/a/b/"
                           << "/a/b";
    QTest::newRow("one only") << "/a/b//"
                              << "/a/b/";
    QTest::newRow("backslash") << "C:\\x\\"
                               << "C:\\x";
    QTest::newRow("root stays") << "/"
                                << "/";
    QTest::newRow("empty") << ""
                           << "";
}

void FileIndexTest::scopePaths()
{
    QFETCH(QString, given);
    QFETCH(QString, path);
    QCOMPARE(SearchScope(given).path, path);
    SearchScope original(given);
    original.limit = 5;
    original.depth = 7;
    const SearchScope copy(original);
    QCOMPARE(copy.limit, SearchScope::defaultLimit);
    QCOMPARE(copy.depth, 7);
    QCOMPARE(copy.path, path);
}

void FileIndexTest::indexesAScope()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("scope");
    QVERIFY(makeTree(root, {"a.txt", "sub/b.txt", "sub/deeper/c.txt", "build/skip.txt", "x.o"}));
    FileIndex index;
    isolate(index);
    const ScopePtr scope = userScope(root, 1);
    QVERIFY(index.appendScope(scope));
    const quint64 before = index.indexGeneration();
    index.indexScope(scope, root);
    // Ignored folders and types stay out; depth 1 lists the root and "sub".
    QCOMPARE(indexedPaths(scope, root),
             (QStringList{".", "a.txt", "sub", "sub/b.txt", "sub/deeper"}));
    QCOMPARE(scope->indexCount.load(), 5);
    QVERIFY(indexTimeOf(scope) > 0);
    QVERIFY(!scope->modified);
    QVERIFY(index.indexGeneration() >= before + 2);
    QCOMPARE(index.searchableIndexes().size(), 1);

    scope->setType(SearchScope::OnlyFile);
    index.indexScope(scope, root);
    QCOMPARE(indexedPaths(scope, root), (QStringList{"a.txt", "sub/b.txt"}));
    scope->setType(SearchScope::OnlyFolder);
    index.indexScope(scope, root);
    QCOMPARE(indexedPaths(scope, root), (QStringList{".", "sub", "sub/deeper"}));
}

void FileIndexTest::disabledAndMissingRoots()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("d");
    QVERIFY(makeTree(root, {"a.txt"}));
    FileIndex index;
    isolate(index);
    const ScopePtr scope = userScope(root);
    index.appendScope(scope);
    index.indexScope(scope, root);
    const qint64 stamped = indexTimeOf(scope);
    QCOMPARE(indexedPaths(scope, root).size(), 2);

    // A disabled scope's run leaves its entries and time as they are.
    scope->setEnabled(false);
    index.indexScope(scope, root);
    QCOMPARE(indexedPaths(scope, root).size(), 2);
    QCOMPARE(indexTimeOf(scope), stamped);
    QCOMPARE(scope->indexCount.load(), 0);
    QVERIFY(index.searchableIndexes().isEmpty());

    // A root that is gone gives an empty index and a time.
    scope->setEnabled(true);
    QVERIFY(QDir(root).removeRecursively());
    index.indexScope(scope, root);
    QVERIFY(indexedPaths(scope, root).isEmpty());
    QVERIFY(indexTimeOf(scope) >= stamped);
}

void FileIndexTest::limitBoundsARun()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("many");
    QVERIFY(makeTree(root, spreadFiles(300, 10)));
    FileIndex index;
    isolate(index);
    const ScopePtr scope = userScope(root);
    scope->limit = 50;
    index.appendScope(scope);
    index.indexScope(scope, root);
    // A few items past the limit may slip in from workers running at once.
    const int slack = QThread::idealThreadCount() + 1;
    QVERIFY2(scope->indexCount.load() > 50, qPrintable(QString::number(scope->indexCount)));
    QVERIFY2(scope->indexCount.load() <= 51 + slack,
             qPrintable(QString::number(scope->indexCount)));
    QVERIFY(indexedPaths(scope, root).size() <= 51 + slack);
}

void FileIndexTest::waitingRequestIsDropped()
{
    FileIndex index;
    isolate(index);
    const ScopePtr scope = userScope("/nonexistent");
    index.appendScope(scope);
    scope->pending = true;
    QTest::ignoreMessage(QtDebugMsg, "\"/nonexistent\" is waiting");
    index.indexScope(scope, scope->path);
    QCOMPARE(indexTimeOf(scope), 0);
    QVERIFY(scope->pending);
}

void FileIndexTest::requestsInQuickSuccession()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("quick");
    QVERIFY(makeTree(root, spreadFiles(400, 20)));
    FileIndex index;
    isolate(index);
    const ScopePtr scope = userScope(root);
    index.appendScope(scope);
    // Several requests while runs are going on: the last run to end has
    // seen everything, and nothing waits forever.
    for (int i = 0; i < 5; ++i)
        index.reindexScopeAsync(root);
    QTRY_VERIFY_WITH_TIMEOUT(indexedPaths(scope, root).size() == 421 && !scope->pending, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QMutexLocker locker(&scope->stateLock);
            return !scope->indexing;
        }(),
        20000);
    QCOMPARE(indexedPaths(scope, root).size(), 421);
}

void FileIndexTest::removingDoesNotWaitForTheWalk()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("big");
    QVERIFY(makeTree(root, spreadFiles(3000, 20)));
    auto index = std::make_unique<FileIndex>();
    isolate(*index);
    const ScopePtr scope = userScope(root);
    index->appendScope(scope);

    // A run that has not ended holds the scope's run lock: removing the
    // scope returns all the same.
    QSemaphore held;
    QSemaphore release;
    std::atomic<bool> released{false};
    std::unique_ptr<QThread> run(QThread::create([&] {
        QMutexLocker locker(&scope->indexLock);
        held.release();
        release.tryAcquire(1, 10000);
        released = true;
    }));
    run->start();
    QVERIFY(held.tryAcquire(1, 10000));
    index->removeScope(root);
    QVERIFY(!released);
    release.release();
    QVERIFY(run->wait(10000));
    QVERIFY(!index->findScope(root));
    QVERIFY(index->searchableIndexes().isEmpty());

    // A real walk, removed as soon as it has begun, stops on its own
    // thread; the index waits for it when it goes.
    const ScopePtr walked = userScope(root);
    index->appendScope(walked);
    index->reindexScopeAsync(root);
    QTRY_VERIFY_WITH_TIMEOUT(walked->indexCount.load() > 0, 10000);
    index->removeScope(root);
    QVERIFY(!index->findScope(root));
    QVERIFY(index->searchableIndexes().isEmpty());
    index.reset();
    QVERIFY(!walked->enabled);
    QVERIFY(!walked->indexing);
    QVERIFY(!walked->entries);
}

void FileIndexTest::quickLaunchKeepsEverydayPrograms()
{
    QTemporaryDir dir;
    const QString apps = dir.filePath("apps");
    const QString programs = dir.filePath("programs");
    QVERIFY(makeTree(apps, {"one.desktop", "two.desktop", "notes.txt"}));
    QVERIFY(makeTree(programs, {"term.desktop", "calc.desktop"}));
    FileIndex index;
    index.quickLaunchFolders = [apps] { return QStringList{apps}; };
    index.programEntries = [programs, apps] {
        // One of them also lies in a Quick Launch folder: it is listed once.
        return QStringList{programs + "/term.desktop", programs + "/calc.desktop",
                           apps + "/two.desktop"};
    };
    const ScopePtr quickLaunch = index.quickLaunchScope();
    for (int run = 0; run < 2; ++run) {
        index.indexScope(quickLaunch, index.quickLaunchFolders());
        QMutexLocker locker(&quickLaunch->stateLock);
        const IndexSnapshot& entries = *quickLaunch->entries;
        QStringList paths;
        for (int i = 0; i < entries.size(); ++i)
            paths << entries.filePath(i);
        QCOMPARE(paths.count(apps + "/two.desktop"), 1);
        QVERIFY(paths.contains(programs + "/term.desktop"));
        QVERIFY(paths.contains(programs + "/calc.desktop"));
        QCOMPARE(paths.size(), 6); // three programs, "apps" itself, one.desktop, notes.txt
        QVERIFY(entries.roots().contains(programs));
    }
}

void FileIndexTest::hiddenFilesNeverIndexed()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("h");
    QVERIFY(makeTree(root, {".secret", ".config/x.txt", "seen.txt"}));
    FileIndex index;
    isolate(index);
    IgnoreRules rules;
    rules.ignoreFileDot = false;
    rules.ignoreDirDot = false;
    index.setIgnoreRules(rules);
    const ScopePtr scope = userScope(root);
    index.appendScope(scope);
    index.indexScope(scope, root);
    QCOMPARE(indexedPaths(scope, root), (QStringList{".", "seen.txt"}));
}

void FileIndexTest::followsChangesOnDisk()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("watched");
    QVERIFY(makeTree(root, {"old.txt"}));
    FileIndex index;
    isolate(index);
    index.resetDefaultScopes();
    for (const ScopePtr& scope : index.scopes())
        index.removeScope(scope->path);
    const ScopePtr scope = userScope(root);
    index.appendScope(scope);
    index.start();
    QTRY_COMPARE_WITH_TIMEOUT(indexedPaths(scope, root), (QStringList{".", "old.txt"}), 10000);
    QVERIFY(makeTree(root, {"new.txt"}));
    QTRY_COMPARE_WITH_TIMEOUT(indexedPaths(scope, root), (QStringList{".", "new.txt", "old.txt"}),
                              10000);
    QVERIFY(QFile::remove(root + "/new.txt"));
    QTRY_COMPARE_WITH_TIMEOUT(indexedPaths(scope, root), (QStringList{".", "old.txt"}), 10000);
}

void FileIndexTest::startsOnce()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("once");
    QVERIFY(makeTree(root, {"a.txt"}));
    FileIndex index;
    isolate(index);
    for (const ScopePtr& scope : index.scopes())
        index.removeScope(scope->path);
    const ScopePtr scope = userScope(root);
    index.appendScope(scope);
    index.start();
    QTRY_VERIFY_WITH_TIMEOUT(indexTimeOf(scope) > 0, 10000);
    const qint64 first = indexTimeOf(scope);
    // The first run took a while, so a new request would stamp a later time.
    const qint64 requested = index.lastIndexTime();
    index.start();
    QCOMPARE(index.lastIndexTime(), requested);
    QCOMPARE(indexTimeOf(scope), first);
}

void FileIndexTest::staleScopesOnHide()
{
    FileIndex index;
    isolate(index);
    for (const ScopePtr& scope : index.scopes())
        index.removeScope(scope->path);
    const ScopePtr running = userScope("/nonexistent/running");
    const ScopePtr fresh = userScope("/nonexistent/fresh");
    const ScopePtr stale = userScope("/nonexistent/stale");
    for (const ScopePtr& scope : {running, fresh, stale})
        index.appendScope(scope);
    const qint64 now = currentMSecsSinceEpoch();
    {
        // A first run still going on is left alone, not started again.
        QMutexLocker locker(&running->stateLock);
        running->indexing = true;
    }
    fresh->indexTime = now - 14 * 60 * 1000;
    stale->indexTime = now - 16 * 60 * 1000;
    // A run asked for by mistake would stop here with its request marked.
    QMutexLocker holdRunning(&running->indexLock);
    QMutexLocker holdFresh(&fresh->indexLock);
    index.reindexStaleScopes(now);
    QTRY_VERIFY_WITH_TIMEOUT(indexTimeOf(stale) >= now, 10000);
    QVERIFY(!running->pending);
    QVERIFY(!fresh->pending);
    QCOMPARE(indexTimeOf(fresh), now - 14 * 60 * 1000);
}

QObject* createFileIndexTest()
{
    return new FileIndexTest;
}

#include "tst_fileindex.moc"
