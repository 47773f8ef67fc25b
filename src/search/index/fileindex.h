#pragma once

#include "search/index/ignorerules.h"
#include "search/index/runningjobs.h"
#include "search/index/searchscope.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

class QFileInfo;
class QFileSystemWatcher;

// The quick search's in-memory file index: the search scopes, the Quick
// Launch scope outside their list, indexing runs on worker threads, and the
// watcher that re-indexes a scope when its root folder changes. Lives on the
// GUI thread; nothing here blocks it on a running walk.
class FileIndex final : public QObject
{
    Q_OBJECT

public:
    // Creates the watcher and the default scopes; indexes nothing yet.
    explicit FileIndex(QObject* parent = nullptr);
    // Stops every walk and waits for the runs to end.
    ~FileIndex() override;

    // The scope list in settings order, and the Quick Launch scope.
    QList<ScopePtr> scopes() const;
    ScopePtr quickLaunchScope() const { return m_quickLaunch; }
    ScopePtr findScope(const QString& path) const;
    // Appends a scope unless one with its path is in the list; false then.
    bool appendScope(const ScopePtr& scope);

    IgnoreRulesPtr ignoreRules() const;
    void setIgnoreRules(const IgnoreRules& rules);
    bool isIgnoredPath(const QFileInfo& item, bool isFile) const;

    // The first indexing: watches and indexes every scope, then the Quick
    // Launch folders with the everyday programs. Once only.
    void start();
    bool started() const { return m_started; }

    // One indexing run over `folders` (Quick Launch has several); blocks the
    // calling worker thread until the run ends.
    void indexScope(const ScopePtr& scope, const QString& folder);
    void indexScope(const ScopePtr& scope, const QStringList& folders);
    // Asks for a run of the scope with that path; returns at once.
    void reindexScopeAsync(const QString& path);
    // Takes the scope out of the list and stops its walk; returns at once.
    void removeScope(const QString& path);
    // Removes every scope and makes the default ones (neither watched nor
    // indexed: the caller does that).
    void resetDefaultScopes();
    // Watches each scope's root folder that is not watched yet.
    void watchScopes();
    // Re-indexes the scopes whose last run ended 15 minutes before `now`;
    // a scope that is being indexed is left to its run.
    void reindexStaleScopes(qint64 now);

    // Raised whenever an index begins or ends a rebuild or the list of
    // scopes changes: results of a search that began before a change may
    // miss what the index holds now.
    quint64 indexGeneration() const { return m_indexGeneration.load(); }
    // When an index last began to rebuild (ms since the epoch).
    qint64 lastIndexTime() const { return m_lastIndexTime.load(); }

    // What a search reads: the index of each scope that is enabled and not
    // being rebuilt, Quick Launch first.
    QVector<IndexSnapshotPtr> searchableIndexes() const;

    // Where the Quick Launch scope and the everyday programs come from;
    // tests point these at fixtures. Called on the indexing thread.
    std::function<QStringList()> quickLaunchFolders;
    std::function<QStringList()> programEntries;

private slots:
    void onDirectoryChanged(const QString& path);

private:
    void changed();

    QFileSystemWatcher* m_watcher;
    mutable QMutex m_scopesLock; // guards m_scopes and m_rules
    QList<ScopePtr> m_scopes;
    IgnoreRulesPtr m_rules;
    ScopePtr m_quickLaunch;
    bool m_started = false;
    std::atomic<bool> m_closing{false};
    std::atomic<quint64> m_indexGeneration{0};
    std::atomic<qint64> m_lastIndexTime{0};
    RunningJobs m_jobs;
};

// The default scopes of this desktop, in order: the system menu folder (1),
// the user's applications (5) and the desktop (6); depth 2, enabled when
// readable. A location that is unknown gives no scope.
QList<ScopePtr> makeDefaultScopes();
