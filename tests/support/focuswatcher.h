#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace testsupport {

// Watches one top-level window from a connection of its own, the way the X
// server tells any client: when it is mapped, when the root's
// _NET_ACTIVE_WINDOW names it and when it gets the input focus. A thread
// reads the events as they come, so the times are those of their arrival,
// whatever the caller does meanwhile. X11 tests and benchmarks only.
class FocusWatcher final
{
public:
    using Clock = std::chrono::steady_clock;

    // The times of one showing, empty until seen.
    struct Showing
    {
        std::optional<Clock::time_point> mapped;
        std::optional<Clock::time_point> active;
        std::optional<Clock::time_point> focused;
    };

    FocusWatcher() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        m_activeAtom = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        XSelectInput(m_display, DefaultRootWindow(m_display), PropertyChangeMask);
        XSync(m_display, False);
    }
    ~FocusWatcher()
    {
        stop();
        if (m_display)
            XCloseDisplay(m_display);
    }
    FocusWatcher(const FocusWatcher&) = delete;
    FocusWatcher& operator=(const FocusWatcher&) = delete;

    bool isOpen() const { return m_display; }

    // The client window of process `pid` titled exactly `title`, mapped or
    // not; 0 when there is none.
    Window find(const QString& title, qint64 pid)
    {
        if (!m_display || m_thread.joinable())
            return 0;
        const QuietErrors quiet(m_display);
        return findUnder(DefaultRootWindow(m_display), title.toUtf8(), pid);
    }

    // The viewable client windows of process `pid`.
    std::vector<Window> viewable(qint64 pid)
    {
        std::vector<Window> found;
        if (m_display && !m_thread.joinable()) {
            const QuietErrors quiet(m_display);
            viewableUnder(DefaultRootWindow(m_display), pid, found);
        }
        return found;
    }

    // Starts watching `window`; forgets what an earlier showing recorded.
    void watch(Window window)
    {
        stop();
        if (!m_display || !window)
            return;
        m_window = window;
        XSelectInput(m_display, window, StructureNotifyMask | FocusChangeMask);
        XSync(m_display, False);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
        reset();
        m_running = true;
        m_thread = std::thread([this] { run(); });
    }

    // Forgets the times seen so far, before the next showing.
    void reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_showing = {};
    }

    Showing showing()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_showing;
    }

    // Waits until `done` holds for the showing, or `timeout` passes.
    template <typename Done> Showing waitFor(Done done, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, timeout, [&] { return done(m_showing); });
        return m_showing;
    }
    Showing waitForMap(std::chrono::milliseconds timeout)
    {
        return waitFor([](const Showing& s) { return bool(s.mapped); }, timeout);
    }
    Showing waitForFocus(std::chrono::milliseconds timeout)
    {
        return waitFor([](const Showing& s) { return s.focused && s.active; }, timeout);
    }

    // Milliseconds from the map to the later of the focus and the root's
    // naming of the window; empty unless both came.
    static std::optional<double> mapToFocusMs(const Showing& s)
    {
        if (!s.mapped || !s.focused || !s.active)
            return std::nullopt;
        const Clock::time_point last = std::max(*s.focused, *s.active);
        return std::chrono::duration<double, std::milli>(last - *s.mapped).count();
    }

private:
    // Windows of other programs come and go while the tree is read: their
    // errors are expected.
    class QuietErrors final
    {
    public:
        explicit QuietErrors(Display* display)
            : m_display(display), m_old(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }))
        {}
        ~QuietErrors()
        {
            XSync(m_display, False);
            XSetErrorHandler(m_old);
        }
        QuietErrors(const QuietErrors&) = delete;
        QuietErrors& operator=(const QuietErrors&) = delete;

    private:
        Display* m_display;
        XErrorHandler m_old;
    };

    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }

    Window findUnder(Window parent, const QByteArray& title, qint64 pid)
    {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, parent, &root, &up, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            if (titleOf(children[i]) == title && pidOf(children[i]) == pid)
                found = children[i];
            else
                found = findUnder(children[i], title, pid);
        }
        if (children)
            XFree(children);
        return found;
    }

    void viewableUnder(Window parent, qint64 pid, std::vector<Window>& found)
    {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, parent, &root, &up, &children, &count))
            return;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (pidOf(children[i]) == pid && !titleOf(children[i]).isEmpty() &&
                XGetWindowAttributes(m_display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found.push_back(children[i]);
            else
                viewableUnder(children[i], pid, found);
        }
        if (children)
            XFree(children);
    }

    QByteArray property(Window window, const char* name, Atom type, int format)
    {
        Atom actualType = 0;
        int actualFormat = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        QByteArray bytes;
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1024,
                               False, type, &actualType, &actualFormat, &count, &remaining,
                               &data) == Success &&
            data && actualType == type && actualFormat == format) {
            // Format 32 comes as longs, whatever their width.
            const int size = format == 32 ? int(sizeof(long)) : format / 8;
            bytes = QByteArray(reinterpret_cast<const char*>(data), int(count) * size);
        }
        if (data)
            XFree(data);
        return bytes;
    }

    QByteArray titleOf(Window window)
    {
        return property(window, "_NET_WM_NAME", XInternAtom(m_display, "UTF8_STRING", False), 8);
    }

    qint64 pidOf(Window window)
    {
        const QByteArray value = property(window, "_NET_WM_PID", XA_CARDINAL, 32);
        return value.size() == int(sizeof(long)) ? *reinterpret_cast<const long*>(value.data())
                                                 : -1;
    }

    Window activeWindow()
    {
        const QByteArray value =
            property(DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW", XA_WINDOW, 32);
        return value.size() == int(sizeof(long))
                   ? Window(*reinterpret_cast<const unsigned long*>(value.data()))
                   : 0;
    }

    void run()
    {
        pollfd descriptor{ConnectionNumber(m_display), POLLIN, 0};
        while (m_running) {
            if (!XPending(m_display)) {
                poll(&descriptor, 1, 20);
                continue;
            }
            XEvent event;
            XNextEvent(m_display, &event);
            const Clock::time_point now = Clock::now();
            std::lock_guard<std::mutex> lock(m_mutex);
            switch (event.type) {
            case MapNotify:
                if (event.xmap.window == m_window && !m_showing.mapped)
                    m_showing.mapped = now;
                break;
            case FocusIn:
                // The window itself, not a pointer focus passing through.
                if (event.xfocus.window == m_window && event.xfocus.detail != NotifyPointer &&
                    event.xfocus.detail != NotifyInferior && m_showing.mapped && !m_showing.focused)
                    m_showing.focused = now;
                break;
            case PropertyNotify:
                if (event.xproperty.atom == m_activeAtom && m_showing.mapped && !m_showing.active &&
                    activeWindow() == m_window)
                    m_showing.active = now;
                break;
            default:
                break;
            }
            m_changed.notify_all();
        }
    }

    Display* m_display;
    Atom m_activeAtom = 0;
    Window m_window = 0;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Showing m_showing;
};

} // namespace testsupport
