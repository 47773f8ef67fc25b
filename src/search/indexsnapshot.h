#pragma once

#include "search/indexentry.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <memory>
#include <string>
#include <vector>

class FoldedQuery;

// The entries of one indexing run, packed: a folder table, the texts of all
// entries in one buffer, and their case-folded search texts in another, so
// that a million entries cost well under 200 bytes each and a query scans
// them with byte searches. Never changed once built: searches and result
// lists share it, and a new run builds a new one.
class IndexSnapshot final
{
public:
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }

    // Entry i in index order: programs first, the latest found first, then
    // the others in the order found.
    QStringView name(int i) const;
    QStringView secondName(int i) const;
    QStringView pinyin(int i) const;
    QStringList keys(int i) const;
    bool isApp(int i) const;
    const QString& folder(int i) const;
    QString filePath(int i) const;
    // The entry as one record.
    std::shared_ptr<const IndexEntry> entry(int i) const;

    // The folders under which every entry lies (for telling which indexes
    // can share paths).
    const QStringList& roots() const { return m_roots; }

    // Matching, the index's way (see matchIndexEntry): one entry, and every
    // entry of [first, last) in index order, `matched` called with each
    // matching position in increasing order. `tick` is called now and then
    // (at most 4096 entries apart); true from it ends the scan.
    bool matches(int i, const FoldedQuery& folded, const QString& query, bool fuzzy) const;
    template <typename Matched, typename Tick>
    void scan(int first, int last, const FoldedQuery& folded, const QString& query, bool fuzzy,
              Matched matched, Tick tick) const;
    // Whether the name or the second name begins with the query.
    bool startsWith(int i, const FoldedQuery& folded) const;

    // Bytes held, for the benchmark.
    size_t memoryUse() const;

private:
    friend class IndexBuilder;

    struct Packed
    {
        quint32 folder;
        quint32 text;        // name, second name, pinyin, keys, in m_text
        quint32 foldedBegin; // the folded record in m_folded, fields ended by 0xff
        quint32 foldedEnd;
        quint16 nameLength;
        quint16 pinyinLength;
        quint8 secondLength;
        quint8 keyLength[2];
        bool isApp;
    };

    const Packed& at(int i) const { return m_entries[size_t(i)]; }
    const char* foldedBegin(const Packed& e) const { return m_folded.data() + e.foldedBegin; }
    const char* foldedEnd(const Packed& e) const { return m_folded.data() + e.foldedEnd; }
    QStringView text(const Packed& e, size_t offset, size_t length) const;
    bool fuzzyMatches(const Packed& e, const QString& query) const;
    // The first position in [from, last), all of them past the programs,
    // whose record holds the query; `last` when none does.
    int nextHit(int from, int last, const FoldedQuery& folded) const;
    // Index order of the first entry that is not a program.
    int firstOther() const { return int(m_appCount); }

    QVector<QString> m_folders;
    std::vector<Packed> m_entries; // in index order once finished
    size_t m_appCount = 0;
    std::u16string m_text;
    std::string m_folded;
    QStringList m_roots;
};

using IndexSnapshotPtr = std::shared_ptr<const IndexSnapshot>;

// Collects the entries of one indexing run. Not thread-safe: the run adds
// under its visitor lock.
class IndexBuilder final
{
public:
    explicit IndexBuilder(const QStringList& roots = QStringList());

    void add(const IndexEntry& entry, const QString& folder);
    int size() const { return int(m_snapshot->m_entries.size()); }

    // The finished index; the builder is empty afterwards.
    IndexSnapshotPtr finish();

private:
    std::unique_ptr<IndexSnapshot> m_snapshot;
    QHash<QString, quint32> m_folderIds;
    bool m_full = false;
};

template <typename Matched, typename Tick>
void IndexSnapshot::scan(int first, int last, const FoldedQuery& folded, const QString& query,
                         bool fuzzy, Matched matched, Tick tick) const
{
    // Programs are few: one by one.
    int i = first;
    for (; i < last && i < firstOther(); ++i) {
        if (matches(i, folded, query, fuzzy))
            matched(i);
    }
    // The others lie in m_folded in index order: a byte search finds the
    // next one that holds the query, and only those before it need the
    // fuzzy test.
    int hit = i < last ? nextHit(i, last, folded) : last;
    int nextTick = i + 4096;
    while (i < last) {
        if (i == hit) {
            matched(i);
            ++i;
            hit = i < last ? nextHit(i, last, folded) : last;
        } else if (!fuzzy) {
            i = hit;
        } else {
            if (fuzzyMatches(at(i), query))
                matched(i);
            ++i;
        }
        if (i >= nextTick) {
            if (tick())
                return;
            nextTick = i + 4096;
        }
    }
}
