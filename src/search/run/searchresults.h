#pragma once

#include "catalog/launcherbean.h"
#include "search/index/indexsnapshot.h"

#include <QVector>

// A result list of the quick search. File-index results are kept as
// references into the immutable index they came from, so that a list of a
// million results is built and copied cheaply and stays valid however the
// index changes later; a result becomes a LauncherBean when it is read.
// Copies share their data.
class SearchResults final
{
public:
    int count() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }

    // Result i as an item (file-index results with their IndexEntry record).
    LauncherBean at(int i) const;
    int type(int i) const;
    int source(int i) const;
    QString path(int i) const;
    QString name(int i) const;

    // The first `n` results.
    SearchResults first(int n) const;

    // Building (the search run).
    void appendBean(const LauncherBean& bean);
    void prependBeans(const QList<LauncherBean>& beans);
    // The slot of an index; its results are items of slot + 1.
    int addIndex(const IndexSnapshotPtr& index);

private:
    friend class SearchRun;

    // slot 0: m_beans[index]; slot n: entry `index` of m_indexes[n - 1].
    struct Item
    {
        quint32 slot;
        quint32 index;
    };

    const IndexSnapshot* indexOf(const Item& item) const
    {
        return m_indexes[int(item.slot) - 1].get();
    }

    QVector<LauncherBean> m_beans;
    QVector<IndexSnapshotPtr> m_indexes;
    QVector<Item> m_items;
};
