#include "search/run/searchresults.h"

LauncherBean SearchResults::at(int i) const
{
    const Item& item = m_items.at(i);
    if (item.slot == 0)
        return m_beans.at(int(item.index));
    const IndexSnapshot* index = indexOf(item);
    const int entry = int(item.index);
    LauncherBean bean(LauncherBean::File, 3);
    // Left unresolved: resolving reads a desktop entry's icon when shown.
    bean.resolved = false;
    auto record = index->entry(entry);
    bean.name = record->name;
    bean.secondName = record->secondName;
    bean.pinyin = record->pinyin;
    bean.path = record->filePath;
    bean.record = std::move(record);
    return bean;
}

int SearchResults::type(int i) const
{
    const Item& item = m_items.at(i);
    return item.slot == 0 ? m_beans.at(int(item.index)).type : int(LauncherBean::File);
}

int SearchResults::source(int i) const
{
    const Item& item = m_items.at(i);
    return item.slot == 0 ? m_beans.at(int(item.index)).source : 3;
}

QString SearchResults::path(int i) const
{
    const Item& item = m_items.at(i);
    return item.slot == 0 ? m_beans.at(int(item.index)).path
                          : indexOf(item)->filePath(int(item.index));
}

QString SearchResults::name(int i) const
{
    const Item& item = m_items.at(i);
    return item.slot == 0 ? m_beans.at(int(item.index)).name
                          : indexOf(item)->name(int(item.index)).toString();
}

SearchResults SearchResults::first(int n) const
{
    if (n >= count())
        return *this;
    SearchResults head = *this;
    head.m_items = m_items.mid(0, n);
    return head;
}

void SearchResults::appendBean(const LauncherBean& bean)
{
    m_items.append({0, quint32(m_beans.size())});
    m_beans.append(bean);
}

void SearchResults::prependBeans(const QList<LauncherBean>& beans)
{
    QVector<Item> head;
    head.reserve(beans.size() + m_items.size());
    for (const LauncherBean& bean : beans) {
        head.append({0, quint32(m_beans.size())});
        m_beans.append(bean);
    }
    head += m_items;
    m_items.swap(head);
}

int SearchResults::addIndex(const IndexSnapshotPtr& index)
{
    const int slot = m_indexes.indexOf(index);
    if (slot >= 0)
        return slot;
    m_indexes.append(index);
    return m_indexes.size() - 1;
}
