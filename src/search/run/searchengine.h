#pragma once

#include "search/index/fileindex.h"
#include "search/index/runningjobs.h"
#include "search/index/searchsettings.h"
#include "search/run/searchresults.h"
#include "search/run/searchrun.h"

#include <QMutex>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>

class JSON;

// The quick search behind its window: the file index, the settings, and the
// search runs that turn each change of the query into a result list. Lives
// on the GUI thread; runs work on threads of their own and hand their
// results back with a queued call, so the window's list is only ever
// replaced on the GUI thread.
class SearchEngine final : public QObject
{
    Q_OBJECT

public:
    // Quiet time after a keystroke before a search starts.
    static constexpr int searchDelayMs = 30;

    explicit SearchEngine(QObject* parent = nullptr);
    // Stops the runs and walks and waits for them.
    ~SearchEngine() override;

    FileIndex& index() { return *m_index; }

    // Settings: read once, before start(); written back with the window's
    // favourites (the window then writes the document to its file).
    void loadSettings(const JSON& config);
    void saveSettings(JSON& config, const QStringList& favoritePaths) const;
    SearchSettings settings() const;
    bool fuzzySearch() const { return m_fuzzy.load(); }
    void setFuzzySearch(bool on);
    void setIgnoreRules(const IgnoreRules& rules);

    // The first indexing (once).
    void start() { m_index->start(); }

    // Where the run finds the special results (called on its thread) and the
    // favourites (called on the GUI thread when a search is scheduled).
    void setSpecialResults(SpecialResultsFn special) { m_special = std::move(special); }
    void setFavoritesSource(std::function<QList<LauncherBean>()> source)
    {
        m_favorites = std::move(source);
    }

    // A change of the query text: an empty text clears the results at once,
    // any other starts a search after the quiet time.
    void searchTextChanged(const QString& text);
    // One search; on a worker thread.
    void runSearch(const SearchRequest& request);
    int searchGeneration() const { return m_generation.load(); }

    // The last completed search.
    QString lastQuery() const;
    SearchResults lastResults() const;

signals:
    // On the GUI thread, for the current query only: the first results
    // while the search goes on, then all of them (`finished`).
    void resultsReady(const SearchResults& results, bool finished);

private:
    SearchRequest makeRequest(int generation, const QString& text) const;
    void postResults(const SearchResults& batch, int generation, bool finished);
    // Changes after which the last results cannot be refined.
    quint64 stateStamp() const { return m_index->indexGeneration() + m_settingsChanges.load(); }

    FileIndex* m_index;
    std::atomic<int> m_generation{0};
    std::atomic<bool> m_fuzzy{true};
    std::atomic<quint64> m_settingsChanges{0};
    SpecialResultsFn m_special;
    std::function<QList<LauncherBean>()> m_favorites;

    mutable QMutex m_searchMutex; // one run at a time; guards the last* members
    QString m_lastQuery;
    SearchResults m_lastResults;
    quint64 m_lastStamp = 0;
    qint64 m_lastSearchEnd = 0;

    QThreadPool m_scanPool; // helps runs scan large indexes
    RunningJobs m_runs;
};
