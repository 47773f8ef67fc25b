#include "search/index/fileindex.h"

#include "core/data/apptime.h"
#include "core/data/fileops.h"
#include "core/data/paths.h"
#include "platform/desktopapps.h"
#include "search/index/walkdirectory_p.h"

#include <QDebug>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>

#include <utility>

namespace {

// A scope indexed longer ago than this is indexed again when the window hides.
constexpr qint64 staleAfterMs = 15 * 60 * 1000;

ScopePtr makeDefaultScope(int id, const QString& path)
{
    auto scope = std::make_shared<SearchScope>(path);
    scope->defaultId = id;
    scope->depth = 2;
    scope->removable = false;
    scope->enabled = canReadPath(scope->path);
    return scope;
}

QStringList folderOf(const QStringList& paths)
{
    QStringList folders;
    for (const QString& path : paths) {
        const QString folder = QFileInfo(path).path();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

} // namespace

QList<ScopePtr> makeDefaultScopes()
{
    const std::pair<int, QString> defaults[] = {
        {1, platform::systemApplicationsDir()},
        {5, standardPath(QStandardPaths::ApplicationsLocation)},
        {6, standardPath(QStandardPaths::DesktopLocation)},
    };
    QList<ScopePtr> scopes;
    for (const auto& [id, path] : defaults) {
        if (!path.isEmpty())
            scopes.append(makeDefaultScope(id, path));
    }
    return scopes;
}

FileIndex::FileIndex(QObject* parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this)),
      m_rules(std::make_shared<const IgnoreRules>()),
      m_quickLaunch(std::make_shared<SearchScope>(QStringLiteral("-")))
{
    quickLaunchFolders = platform::otherApplicationDirs;
    programEntries = platform::everydayProgramEntries;
    m_quickLaunch->depth = 6;
    resetDefaultScopes();
}

FileIndex::~FileIndex()
{
    m_closing = true;
    QList<ScopePtr> all = scopes();
    all.append(m_quickLaunch);
    for (const ScopePtr& scope : all) {
        QMutexLocker locker(&scope->stateLock);
        scope->pending = true;
    }
    m_jobs.waitForAll();
}

QList<ScopePtr> FileIndex::scopes() const
{
    QMutexLocker locker(&m_scopesLock);
    return m_scopes;
}

ScopePtr FileIndex::findScope(const QString& path) const
{
    const QString key = scopePath(path);
    QMutexLocker locker(&m_scopesLock);
    for (const ScopePtr& scope : m_scopes) {
        if (scope->path == key)
            return scope;
    }
    return nullptr;
}

bool FileIndex::appendScope(const ScopePtr& scope)
{
    {
        QMutexLocker locker(&m_scopesLock);
        for (const ScopePtr& other : qAsConst(m_scopes)) {
            if (*other == *scope)
                return false;
        }
        m_scopes.append(scope);
    }
    changed();
    return true;
}

IgnoreRulesPtr FileIndex::ignoreRules() const
{
    QMutexLocker locker(&m_scopesLock);
    return m_rules;
}

void FileIndex::setIgnoreRules(const IgnoreRules& rules)
{
    auto next = std::make_shared<const IgnoreRules>(rules);
    QMutexLocker locker(&m_scopesLock);
    m_rules = std::move(next);
}

bool FileIndex::isIgnoredPath(const QFileInfo& item, bool isFile) const
{
    return ::isIgnoredPath(item, isFile, *ignoreRules());
}

void FileIndex::start()
{
    // A second call (a window shown again) must not restart the first runs.
    if (m_started)
        return;
    m_started = true;
    for (const ScopePtr& scope : scopes()) {
        if (QFileInfo::exists(scope->path))
            m_watcher->addPath(scope->path);
        reindexScopeAsync(scope->path);
    }
    const ScopePtr quickLaunch = m_quickLaunch;
    m_jobs.start([this, quickLaunch] { indexScope(quickLaunch, quickLaunchFolders()); });
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileIndex::onDirectoryChanged);
}

void FileIndex::indexScope(const ScopePtr& scope, const QString& folder)
{
    indexScope(scope, QStringList{folder});
}

void FileIndex::indexScope(const ScopePtr& scope, const QStringList& folders)
{
    SearchScope& s = *scope;
    {
        QMutexLocker locker(&s.stateLock);
        if (s.pending) {
            qDebug() << s.path << "is waiting";
            return;
        }
        // A walk of this scope that is running now stops at its next check.
        s.pending = true;
    }
    QMutexLocker indexLocker(&s.indexLock);
    int depth = 0;
    int type = 0;
    // The old index is freed outside the lock that searches and the GUI
    // thread take.
    IndexSnapshotPtr old;
    {
        QMutexLocker locker(&s.stateLock);
        s.indexCount = 0;
        s.modified = false;
        s.pending = false;
        if (m_closing || !s.enabled) {
            s.indexing = false;
            return;
        }
        s.indexing = true;
        old.swap(s.entries);
        depth = s.depth;
        type = s.type;
        m_lastIndexTime = currentMSecsSinceEpoch();
    }
    old.reset();
    changed();

    const bool quickLaunch = scope == m_quickLaunch;
    const QStringList programs = quickLaunch ? programEntries() : QStringList();
    IndexBuilder builder(folders + folderOf(programs));
    for (const QString& program : programs)
        buildIndexEntry(builder, QFileInfo(program), false);
    const QSet<QString> programPaths(programs.cbegin(), programs.cend());

    const IgnoreRulesPtr rules = ignoreRules();
    const WalkFilter filter = [&s, &rules](const WalkItem& item) {
        if (s.indexCount > s.limit || s.pending)
            return false;
        return !isIgnoredItem(item, *rules);
    };
    const WalkVisitor visitor = [&](const std::vector<WalkItem>& items) {
        // Each worker makes a folder's entries in a batch of its own, reused
        // from one folder to the next.
        thread_local IndexBatch batch;
        batch.clear();
        for (const WalkItem& item : items) {
            if (s.indexCount > s.limit || s.pending)
                break;
            ++s.indexCount;
            if (!programPaths.isEmpty() && programPaths.contains(item.filePath()))
                continue;
            addWalkedEntry(batch, item, rules->ignoreMeanless);
        }
        builder.add(batch, *items.front().folder);
    };
    for (const QString& folder : folders)
        walkDirectory(folder, type == SearchScope::OnlyFile, type == SearchScope::OnlyFolder, depth,
                      visitor, filter, &s.pending);

    IndexSnapshotPtr entries = builder.finish();
    {
        QMutexLocker locker(&s.stateLock);
        s.indexing = false;
        s.indexTime = currentMSecsSinceEpoch();
        // A scope removed meanwhile keeps nothing of the walk it stopped.
        if (s.enabled)
            s.entries.swap(entries);
    }
    changed();
}

void FileIndex::reindexScopeAsync(const QString& path)
{
    m_lastIndexTime = currentMSecsSinceEpoch();
    m_jobs.start([this, path] {
        if (const ScopePtr scope = findScope(path))
            indexScope(scope, scope->path);
    });
}

void FileIndex::removeScope(const QString& path)
{
    m_watcher->removePath(scopePath(path));
    ScopePtr scope;
    {
        QMutexLocker locker(&m_scopesLock);
        for (int i = 0; i < m_scopes.size(); ++i) {
            if (m_scopes[i]->path == scopePath(path)) {
                scope = m_scopes.takeAt(i);
                break;
            }
        }
    }
    if (!scope)
        return;
    // A running walk stops on its own thread; the scope lives until it has.
    IndexSnapshotPtr old;
    {
        QMutexLocker locker(&scope->stateLock);
        scope->pending = true;
        scope->enabled = false;
        old.swap(scope->entries);
    }
    changed();
}

void FileIndex::resetDefaultScopes()
{
    for (const ScopePtr& scope : scopes())
        removeScope(scope->path);
    for (const ScopePtr& scope : makeDefaultScopes())
        appendScope(scope);
}

void FileIndex::watchScopes()
{
    const QStringList watched = m_watcher->directories();
    for (const ScopePtr& scope : scopes()) {
        if (!watched.contains(scope->path) && QFileInfo::exists(scope->path))
            m_watcher->addPath(scope->path);
    }
}

void FileIndex::reindexStaleScopes(qint64 now)
{
    for (const ScopePtr& scope : scopes()) {
        bool stale = false;
        {
            QMutexLocker locker(&scope->stateLock);
            stale = !scope->pending && !scope->indexing && scope->indexTime + staleAfterMs < now;
        }
        if (stale)
            reindexScopeAsync(scope->path);
    }
}

QVector<IndexSnapshotPtr> FileIndex::searchableIndexes() const
{
    QList<ScopePtr> all{m_quickLaunch};
    all += scopes();
    QVector<IndexSnapshotPtr> indexes;
    indexes.reserve(all.size());
    for (const ScopePtr& scope : all) {
        QMutexLocker locker(&scope->stateLock);
        if (scope->enabled && !scope->indexing && scope->entries && !scope->entries->isEmpty())
            indexes.append(scope->entries);
    }
    return indexes;
}

void FileIndex::onDirectoryChanged(const QString& path)
{
    qDebug() << "target change " << path;
    reindexScopeAsync(path);
}

void FileIndex::changed()
{
    ++m_indexGeneration;
}
