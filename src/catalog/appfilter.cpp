#include "catalog/appfilter.h"

#include "match/matchers.h"

bool appMatches(const AppInfo& app, const QString& query)
{
    if (app.name.contains(query, Qt::CaseInsensitive) || fuzzyMatch(app.name, query))
        return true;
    if (app.pinyin.contains(query, Qt::CaseInsensitive) || fuzzyMatch(app.pinyin, query))
        return true;
    if (app.desc.contains(query, Qt::CaseInsensitive))
        return true;
    for (const QString& key : app.keys) {
        if (key.startsWith(query, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool filterApps(const AppRecords& apps, const QString& query, const QVector<int>* candidates,
                const std::atomic<int>& generation, int ownGeneration, QVector<int>& result)
{
    QVector<int> front;
    QVector<int> rest;
    const int count = candidates ? candidates->size() : apps.size();
    for (int i = 0; i < count; ++i) {
        if (generation.load(std::memory_order_relaxed) != ownGeneration)
            return false;
        const int position = candidates ? candidates->at(i) : i;
        if (position < 0 || position >= apps.size())
            continue;
        const AppInfo& app = apps.at(position);
        if (!appMatches(app, query))
            continue;
        if (app.name.startsWith(query, Qt::CaseInsensitive))
            front.append(position);
        else
            rest.append(position);
    }
    result = front + rest;
    return true;
}
