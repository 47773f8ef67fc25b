#include "search/index/indexsnapshot.h"

#include "core/data/filenames.h"
#include "match/matchers.h"
#include "search/index/foldedtext.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

// Texts longer than these are cut for searching; names are never cut (the
// path is built from them), and no file system allows names this long.
constexpr int maxNameLength = std::numeric_limits<quint16>::max();
constexpr int maxPinyinLength = std::numeric_limits<quint16>::max();
constexpr int maxShortLength = std::numeric_limits<quint8>::max();
// Offsets are 32-bit: a run that would need more keeps what it has.
constexpr size_t maxBuffer = size_t(std::numeric_limits<qint32>::max());

QStringView cut(QStringView text, int length)
{
    return text.left(qMin(text.size(), qsizetype(length)));
}

void appendField(std::string& out, QStringView text)
{
    appendFolded(out, text);
    out += foldedFieldEnd;
}

} // namespace

QStringView IndexSnapshot::text(const Packed& e, size_t offset, size_t length) const
{
    if (length == 0)
        return QStringView(u"", 0);
    return QStringView(m_text.at(e.text) + offset, qsizetype(length));
}

QStringView IndexSnapshot::storedName(const Packed& e) const
{
    if (!(e.flags & KeptBytes))
        return text(e, 0, e.nameLength);
    const size_t offset =
        size_t(e.nameLength) + e.secondLength + e.pinyinLength + e.keyLength[0] + e.keyLength[1];
    return text(e, offset, e.nameLength);
}

QStringView IndexSnapshot::name(int i) const
{
    const Packed& e = at(i);
    return text(e, 0, e.nameLength);
}

QStringView IndexSnapshot::secondName(int i) const
{
    const Packed& e = at(i);
    return text(e, e.nameLength, e.secondLength);
}

QStringView IndexSnapshot::pinyin(int i) const
{
    const Packed& e = at(i);
    return text(e, size_t(e.nameLength) + e.secondLength, e.pinyinLength);
}

QStringList IndexSnapshot::keys(int i) const
{
    const Packed& e = at(i);
    size_t offset = size_t(e.nameLength) + e.secondLength + e.pinyinLength;
    QStringList keys;
    for (const quint8 length : e.keyLength) {
        if (length)
            keys.append(text(e, offset, length).toString());
        offset += length;
    }
    return keys;
}

bool IndexSnapshot::isApp(int i) const
{
    return at(i).flags & App;
}

const QString& IndexSnapshot::folder(int i) const
{
    return m_folders[int(at(i).folder)];
}

QString IndexSnapshot::filePath(int i) const
{
    const QString& dir = folder(i);
    const QStringView file = storedName(at(i));
    QString path;
    path.reserve(dir.size() + 1 + int(file.size()));
    path += dir;
    if (!dir.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path.append(file.data(), int(file.size()));
    return path;
}

std::shared_ptr<const IndexEntry> IndexSnapshot::entry(int i) const
{
    auto entry = std::make_shared<IndexEntry>();
    entry->name = name(i).toString();
    entry->secondName = secondName(i).toString();
    entry->pinyin = pinyin(i).toString();
    entry->filePath = filePath(i);
    for (const QString& key : keys(i))
        entry->keys.insert(key);
    entry->isApp = isApp(i);
    return entry;
}

bool IndexSnapshot::fuzzyMatches(const Packed& e, const FoldedQuery& folded,
                                 const QString& query) const
{
    if (folded.isAscii() && !(e.flags & UnusualCase)) {
        // One character matches in fuzzy order where the record holds it,
        // and the scan asks only of records that do not.
        if (folded.bytes().size() == 1)
            return false;
        // Name, second name and pinyin are the first fields of the record.
        const char* field = foldedBegin(e);
        const char* end = foldedEnd(e);
        const int fields = 1 + (e.secondLength ? 1 : 0) + (e.pinyinLength ? 1 : 0);
        for (int f = 0; f < fields; ++f) {
            const char* fieldEnd =
                static_cast<const char*>(std::memchr(field, foldedFieldEnd, size_t(end - field)));
            if (fuzzyMatchFolded(field, fieldEnd, folded))
                return true;
            field = fieldEnd + 1;
        }
        return false;
    }
    if (fuzzyMatch(text(e, 0, e.nameLength), query))
        return true;
    if (e.secondLength && fuzzyMatch(text(e, e.nameLength, e.secondLength), query))
        return true;
    return e.pinyinLength &&
           fuzzyMatch(text(e, size_t(e.nameLength) + e.secondLength, e.pinyinLength), query);
}

bool IndexSnapshot::matches(int i, const FoldedQuery& folded, const QString& query,
                            bool fuzzy) const
{
    const Packed& e = at(i);
    // Every "contains" test of name, second name, pinyin and keys at once.
    if (folded.isIn(foldedBegin(e), foldedEnd(e)))
        return true;
    return fuzzy && fuzzyMatches(e, folded, query);
}

bool IndexSnapshot::startsWith(int i, const FoldedQuery& folded) const
{
    const Packed& e = at(i);
    const char* begin = foldedBegin(e);
    const char* end = foldedEnd(e);
    if (folded.isPrefixOf(begin, end))
        return true;
    if (!e.secondLength)
        return false;
    const char* second = static_cast<const char*>(std::memchr(begin, foldedFieldEnd, end - begin));
    return second && folded.isPrefixOf(second + 1, end);
}

int IndexSnapshot::entryEndingAfter(int from, int last, quint32 offset) const
{
    // Hits are often close: the next few entries first.
    const int near = std::min(last, from + 4);
    for (; from < near; ++from) {
        if (at(from).foldedEnd > offset)
            return from;
    }
    while (from < last) {
        const int middle = from + (last - from) / 2;
        if (at(middle).foldedEnd <= offset)
            from = middle + 1;
        else
            last = middle;
    }
    return from;
}

int IndexSnapshot::nextHit(int from, int last, const FoldedQuery& folded) const
{
    const quint32 end = at(last - 1).foldedEnd;
    quint32 position = at(from).foldedBegin;
    while (position < end) {
        // Records never straddle two chunks: search one chunk at a time.
        const char* begin = m_folded.at(position);
        const quint32 chunkEnd = std::min(end, m_folded.nextChunk(position));
        const char* stop = std::min(m_folded.chunkEnd(position), begin + (chunkEnd - position));
        const char* hit = folded.find(begin, stop);
        if (!hit) {
            position = m_folded.nextChunk(position);
            continue;
        }
        const quint32 offset = position + quint32(hit - begin);
        from = entryEndingAfter(from, last, offset);
        if (from == last)
            return last;
        if (at(from).foldedBegin <= offset)
            return from;
        // The hit lies in a program's record between two others.
        position = at(from).foldedBegin;
    }
    return last;
}

size_t IndexSnapshot::memoryUse() const
{
    size_t folders = 0;
    for (const QString& folder : m_folders)
        folders += sizeof(QString) + 32 + size_t(folder.capacity()) * 2;
    return sizeof(*this) + folders + m_apps.memoryUse() + m_others.memoryUse() +
           m_text.memoryUse() + m_folded.memoryUse();
}

void IndexBatch::add(QStringView name, QStringView second, QStringView pinyin, QStringView key0,
                     QStringView key1, QStringView storedName, bool isApp)
{
    if (name.size() > maxNameLength)
        return;
    IndexSnapshot::Packed e{};
    e.flags = isApp ? IndexSnapshot::App : 0;
    second = cut(second, maxShortLength);
    pinyin = cut(pinyin, maxPinyinLength);
    key0 = cut(key0, maxShortLength);
    key1 = cut(key1, maxShortLength);
    if (key0.isEmpty())
        std::swap(key0, key1);
    if (!foldsLikeItLowers(name) || !foldsLikeItLowers(second) || !foldsLikeItLowers(pinyin))
        e.flags |= IndexSnapshot::UnusualCase;
    e.nameLength = quint16(name.size());
    e.secondLength = quint8(second.size());
    e.pinyinLength = quint16(pinyin.size());
    e.keyLength[0] = quint8(key0.size());
    e.keyLength[1] = quint8(key1.size());
    if (!storedName.isEmpty() && storedName != name)
        e.flags |= IndexSnapshot::KeptBytes;
    else
        storedName = QStringView();

    e.text = quint32(m_text.size());
    for (const QStringView field : {name, second, pinyin, key0, key1, storedName})
        m_text.append(reinterpret_cast<const char16_t*>(field.utf16()), size_t(field.size()));
    // The name is always a field, even when empty; the others only when not.
    e.foldedBegin = quint32(m_folded.size());
    appendField(m_folded, name);
    for (const QStringView field : {second, pinyin, key0, key1}) {
        if (!field.isEmpty())
            appendField(m_folded, field);
    }
    e.foldedEnd = quint32(m_folded.size());
    m_packed.push_back(e);
}

void IndexBatch::add(const IndexEntry& entry)
{
    QStringView keys[2];
    int k = 0;
    for (const QString& key : entry.keys) {
        if (k == 2)
            break;
        keys[k++] = key;
    }
    // The name is searched as shown; the path needs it as stored.
    QStringView stored = QStringView(entry.filePath).right(entry.name.size());
    if (stored == QStringView(entry.name) || !hasKeptBytes(stored.toString()) ||
        displayFileName(stored.toString()) != entry.name)
        stored = QStringView();
    add(entry.name, entry.secondName, entry.pinyin, keys[0], keys[1], stored, entry.isApp);
}

void IndexBatch::clear()
{
    m_packed.clear();
    m_text.clear();
    m_folded.clear();
}

IndexBuilder::IndexBuilder(const QStringList& roots) : m_snapshot(new IndexSnapshot)
{
    m_snapshot->m_roots = roots;
}

void IndexBuilder::add(const IndexEntry& entry, const QString& folder)
{
    IndexBatch batch;
    batch.add(entry);
    add(batch, folder);
}

void IndexBuilder::add(const IndexBatch& batch, const QString& folder)
{
    if (batch.isEmpty())
        return;
    IndexSnapshot& s = *m_snapshot;
    // Where each entry's texts and record go, settled under the lock.
    struct Placed
    {
        char16_t* text;
        char* folded;
        IndexSnapshot::Packed* record; // null for a program (placed already)
    };
    thread_local std::vector<Placed> placed;
    thread_local std::vector<IndexSnapshot::Packed> records;
    placed.clear();
    records.clear();
    {
        QMutexLocker locker(&m_lock);
        auto folderId = m_folderIds.constFind(folder);
        if (folderId == m_folderIds.constEnd()) {
            folderId = m_folderIds.insert(folder, quint32(s.m_folders.size()));
            s.m_folders.append(folder);
        }
        size_t others = 0;
        for (size_t i = 0; i < batch.m_packed.size(); ++i) {
            if (size_t(s.m_text.end()) > maxBuffer || size_t(s.m_folded.end()) > maxBuffer ||
                size_t(s.size()) + others >= maxBuffer) {
                if (!m_full)
                    qWarning() << "index too large, entries left out below" << folder;
                m_full = true;
                break;
            }
            IndexSnapshot::Packed e = batch.m_packed[i];
            e.folder = *folderId;
            // The texts of one entry lie together, and so does its folded record.
            const size_t textEnd =
                i + 1 < batch.m_packed.size() ? batch.m_packed[i + 1].text : batch.m_text.size();
            Placed p{};
            p.text = s.m_text.place(textEnd - e.text, e.text);
            const quint32 length = e.foldedEnd - e.foldedBegin;
            p.folded = s.m_folded.place(length, e.foldedBegin);
            e.foldedEnd = e.foldedBegin + length;
            if (e.flags & IndexSnapshot::App)
                s.m_apps.push_back(e);
            else
                ++others;
            placed.push_back(p);
            records.push_back(e);
        }
        size_t slot = s.m_others.grow(others);
        for (size_t i = 0; i < placed.size(); ++i) {
            if (!(records[i].flags & IndexSnapshot::App))
                placed[i].record = s.m_others.slot(slot++);
        }
    }
    for (size_t i = 0; i < placed.size(); ++i) {
        const IndexSnapshot::Packed& from = batch.m_packed[i];
        const IndexSnapshot::Packed& e = records[i];
        const size_t textEnd =
            i + 1 < batch.m_packed.size() ? batch.m_packed[i + 1].text : batch.m_text.size();
        std::copy_n(batch.m_text.data() + from.text, textEnd - from.text, placed[i].text);
        std::copy_n(batch.m_folded.data() + from.foldedBegin, e.foldedEnd - e.foldedBegin,
                    placed[i].folded);
        if (placed[i].record)
            *placed[i].record = e;
    }
}

IndexSnapshotPtr IndexBuilder::finish()
{
    m_folderIds.clear();
    IndexSnapshot& s = *m_snapshot;
    s.m_folders.squeeze();
    s.m_apps.squeeze();
    s.m_others.squeeze();
    s.m_text.squeeze();
    s.m_folded.squeeze();
    IndexSnapshotPtr done(m_snapshot.release());
    m_snapshot.reset(new IndexSnapshot);
    m_snapshot->m_roots = done->m_roots;
    return done;
}
