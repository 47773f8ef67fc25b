#include "search/indexsnapshot.h"

#include "match/matchers.h"
#include "search/foldedtext.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Texts longer than these are cut for searching; names are never cut (the
// path is built from them), and no file system allows names this long.
constexpr int maxNameLength = std::numeric_limits<quint16>::max();
constexpr int maxPinyinLength = std::numeric_limits<quint16>::max();
constexpr int maxShortLength = std::numeric_limits<quint8>::max();
// Offsets are 32-bit: a run that would need more keeps what it has.
constexpr size_t maxBuffer = size_t(std::numeric_limits<qint32>::max());

QStringView cut(const QString& text, int length)
{
    return QStringView(text).left(qMin(text.size(), length));
}

void appendText(std::u16string& out, QStringView text)
{
    out.append(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

void appendField(std::string& out, QStringView text)
{
    appendFolded(out, text);
    out += foldedFieldEnd;
}

} // namespace

QStringView IndexSnapshot::text(const Packed& e, size_t offset, size_t length) const
{
    return QStringView(m_text.data() + e.text + offset, qsizetype(length));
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
    return at(i).isApp;
}

const QString& IndexSnapshot::folder(int i) const
{
    return m_folders[int(at(i).folder)];
}

QString IndexSnapshot::filePath(int i) const
{
    const QString& dir = folder(i);
    const QStringView file = name(i);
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

bool IndexSnapshot::fuzzyMatches(const Packed& e, const QString& query) const
{
    const QStringView name = text(e, 0, e.nameLength);
    if (fuzzyMatch(name, query))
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
    return fuzzy && fuzzyMatches(e, query);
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

int IndexSnapshot::nextHit(int from, int last, const FoldedQuery& folded) const
{
    const char* base = m_folded.data();
    const char* end = foldedEnd(at(last - 1));
    const char* searchFrom = foldedBegin(at(from));
    while (true) {
        const char* hit = folded.find(searchFrom, end);
        if (!hit)
            return last;
        const auto offset = quint32(hit - base);
        // The first entry whose record ends after the hit.
        const auto found = std::partition_point(
            m_entries.begin() + from, m_entries.begin() + last,
            [offset](const Packed& e) { return e.foldedEnd <= offset; });
        if (found == m_entries.begin() + last)
            return last;
        if (found->foldedBegin <= offset)
            return int(found - m_entries.begin());
        // The hit lies in a program's record between two others.
        from = int(found - m_entries.begin());
        searchFrom = base + found->foldedBegin;
    }
}

size_t IndexSnapshot::memoryUse() const
{
    size_t folders = 0;
    for (const QString& folder : m_folders)
        folders += sizeof(QString) + 32 + size_t(folder.capacity()) * 2;
    return sizeof(*this) + folders + m_entries.capacity() * sizeof(Packed) +
           m_text.capacity() * sizeof(char16_t) + m_folded.capacity();
}

IndexBuilder::IndexBuilder(const QStringList& roots) : m_snapshot(new IndexSnapshot)
{
    m_snapshot->m_roots = roots;
}

void IndexBuilder::add(const IndexEntry& entry, const QString& folder)
{
    IndexSnapshot& s = *m_snapshot;
    if (entry.name.size() > maxNameLength)
        return;
    if (s.m_text.size() > maxBuffer || s.m_folded.size() > maxBuffer ||
        s.m_entries.size() >= maxBuffer) {
        if (!m_full)
            qWarning() << "index too large, entries left out below" << folder;
        m_full = true;
        return;
    }

    auto folderId = m_folderIds.constFind(folder);
    if (folderId == m_folderIds.constEnd()) {
        folderId = m_folderIds.insert(folder, quint32(s.m_folders.size()));
        s.m_folders.append(folder);
    }

    IndexSnapshot::Packed e{};
    e.folder = *folderId;
    e.text = quint32(s.m_text.size());
    e.foldedBegin = quint32(s.m_folded.size());
    e.isApp = entry.isApp;

    const QStringView second = cut(entry.secondName, maxShortLength);
    const QStringView pinyin = cut(entry.pinyin, maxPinyinLength);
    e.nameLength = quint16(entry.name.size());
    e.secondLength = quint8(second.size());
    e.pinyinLength = quint16(pinyin.size());
    appendText(s.m_text, entry.name);
    appendText(s.m_text, second);
    appendText(s.m_text, pinyin);
    appendField(s.m_folded, entry.name);
    if (!second.isEmpty())
        appendField(s.m_folded, second);
    if (!pinyin.isEmpty())
        appendField(s.m_folded, pinyin);
    int k = 0;
    for (const QString& key : entry.keys) {
        if (k == 2)
            break;
        const QStringView shortKey = cut(key, maxShortLength);
        e.keyLength[k++] = quint8(shortKey.size());
        appendText(s.m_text, shortKey);
        appendField(s.m_folded, shortKey);
    }
    e.foldedEnd = quint32(s.m_folded.size());
    s.m_entries.push_back(e);
    if (e.isApp)
        ++s.m_appCount;
}

IndexSnapshotPtr IndexBuilder::finish()
{
    IndexSnapshot& s = *m_snapshot;
    // Programs first, the latest found first; then the rest as found. Only
    // the small records move: the texts stay where they are.
    std::vector<IndexSnapshot::Packed> ordered;
    ordered.reserve(s.m_entries.size());
    for (auto it = s.m_entries.rbegin(); it != s.m_entries.rend(); ++it) {
        if (it->isApp)
            ordered.push_back(*it);
    }
    for (const auto& e : s.m_entries) {
        if (!e.isApp)
            ordered.push_back(e);
    }
    s.m_entries.swap(ordered);
    s.m_text.shrink_to_fit();
    s.m_folded.shrink_to_fit();
    m_folderIds.clear();
    IndexSnapshotPtr done(m_snapshot.release());
    m_snapshot.reset(new IndexSnapshot);
    m_snapshot->m_roots = done->m_roots;
    return done;
}
