#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// Sets the process's file mode mask for its lifetime: a process started
// meanwhile inherits it.
class ScopedUmask final
{
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};
