#include "platform/clipboardreader.h"

#include "platform/platforminfo_p.h"

#include <QElapsedTimer>
#include <QX11Info>
#include <QtDebug>

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

ClipboardReader::~ClipboardReader() = default;

namespace {

// The format name Qt gives a target.
QString formatName(const QByteArray& atomName)
{
    if (atomName == "STRING" || atomName == "UTF8_STRING" || atomName == "TEXT")
        return QStringLiteral("text/plain");
    if (atomName == "PIXMAP")
        return QStringLiteral("image/ppm");
    if (atomName == "text/x-moz-url")
        return QStringLiteral("text/uri-list");
    return QString::fromLatin1(atomName);
}

} // namespace

QStringList clipboardFormats(const QList<QByteArray>& targetNames)
{
    QStringList formats;
    formats.reserve(targetNames.size());
    for (const QByteArray& name : targetNames) {
        if (!name.isEmpty())
            formats.append(formatName(name));
    }
    return withoutRepeats(formats);
}

qint64 ClipboardReader::steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

struct FreeReply
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

enum class Fetch
{
    Ok,
    Refused,
    TimedOut,
    TooBig,
    Changed,
    Stopped
};

// The reader's thread: an X connection of its own that follows the owner of
// CLIPBOARD (XFixes) and converts its content into a window of its own, so
// that a slow or silent owner holds up only this thread.
class X11ClipboardReader final : public ClipboardReader
{
public:
    X11ClipboardReader(xcb_connection_t* connection, ClipboardReaderLimits limits)
        : m_c(connection), m_limits(limits)
    {}

    bool start()
    {
        if (::pipe(m_wake) != 0)
            return false;
        const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(m_c, &xcb_xfixes_id);
        if (!fixes || !fixes->present)
            return false;
        m_fixesEvent = fixes->first_event;
        Reply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(m_c, xcb_xfixes_query_version(m_c, 1, 0), nullptr));
        if (!version)
            return false;
        m_clipboard = atom("CLIPBOARD");
        m_targets = atom("TARGETS");
        m_incr = atom("INCR");
        m_property = atom("BRIMLET_CLIPBOARD_READ");

        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK,
                          &events);
        xcb_xfixes_select_selection_input(
            m_c, m_window, m_clipboard,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(m_c);
        m_thread = std::thread([this] { run(); });
        return true;
    }

    ~X11ClipboardReader() override
    {
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stopping = true;
            }
            wake();
            m_thread.join();
        }
        if (m_wake[0] >= 0) {
            ::close(m_wake[0]);
            ::close(m_wake[1]);
        }
        xcb_disconnect(m_c);
    }

    void read(ClipboardChooser choose, ClipboardDone done) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back({std::move(choose), std::move(done)});
        }
        wake();
    }

private:
    struct Request
    {
        ClipboardChooser choose;
        ClipboardDone done;
    };

    xcb_atom_t atom(const char* name)
    {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    void wake()
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    }

    bool stopping()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopping;
    }

    void run()
    {
        for (;;) {
            Request request;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stopping)
                    break;
                if (!m_requests.empty()) {
                    request = std::move(m_requests.front());
                    m_requests.pop_front();
                }
            }
            if (request.done) {
                ClipboardSnapshot snapshot = readClipboard(request.choose);
                request.done(std::move(snapshot));
                continue;
            }
            if (!pump(-1))
                break;
        }
        // Reads still asked for end unread, so that no caller waits forever.
        std::deque<Request> left;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            left.swap(m_requests);
        }
        for (Request& r : left)
            r.done(ClipboardSnapshot{});
    }

    void handle(xcb_generic_event_t* event)
    {
        const uint8_t type = event->response_type & 0x7f;
        if (type == m_fixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            if (e->selection != m_clipboard)
                return;
            ++m_ownerChanges;
            m_ownerTime = e->selection_timestamp;
            // The quiet time counts from here, not from when the GUI
            // thread gets to the notice.
            const qint64 seenAt = steadyMs();
            QMetaObject::invokeMethod(
                this, [this, seenAt] { emit ownerChanged(seenAt); }, Qt::QueuedConnection);
        } else if (type == XCB_SELECTION_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_selection_notify_event_t*>(event);
            // A late answer to an earlier request is not this one's.
            if (e->requestor == m_window && e->selection == m_clipboard && e->target == m_asked) {
                m_notified = true;
                m_notifiedProperty = e->property;
            }
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (e->window == m_window && e->atom == m_property &&
                e->state == XCB_PROPERTY_NEW_VALUE)
                ++m_newValues;
        }
    }

    // Handles what the server sent; when there was nothing, waits up to `ms`
    // (-1: no bound) for more or a wake-up. False when the reader stops or
    // X is gone.
    bool pump(int ms)
    {
        bool handled = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
            handle(e);
            std::free(e);
            handled = true;
        }
        if (xcb_connection_has_error(m_c) || stopping())
            return false;
        // Events read along with a reply are queued already: no poll for them.
        if (handled)
            return true;
        pollfd fds[2] = {{xcb_get_file_descriptor(m_c), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, ms) > 0 && (fds[1].revents & POLLIN)) {
            char buffer[64];
            [[maybe_unused]] const ssize_t n = ::read(m_wake[0], buffer, sizeof buffer);
        }
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
            handle(e);
            std::free(e);
        }
        return !xcb_connection_has_error(m_c) && !stopping();
    }

    // Waits until `done` holds, the owner changes or `deadline` (ms on
    // m_clock) passes.
    Fetch waitFor(const std::function<bool()>& done, qint64 deadline, quint64 changes)
    {
        for (;;) {
            if (done())
                return Fetch::Ok;
            if (m_ownerChanges != changes)
                return Fetch::Changed;
            const qint64 left = deadline - m_clock.elapsed();
            if (left <= 0)
                return Fetch::TimedOut;
            if (!pump(int(left)))
                return Fetch::Stopped;
        }
    }

    qint64 requestDeadline() const
    {
        return std::min(m_clock.elapsed() + m_limits.requestMs, m_readDeadline);
    }

    // Converts the clipboard to `target` into `out`, also in pieces (INCR).
    Fetch fetch(xcb_atom_t target, qint64 maxBytes, QByteArray* out, xcb_atom_t* type,
                quint64 changes)
    {
        out->clear();
        m_notified = false;
        m_asked = target;
        xcb_delete_property(m_c, m_window, m_property);
        xcb_convert_selection(m_c, m_window, m_clipboard, target, m_property, m_readTime);
        xcb_flush(m_c);
        Fetch result = waitFor([this] { return m_notified; }, requestDeadline(), changes);
        if (result != Fetch::Ok)
            return result;
        if (m_notifiedProperty == XCB_ATOM_NONE)
            return Fetch::Refused;

        m_newValues = 0;
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_c,
                                   xcb_get_property(m_c, 1, m_window, m_property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                                   nullptr));
        if (!reply)
            return Fetch::Refused;
        *type = reply->type;
        if (reply->type != m_incr) {
            const int length = xcb_get_property_value_length(reply.get());
            if (maxBytes >= 0 && length > maxBytes)
                return Fetch::TooBig;
            out->append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
            return Fetch::Ok;
        }
        // In pieces: each new value of the property is the next one, until
        // an empty one. Deleting what was read asks for the next. The INCR
        // value is at least the whole size: room for it up front saves
        // copies as the pieces come, within a bound a false claim cannot
        // pass.
        if (xcb_get_property_value_length(reply.get()) >= 4) {
            quint32 claimed = 0;
            std::memcpy(&claimed, xcb_get_property_value(reply.get()), 4);
            qint64 room = std::min<qint64>(claimed, 64 * 1024 * 1024);
            if (maxBytes >= 0)
                room = std::min(room, maxBytes);
            out->reserve(int(room));
        }
        for (;;) {
            result = waitFor([this] { return m_newValues > 0; }, requestDeadline(), changes);
            if (result != Fetch::Ok)
                return result;
            m_newValues = 0;
            Reply<xcb_get_property_reply_t> piece(xcb_get_property_reply(
                m_c,
                xcb_get_property(m_c, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                 UINT32_MAX / 4),
                nullptr));
            if (!piece)
                return Fetch::Refused;
            const int length = xcb_get_property_value_length(piece.get());
            if (length == 0) {
                // A claim above the size keeps no room it did not fill.
                if (out->capacity() > out->size())
                    out->squeeze();
                return Fetch::Ok;
            }
            *type = piece->type;
            if (maxBytes >= 0 && out->size() + qint64(length) > maxBytes) {
                out->clear();
                return Fetch::TooBig;
            }
            out->append(static_cast<const char*>(xcb_get_property_value(piece.get())), length);
        }
    }

    QList<QByteArray> atomNames(const QVector<xcb_atom_t>& atoms)
    {
        // All asked at once: a thousand names cost one round trip.
        std::vector<xcb_get_atom_name_cookie_t> cookies;
        cookies.reserve(size_t(atoms.size()));
        for (xcb_atom_t a : atoms)
            cookies.push_back(xcb_get_atom_name(m_c, a));
        QList<QByteArray> names;
        for (const auto& cookie : cookies) {
            Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_c, cookie, nullptr));
            names.append(reply ? QByteArray(xcb_get_atom_name_name(reply.get()),
                                            xcb_get_atom_name_name_length(reply.get()))
                               : QByteArray());
        }
        return names;
    }

    // Ends a read on the first failure: one silent owner costs one wait.
    static bool fatal(Fetch f)
    {
        return f == Fetch::TimedOut || f == Fetch::Changed || f == Fetch::Stopped;
    }
    static ClipboardSnapshot::Outcome statusOf(Fetch f)
    {
        switch (f) {
        case Fetch::TimedOut:
            return ClipboardSnapshot::TimedOut;
        case Fetch::Changed:
            return ClipboardSnapshot::Changed;
        default:
            return ClipboardSnapshot::Failed;
        }
    }

    ClipboardSnapshot readClipboard(const ClipboardChooser& choose)
    {
        ClipboardSnapshot snapshot;
        pump(0);
        m_clock.start();
        m_readDeadline = m_limits.readMs;
        const quint64 changes = m_ownerChanges;
        m_readTime = m_ownerTime;

        Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_clipboard), nullptr));
        if (!owner || owner->owner == XCB_WINDOW_NONE) {
            snapshot.status = ClipboardSnapshot::NoOwner;
            return snapshot;
        }

        QByteArray bytes;
        xcb_atom_t type = XCB_ATOM_NONE;
        Fetch f = fetch(m_targets, 4 * 65536, &bytes, &type, changes);
        if (fatal(f)) {
            snapshot.status = statusOf(f);
            return snapshot;
        }
        QVector<xcb_atom_t> atoms;
        if (f == Fetch::Ok && type == XCB_ATOM_ATOM) {
            const auto* list = reinterpret_cast<const xcb_atom_t*>(bytes.constData());
            for (int i = 0; i < bytes.size() / int(sizeof(xcb_atom_t)); ++i) {
                if (list[i] != XCB_ATOM_NONE)
                    atoms.append(list[i]);
            }
        }
        const QList<QByteArray> names = atomNames(atoms);
        QHash<QByteArray, xcb_atom_t> byName;
        byName.reserve(atoms.size());
        for (int i = 0; i < atoms.size(); ++i)
            byName.insert(names.at(i), atoms.at(i));
        snapshot.formats = clipboardFormats(names);
        if (snapshot.formats.isEmpty()) {
            snapshot.status = ClipboardSnapshot::Unlisted;
            return snapshot;
        }

        for (const ClipboardWant& want : choose(snapshot.formats)) {
            QByteArray payload;
            if (want.format == QLatin1String("text/plain"))
                f = fetchText(byName, want.maxBytes, &payload, changes);
            else
                f = fetchFormat(byName, want.format, want.maxBytes, &payload, changes);
            if (fatal(f)) {
                snapshot.status = statusOf(f);
                snapshot.payloads.clear();
                return snapshot;
            }
            if (f == Fetch::Ok)
                snapshot.payloads.insert(want.format, payload);
        }
        snapshot.status = ClipboardSnapshot::Read;
        return snapshot;
    }

    // The clipboard's text as Qt reads it: UTF-8 from the owner's UTF-8
    // types first, then Latin-1 ones converted.
    Fetch fetchText(const QHash<QByteArray, xcb_atom_t>& byName, qint64 maxBytes, QByteArray* out,
                    quint64 changes)
    {
        xcb_atom_t type = XCB_ATOM_NONE;
        static const char* const order[] = {"text/plain;charset=utf-8", "UTF8_STRING", "STRING",
                                            "TEXT", "text/plain"};
        for (const char* name : order) {
            const auto it = byName.find(name);
            if (it == byName.end())
                continue;
            Fetch f = fetch(*it, maxBytes, out, &type, changes);
            if (f != Fetch::Ok)
                return f;
            if (out->endsWith('\0'))
                out->chop(1);
            const QByteArray atomName(name);
            if (atomName == "STRING" || atomName == "TEXT")
                *out = QString::fromLatin1(*out).toUtf8();
            return Fetch::Ok;
        }
        return Fetch::Refused;
    }

    Fetch fetchFormat(const QHash<QByteArray, xcb_atom_t>& byName, const QString& format,
                      qint64 maxBytes, QByteArray* out, quint64 changes)
    {
        QByteArray name = format.toLatin1();
        if (!byName.contains(name) && format == QLatin1String("text/uri-list"))
            name = "text/x-moz-url";
        const auto it = byName.find(name);
        // A pixmap's id is no content.
        if (it == byName.end() || name == "PIXMAP")
            return Fetch::Refused;
        xcb_atom_t type = XCB_ATOM_NONE;
        const Fetch f = fetch(*it, maxBytes, out, &type, changes);
        if (f != Fetch::Ok)
            return f;
        if ((format == QLatin1String("text/html") || name == "text/x-moz-url") && out->size() > 1) {
            // Browsers send these as UTF-16.
            const auto b0 = quint8(out->at(0));
            const auto b1 = quint8(out->at(1));
            if ((b0 == 0xff && b1 == 0xfe) || (b0 == 0xfe && b1 == 0xff) || (b0 != 0 && b1 == 0) ||
                (b0 == 0 && b1 != 0)) {
                const QString text = QString::fromUtf16(
                    reinterpret_cast<const char16_t*>(out->constData()), out->size() / 2);
                *out = name == "text/x-moz-url" ? text.split(QLatin1Char('\n')).first().toUtf8()
                                                : text.toUtf8();
                return Fetch::Ok;
            }
        }
        if (out->endsWith('\0'))
            out->chop(1);
        return Fetch::Ok;
    }

    xcb_connection_t* m_c;
    ClipboardReaderLimits m_limits;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    uint8_t m_fixesEvent = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;

    std::mutex m_mutex;
    std::deque<Request> m_requests;
    bool m_stopping = false;

    // Reader thread only.
    quint64 m_ownerChanges = 0;
    xcb_timestamp_t m_ownerTime = XCB_CURRENT_TIME;
    xcb_timestamp_t m_readTime = XCB_CURRENT_TIME;
    xcb_atom_t m_asked = XCB_ATOM_NONE;
    bool m_notified = false;
    xcb_atom_t m_notifiedProperty = XCB_ATOM_NONE;
    int m_newValues = 0;
    QElapsedTimer m_clock;
    qint64 m_readDeadline = 0;
};

} // namespace

std::unique_ptr<ClipboardReader> createClipboardReader(ClipboardReaderLimits limits)
{
    if (!isX11() || !QX11Info::display())
        return nullptr;
    xcb_connection_t* connection = xcb_connect(DisplayString(QX11Info::display()), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        qWarning("clipboard reader: no X connection");
        return nullptr;
    }
    auto reader = std::make_unique<X11ClipboardReader>(connection, limits);
    if (!reader->start()) {
        qWarning("clipboard reader: no XFixes");
        return nullptr;
    }
    return reader;
}

} // namespace platform
