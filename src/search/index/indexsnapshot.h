#pragma once

#include "search/index/chunkedbuffer.h"
#include "search/index/indexentry.h"

#include <QHash>
#include <QMutex>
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
    int size() const { return int(m_apps.size() + m_others.size()); }
    bool isEmpty() const { return size() == 0; }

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
    friend class IndexBatch;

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
        quint8 flags;
    };
    enum Flag : quint8
    {
        App = 1,
        // Its texts hold a character that lowers unlike it folds.
        UnusualCase = 2,
        // Its file name holds bytes that are not UTF-8: the name is kept as
        // shown, and the name as stored follows the keys (see filenames.h).
        KeptBytes = 4,
    };

    // Programs are kept apart from the others: they come first, the latest
    // first, without the records being moved when the run ends.
    const Packed& at(int i) const
    {
        const int apps = int(m_apps.size());
        return i < apps ? m_apps[size_t(apps - 1 - i)] : m_others[size_t(i - apps)];
    }
    const char* foldedBegin(const Packed& e) const { return m_folded.at(e.foldedBegin); }
    const char* foldedEnd(const Packed& e) const
    {
        return m_folded.at(e.foldedBegin) + (e.foldedEnd - e.foldedBegin);
    }
    QStringView text(const Packed& e, size_t offset, size_t length) const;
    // The file name as stored, which the path is made of.
    QStringView storedName(const Packed& e) const;
    bool fuzzyMatches(const Packed& e, const FoldedQuery& folded, const QString& query) const;
    // The first position in [from, last), all of them past the programs,
    // whose record holds the query; `last` when none does.
    int nextHit(int from, int last, const FoldedQuery& folded) const;
    // The first position in [from, last) whose record ends after `offset`.
    int entryEndingAfter(int from, int last, quint32 offset) const;
    // Index order of the first entry that is not a program.
    int firstOther() const { return int(m_apps.size()); }

    QVector<QString> m_folders;
    ChunkedArray<Packed, 14> m_apps;   // in the order found
    ChunkedArray<Packed, 14> m_others; // in the order found
    ChunkedBuffer<char16_t, 19> m_text;
    ChunkedBuffer<char, 20> m_folded; // records in the order found
    QStringList m_roots;
};

using IndexSnapshotPtr = std::shared_ptr<const IndexSnapshot>;

// Entries made ready to be added: their texts packed and their search
// texts folded. Needs no builder, so many threads can fill batches at
// once; reused from one folder to the next.
class IndexBatch final
{
public:
    // An entry's texts: the name as shown, its second name, its pinyin,
    // up to two keys, and the name as stored when it differs from the
    // one shown (filenames.h). Texts too long for the index are cut; an
    // entry whose name is too long is left out.
    void add(QStringView name, QStringView second, QStringView pinyin, QStringView key0,
             QStringView key1, QStringView storedName, bool isApp);
    void add(const IndexEntry& entry);
    void clear();
    bool isEmpty() const { return m_packed.empty(); }

private:
    friend class IndexBuilder;
    // Text and folded offsets are into the two buffers below.
    std::vector<IndexSnapshot::Packed> m_packed;
    std::u16string m_text;
    std::string m_folded;
};

// Collects the entries of one indexing run. add() may be called from many
// threads at once: each folder's entries are made ready outside (a batch),
// get their places under the builder's lock, and are written after it, so
// that the index's new memory is written by all threads at once, not one
// by one. The rest is not thread-safe.
class IndexBuilder final
{
public:
    explicit IndexBuilder(const QStringList& roots = QStringList());

    // Adds the entries of a batch, each lying in `folder`.
    void add(const IndexBatch& batch, const QString& folder);
    void add(const IndexEntry& entry, const QString& folder);
    int size() const { return m_snapshot->size(); }

    // The finished index; the builder is empty afterwards.
    IndexSnapshotPtr finish();

private:
    std::unique_ptr<IndexSnapshot> m_snapshot;
    QMutex m_lock; // guards the places in m_snapshot, m_folderIds, m_full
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
            if (fuzzyMatches(at(i), folded, query))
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
