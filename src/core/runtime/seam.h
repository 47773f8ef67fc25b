#pragma once

#include <QtGlobal>

#include <atomic>
#include <utility>

// One seam: a function a higher library hands down, and the warning its
// caller gives while it is unset, once until it is set again (a seam called
// on every paint or keystroke must not fill the log).
template <typename Fn> class Seam
{
public:
    explicit Seam(const char* name) : m_name(name) {}

    void set(Fn fn)
    {
        m_fn = std::move(fn);
        m_warned = false;
    }

    // Calls the function; unset, gives the result type's empty value (false,
    // null, an empty list, nothing).
    template <typename... Args> auto operator()(Args&&... args) const
    {
        using Result = decltype(m_fn(std::forward<Args>(args)...));
        if (!m_fn) {
            if (!m_warned.exchange(true))
                qWarning("seam %s is not filled", m_name);
            return Result();
        }
        return m_fn(std::forward<Args>(args)...);
    }

private:
    const char* m_name;
    Fn m_fn;
    mutable std::atomic<bool> m_warned{false};
};
