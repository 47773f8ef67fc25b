#pragma once

#include <QtGlobal>

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace chunked {

struct Free
{
    void operator()(void* memory) const { std::free(memory); }
};
// Chunks hold plain records: malloc'd, so that one can shrink in place.
template <typename T> using Chunk = std::unique_ptr<T[], Free>;

// A chunk of `size` elements. Past the first chunk of a buffer (a large
// index), its pages are made present at once: one system call instead of a
// fault for each page, which costs a lot on virtual machines.
template <typename T> Chunk<T> allocate(size_t size, bool populate)
{
    static_assert(std::is_trivially_copyable<T>::value, "chunks hold plain records");
    Chunk<T> chunk(static_cast<T*>(std::malloc(std::max<size_t>(size, 1) * sizeof(T))));
    if (!chunk)
        throw std::bad_alloc();
#ifdef MADV_POPULATE_WRITE
    if (populate) {
        const size_t page = 4096;
        const auto begin = (reinterpret_cast<quintptr>(chunk.get()) + page - 1) & ~(page - 1);
        const auto end = (reinterpret_cast<quintptr>(chunk.get() + size)) & ~(page - 1);
        // An older system refuses; the pages then come one fault at a time.
        if (end > begin)
            ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
#else
    Q_UNUSED(populate)
#endif
    return chunk;
}

// Gives `chunk` room for `size` elements, keeping its first `used` ones; a
// chunk that shrinks stays where it is.
template <typename T> void resize(Chunk<T>& chunk, size_t used, size_t size)
{
    Q_UNUSED(used)
    void* resized = std::realloc(chunk.get(), std::max<size_t>(size, 1) * sizeof(T));
    if (!resized)
        throw std::bad_alloc();
    chunk.release();
    chunk.reset(static_cast<T*>(resized));
}

} // namespace chunked

// A buffer that grows by fixed-size chunks instead of copying itself into
// a larger one: an index of a million entries never holds two copies of its
// texts while it is built. A record appended in one piece never straddles
// two chunks. Positions are 32-bit.
template <typename T, int ChunkBits> class ChunkedBuffer final
{
public:
    static constexpr quint32 chunkSize = quint32(1) << ChunkBits;

    // Appends `count` elements in one piece (at most chunkSize); returns
    // where they start.
    quint32 append(const T* data, size_t count)
    {
        quint32 at = 0;
        std::copy_n(data, count, place(count, at));
        return at;
    }
    // Makes room for `count` elements in one piece (at most chunkSize), sets
    // `at` to where they start and returns where to write them: a place
    // that stays where it is while more is placed.
    T* place(size_t count, quint32& at)
    {
        reserveRecord(count);
        at = end();
        T* to = m_chunks.back().get() + m_used;
        m_used += count;
        return to;
    }
    // Makes sure the next `count` elements will follow one another.
    void reserveRecord(size_t count)
    {
        if (m_chunks.empty() || m_used + std::max<size_t>(count, 1) > m_capacity)
            addChunk();
    }
    quint32 end() const
    {
        return m_chunks.empty() ? 0 : quint32((m_chunks.size() - 1) << ChunkBits) + quint32(m_used);
    }

    const T* at(quint32 position) const
    {
        return m_chunks[position >> ChunkBits].get() + (position & (chunkSize - 1));
    }
    // The end of the used part of the chunk that holds `position`.
    const T* chunkEnd(quint32 position) const
    {
        const size_t chunk = position >> ChunkBits;
        return m_chunks[chunk].get() + (chunk + 1 == m_chunks.size() ? m_used : m_chunkUsed[chunk]);
    }
    // The position where the chunk after the one of `position` starts.
    static quint32 nextChunk(quint32 position)
    {
        return ((position >> ChunkBits) + 1) << ChunkBits;
    }

    // Gives back what the last chunk does not use: a small index does not
    // keep a whole chunk. Appending afterwards starts a new chunk.
    void squeeze()
    {
        if (m_chunks.empty() || m_used == m_capacity)
            return;
        chunked::resize(m_chunks.back(), m_used, m_used);
        m_capacity = m_used;
    }

    size_t memoryUse() const
    {
        return m_chunks.empty() ? 0 : ((m_chunks.size() - 1) * chunkSize + m_capacity) * sizeof(T);
    }

private:
    void addChunk()
    {
        if (!m_chunks.empty())
            m_chunkUsed.back() = m_used;
        m_chunks.push_back(chunked::allocate<T>(chunkSize, !m_chunks.empty()));
        m_chunkUsed.push_back(0);
        m_used = 0;
        m_capacity = chunkSize;
    }

    std::vector<chunked::Chunk<T>> m_chunks;
    std::vector<size_t> m_chunkUsed; // of every chunk but the last
    size_t m_used = 0;
    size_t m_capacity = 0; // of the last chunk
};

// An array of records that grows by chunks.
template <typename T, int ChunkBits> class ChunkedArray final
{
public:
    static constexpr size_t chunkSize = size_t(1) << ChunkBits;

    void push_back(const T& value)
    {
        const size_t offset = roomAtEnd();
        m_chunks.back()[offset] = value;
        ++m_size;
    }
    // Makes room for `count` more elements, left for the caller to write
    // (slot); returns the index of the first.
    size_t grow(size_t count)
    {
        const size_t first = m_size;
        for (size_t left = count; left > 0;) {
            const size_t offset = roomAtEnd();
            const size_t taken = std::min(left, chunkSize - offset);
            m_size += taken;
            left -= taken;
        }
        return first;
    }
    // An element's place; it stays where it is while the array grows.
    T* slot(size_t i) { return &m_chunks[i >> ChunkBits][i & (chunkSize - 1)]; }
    const T& operator[](size_t i) const { return m_chunks[i >> ChunkBits][i & (chunkSize - 1)]; }
    size_t size() const { return m_size; }

    // Gives back what the last chunk does not use.
    void squeeze()
    {
        if (m_chunks.empty())
            return;
        const size_t used = m_size - (m_chunks.size() - 1) * chunkSize;
        if (used == m_capacity)
            return;
        chunked::resize(m_chunks.back(), used, used);
        m_capacity = used;
    }

    size_t memoryUse() const
    {
        return m_chunks.empty() ? 0 : ((m_chunks.size() - 1) * chunkSize + m_capacity) * sizeof(T);
    }

private:
    // Makes the slot at m_size writable: a new chunk when the last is full,
    // or the last grown back to full size when it was squeezed. Returns the
    // slot's offset in the last chunk.
    size_t roomAtEnd()
    {
        const size_t offset = m_size & (chunkSize - 1);
        if (m_size == m_chunks.size() * chunkSize) {
            m_chunks.push_back(chunked::allocate<T>(chunkSize, !m_chunks.empty()));
            m_capacity = chunkSize;
        } else if (offset == m_capacity) {
            chunked::resize(m_chunks.back(), offset, chunkSize);
            m_capacity = chunkSize;
        }
        return offset;
    }

    std::vector<chunked::Chunk<T>> m_chunks;
    size_t m_size = 0;
    size_t m_capacity = 0; // of the last chunk
};
