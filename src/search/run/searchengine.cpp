#include "search/run/searchengine.h"

#include "core/data/apptime.h"
#include "core/data/fileops.h"
#include "core/data/json.h"
#include "search/run/searchseams.h"

#include <QTimer>

SearchEngine::SearchEngine(QObject* parent) : QObject(parent), m_index(new FileIndex(this)) {}

SearchEngine::~SearchEngine()
{
    ++m_generation; // every run stops at its next check
    m_runs.waitForAll();
}

void SearchEngine::loadSettings(const JSON& config)
{
    const SearchSettings read = readSearchSettings(config);
    m_index->setIgnoreRules(read.rules);
    m_fuzzy = read.fuzzySearch;
    QList<ScopePtr> scopes = m_index->scopes();
    restoreSavedScopes(config, scopes, canReadPath);
    for (const ScopePtr& scope : scopes)
        m_index->appendScope(scope);
}

void SearchEngine::saveSettings(JSON& config, const QStringList& favoritePaths) const
{
    writeSearchSettings(config, settings(), m_index->scopes(), favoritePaths);
}

SearchSettings SearchEngine::settings() const
{
    SearchSettings current;
    current.rules = *m_index->ignoreRules();
    current.fuzzySearch = m_fuzzy;
    return current;
}

void SearchEngine::setFuzzySearch(bool on)
{
    // Results found with the other setting cannot be refined.
    if (m_fuzzy.exchange(on) != on)
        ++m_settingsChanges;
}

void SearchEngine::setIgnoreRules(const IgnoreRules& rules)
{
    m_index->setIgnoreRules(rules);
}

void SearchEngine::searchTextChanged(const QString& text)
{
    const int generation = ++m_generation;
    if (text.isEmpty()) {
        // A running search stops at its next check and its posts are
        // dropped as stale: nothing waits for it here.
        emit resultsReady(SearchResults(), true);
        return;
    }
    QTimer::singleShot(searchDelayMs, this, [this, generation, text] {
        if (generation != m_generation)
            return;
        const SearchRequest request = makeRequest(generation, text);
        m_runs.start([this, request] { runSearch(request); });
    });
}

SearchRequest SearchEngine::makeRequest(int generation, const QString& text) const
{
    SearchRequest request;
    request.generation = generation;
    request.query = text;
    request.fuzzy = m_fuzzy;
    if (m_favorites)
        request.favorites = m_favorites();
    request.launcherItems = launcherItemPaths();
    request.tools = installedTools();
    request.special = m_special;
    return request;
}

void SearchEngine::runSearch(const SearchRequest& request)
{
    const int generation = request.generation;
    if (generation != m_generation)
        return;
    QMutexLocker locker(&m_searchMutex);
    const quint64 stamp = stateStamp();
    SearchRun run(
        request, [this, generation] { return generation == m_generation; },
        [this, generation](const SearchResults& batch, bool finished) {
            postResults(batch, generation, finished);
        },
        &m_scanPool);
    // The last results are refined only when nothing they came from changed
    // since that search began.
    const bool refine = !m_lastQuery.isEmpty() &&
                        request.query.startsWith(m_lastQuery, Qt::CaseInsensitive) &&
                        stamp == m_lastStamp;
    const bool done = refine ? run.refine(m_lastResults)
                             : run.searchAll([this] { return m_index->searchableIndexes(); });
    if (!done || !run.order())
        return;
    m_lastQuery = request.query;
    m_lastResults = run.results();
    m_lastStamp = stamp;
    postResults(m_lastResults, generation, true);
    m_lastSearchEnd = currentMSecsSinceEpoch();
}

void SearchEngine::postResults(const SearchResults& batch, int generation, bool finished)
{
    QMetaObject::invokeMethod(
        this,
        [this, batch, generation, finished] {
            if (generation == m_generation)
                emit resultsReady(batch, finished);
        },
        Qt::QueuedConnection);
}

QString SearchEngine::lastQuery() const
{
    QMutexLocker locker(&m_searchMutex);
    return m_lastQuery;
}

SearchResults SearchEngine::lastResults() const
{
    QMutexLocker locker(&m_searchMutex);
    return m_lastResults;
}
