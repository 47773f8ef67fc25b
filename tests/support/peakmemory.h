#pragma once

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
// AddressSanitizer's allocator interface (its header is not installed with
// every compiler).
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                  std::size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif

namespace testsupport {

// The process's peak resident memory so far, in KiB (0 where unknown).
inline qint64 peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

#if defined(__SANITIZE_ADDRESS__)
namespace heappeak {

inline std::atomic<qint64> live{0};
inline std::atomic<qint64> peak{0};

inline void allocated(const volatile void*, std::size_t size)
{
    const qint64 now = live.fetch_add(qint64(size), std::memory_order_relaxed) + qint64(size);
    qint64 seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

inline void freed(const volatile void* p)
{
    // Called before the block goes, while its size is still known.
    if (p)
        live.fetch_sub(qint64(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}

} // namespace heappeak
#endif

// How far the heap grew at most since construction, in KiB: the blocks
// allocated and not yet freed, from any thread. The resident size is no
// measure of that under AddressSanitizer: it keeps up to 256 MiB of freed
// blocks aside, so there it grows with every byte that passed through, and a
// loaded machine changes how many did. Without the sanitizer the peak of the
// resident size stands in.
class HeapPeak final
{
public:
    HeapPeak()
    {
#if defined(__SANITIZE_ADDRESS__)
        static const bool hooked =
            __sanitizer_install_malloc_and_free_hooks(&heappeak::allocated, &heappeak::freed) != 0;
        m_hooked = hooked;
        if (m_hooked) {
            m_start = heappeak::live.load();
            heappeak::peak.store(m_start);
            return;
        }
#endif
        m_start = peakMemoryKiB() * 1024;
    }

    qint64 grownKiB() const
    {
#if defined(__SANITIZE_ADDRESS__)
        if (m_hooked)
            return (heappeak::peak.load() - m_start) / 1024;
#endif
        return peakMemoryKiB() - m_start / 1024;
    }

private:
    qint64 m_start = 0;
    bool m_hooked = false;
};

} // namespace testsupport
