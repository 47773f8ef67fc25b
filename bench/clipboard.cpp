// The clipboard history under an X server (run it under xvfb-run): the time
// from the owner change the X server reports (XFixes selection notify, seen
// by an observer of its own) to the record committed to the table, for 1 KB
// of text, 1 MB of text and a 4K image (to its full PNG stored); the GUI
// thread's time per capture (every step of it summed, thread CPU and clock);
// and the load of 4,999 stored rows into the history window. Prints
// min / median / max in ms.
//
// Each round also times a bare xcb client that reads the same content right
// at the owner change (its targets, then the text or PNG): the floor that
// the owner's answers and the transfer set, without quiet time or table.
//
// Where CopyQ is installed it runs beside, on an X server of its own (Xvfb),
// with a home of its own, each round right after Brimlet's: its time is
// from the owner change to its tab file written, with its save delay after
// an added item set to 0. It keeps images only with its plugins installed
// (Debian: copyq-plugins).
//
// Targets: set -> committed beyond the 180 ms quiet time <= 20 ms for 1 KB;
// 1 MB and the 4K image <= 0.2x CopyQ's time; GUI-thread time per capture
// <= 2 ms; the load <= 100 ms.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" build/bench/bench_clipboard

#include "core/data/globals.h"
#include "ownxserver.h"
#include "platform/clipboardreader.h"
#include "support/homefolders.h"
#include "tools/clipboard/clipboardhistory.h"
#include "tools/clipboard/clipboardwindow.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

struct Figures
{
    QString name;
    std::vector<double> ms;
};

void print(const Figures& f)
{
    std::vector<double> v = f.ms;
    if (v.empty()) {
        std::printf("%-58s %10s\n", qPrintable(f.name), "n/a");
        return;
    }
    std::sort(v.begin(), v.end());
    std::printf("%-58s %9.2f %9.2f %9.2f %5zu\n", qPrintable(f.name), v.front(), v[v.size() / 2],
                v.back(), v.size());
}

double medianOf(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QByteArray loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    load.open(QIODevice::ReadOnly);
    return load.readAll().trimmed();
}

// The steady clock's time (ns) of an X server time: the server counts ms on
// the same monotonic clock, in 32 bits. Up to 1 ms early, never late, where
// the moment this thread gets to the event can be late by a loaded
// machine's wait.
qint64 serverTimeNs(xcb_timestamp_t time)
{
    const qint64 nowMs = steadyNs() / 1000000;
    const auto behind = quint32(quint32(nowMs) - time);
    return (nowMs - qint64(behind)) * 1000000;
}

// Notes when the X server of `display` reports a new owner of CLIPBOARD, on
// a connection and thread of its own, by the server's time of the change:
// the clock of the figures starts there.
class OwnerObserver
{
public:
    explicit OwnerObserver(const QByteArray& display = QByteArray())
    {
        m_c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        xcb_intern_atom_reply_t* a =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, 9, "CLIPBOARD"), nullptr);
        xcb_discard_reply(m_c, xcb_xfixes_query_version(m_c, 1, 0).sequence);
        m_event = xcb_get_extension_data(m_c, &xcb_xfixes_id)->first_event;
        xcb_xfixes_select_selection_input(m_c, screen->root, a->atom,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        std::free(a);
        xcb_flush(m_c);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
                poll(&fd, 1, 50);
                while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
                    if ((e->response_type & 0x7f) == m_event + XCB_XFIXES_SELECTION_NOTIFY)
                        m_last = serverTimeNs(
                            reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(e)
                                ->timestamp);
                    std::free(e);
                }
            }
        });
    }
    ~OwnerObserver()
    {
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_c);
    }
    qint64 last() const { return m_last; }

private:
    xcb_connection_t* m_c;
    uint8_t m_event = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_last{0};
    std::thread m_thread;
};

// The floor of a read: a bare xcb client that, as soon as the X server
// reports a new owner, asks for its targets and then for one of them, and
// takes it whole (also in pieces). No quiet time, no record, no table: what
// the owner's answers and the transfer cost alone.
class BareReader
{
public:
    BareReader()
    {
        m_c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_clipboard = atom("CLIPBOARD");
        m_targets = atom("TARGETS");
        m_incr = atom("INCR");
        m_property = atom("BENCH_FLOOR");
        xcb_discard_reply(m_c, xcb_xfixes_query_version(m_c, 1, 0).sequence);
        m_event = xcb_get_extension_data(m_c, &xcb_xfixes_id)->first_event;
        m_window = xcb_generate_id(m_c);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK,
                          &events);
        xcb_xfixes_select_selection_input(m_c, m_window, m_clipboard,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        xcb_flush(m_c);
    }
    ~BareReader() { xcb_disconnect(m_c); }

    // Drops what came before.
    void drain()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c))
            std::free(e);
    }

    // Waits for the next owner change, then reads `target` whole: the time
    // (steadyNs) the last byte was in hand, or 0 when it failed.
    qint64 readOnNextChange(const QByteArray& target, int timeoutMs)
    {
        m_deadline = steadyNs() + qint64(timeoutMs) * 1000000;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        if (!waitFor([&](const xcb_generic_event_t* e) {
                if ((e->response_type & 0x7f) != m_event + XCB_XFIXES_SELECTION_NOTIFY)
                    return false;
                time = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(e)
                           ->selection_timestamp;
                return true;
            }))
            return 0;
        QByteArray bytes;
        if (!convert(m_targets, time, &bytes) || bytes.isEmpty())
            return 0;
        if (!convert(atom(target.constData()), time, &bytes) || bytes.isEmpty())
            return 0;
        return steadyNs();
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    bool waitFor(const std::function<bool(const xcb_generic_event_t*)>& wanted)
    {
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
                const bool found = wanted(e);
                std::free(e);
                if (found)
                    return true;
            }
            const qint64 left = (m_deadline - steadyNs()) / 1000000;
            if (left <= 0 || xcb_connection_has_error(m_c))
                return false;
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            poll(&fd, 1, int(left));
        }
    }

    // Reads the whole property, deleting it (which asks for the next piece).
    bool take(QByteArray* out, xcb_atom_t* type)
    {
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(m_c,
                                   xcb_get_property(m_c, 1, m_window, m_property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                                   nullptr);
        if (!r)
            return false;
        *type = r->type;
        out->append(static_cast<const char*>(xcb_get_property_value(r)),
                    xcb_get_property_value_length(r));
        std::free(r);
        return true;
    }

    bool convert(xcb_atom_t target, xcb_timestamp_t time, QByteArray* out)
    {
        out->clear();
        xcb_convert_selection(m_c, m_window, m_clipboard, target, m_property, time);
        xcb_flush(m_c);
        bool refused = false;
        if (!waitFor([&](const xcb_generic_event_t* e) {
                if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                    return false;
                refused = reinterpret_cast<const xcb_selection_notify_event_t*>(e)->property ==
                          XCB_ATOM_NONE;
                return true;
            }) ||
            refused)
            return false;
        xcb_atom_t type = XCB_ATOM_NONE;
        if (!take(out, &type))
            return false;
        if (type != m_incr)
            return true;
        out->clear();
        for (;;) {
            if (!waitFor([&](const xcb_generic_event_t* e) {
                    if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                        return false;
                    const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                    return p->atom == m_property && p->state == XCB_PROPERTY_NEW_VALUE;
                }))
                return false;
            const int before = out->size();
            if (!take(out, &type))
                return false;
            if (out->size() == before)
                return true;
        }
    }

    xcb_connection_t* m_c;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = 0;
    xcb_atom_t m_targets = 0;
    xcb_atom_t m_incr = 0;
    xcb_atom_t m_property = 0;
    uint8_t m_event = 0;
    qint64 m_deadline = 0;
};

// Notes when a file whose name starts with `prefix` is written whole into
// `folder` (closed after writing, or renamed into place).
class SaveWatcher
{
public:
    SaveWatcher(const QString& folder, QByteArray prefix) : m_prefix(std::move(prefix))
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                          IN_CLOSE_WRITE | IN_MOVED_TO);
        m_thread = std::thread([this] {
            alignas(inotify_event) char buffer[8192];
            while (!m_stop) {
                pollfd fd{m_fd, POLLIN, 0};
                poll(&fd, 1, 50);
                const ssize_t n = read(m_fd, buffer, sizeof buffer);
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                    if (e->len > 0 && QByteArray(e->name).startsWith(m_prefix))
                        m_last = steadyNs();
                    at += ssize_t(sizeof(inotify_event) + e->len);
                }
            }
        });
    }
    ~SaveWatcher()
    {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    qint64 last() const { return m_last; }

private:
    QByteArray m_prefix;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_last{0};
    std::thread m_thread;
};

// Starts xclip as the owner of the clipboard with `file`'s bytes, on the
// display of `env`, without holding up the event loop; it stays behind.
bool xclipSet(const QString& file, const QString& type,
              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QStringList args{"-selection", "clipboard", "-i", file};
    if (!type.isEmpty())
        args << "-t" << type;
    QProcess xclip;
    xclip.setProgram(QStringLiteral("xclip"));
    xclip.setArguments(args);
    xclip.setProcessEnvironment(env);
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.setStandardErrorFile(QProcess::nullDevice());
    return xclip.startDetached();
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// CopyQ on an X server of its own, with a home of its own.
class Peer
{
public:
    bool start()
    {
        if (QStandardPaths::findExecutable("copyq").isEmpty() ||
            QStandardPaths::findExecutable("Xvfb").isEmpty())
            return false;
        m_server = std::make_unique<OwnXServer>();
        if (m_server->display().isEmpty())
            return false;
        m_display = m_server->display();
        QDir(m_home.path()).mkpath(QStringLiteral(".config"));
        QDir(m_home.path()).mkpath(QStringLiteral(".local/share"));
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner |
                                                                          QFileDevice::WriteOwner |
                                                                          QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromLatin1(m_display));
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")));
        env.insert("XDG_DATA_HOME", m_home.filePath(QStringLiteral(".local/share")));
        env.insert("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("run")));
        env.insert("QT_QPA_PLATFORM", "xcb");
        QElapsedTimer waited;
        waited.start();
        m_copyq.setProcessEnvironment(env);
        m_copyq.setStandardOutputFile(QProcess::nullDevice());
        m_copyq.setStandardErrorFile(QProcess::nullDevice());
        m_copyq.start(QStringLiteral("copyq"), QStringList());
        while (waited.elapsed() < 30000) {
            if (run({"count"}))
                break;
            QThread::msleep(100);
        }
        // Saved as soon as an item comes, so that its file is the commit.
        if (!run({"config", "save_delay_ms_on_item_added", "0"}))
            return false;
        observer = std::make_unique<OwnerObserver>(m_display);
        saves = std::make_unique<SaveWatcher>(m_home.filePath(QStringLiteral(".config/copyq")),
                                              "copyq_tab_");
        return true;
    }
    ~Peer()
    {
        saves.reset();
        observer.reset();
        if (m_copyq.state() != QProcess::NotRunning) {
            run({"exit"});
            if (!m_copyq.waitForFinished(5000)) {
                m_copyq.kill();
                m_copyq.waitForFinished(5000);
            }
        }
    }
    bool run(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("copyq"), args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }

    QProcessEnvironment env;
    std::unique_ptr<OwnerObserver> observer;
    std::unique_ptr<SaveWatcher> saves;

private:
    QTemporaryDir m_home;
    // Started with the peer, ended after it (members end in reverse order).
    std::unique_ptr<OwnXServer> m_server;
    QByteArray m_display;
    QProcess m_copyq;
};

// A photo-like 4K picture: gradients with fine detail, so that PNG has work.
QImage sampleImage()
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 255 / 3840 + (x * y) % 7) & 0xff, (y * 255 / 2160 + x % 5) & 0xff,
                           ((x + y) % 256 + (x ^ y) % 3) & 0xff);
    }
    return image;
}

struct Kind
{
    QString name;
    QString type;
    std::function<QByteArray(int)> content;
    int rounds;
    Figures stored;
    Figures beyond;
    Figures guiCpu;
    Figures guiWall;
    Figures peer;
    Figures floor;
};

// One round of Brimlet: the owner change, the quiet time, the read, the row
// written (for an image, its full PNG too).
void brimletRound(ClipboardHistory& history, const OwnerObserver& observer, Kind& kind,
                  const QString& file)
{
    // Past the 360 ms guard of the last capture.
    spin(400);
    history.longestGuiStep = {};
    qint64 committed = 0;
    const auto connection =
        QObject::connect(&history, &ClipboardHistory::rowStored, [&] { committed = steadyNs(); });
    const qint64 seenBefore = observer.last();
    if (!xclipSet(file, kind.type)) {
        std::printf("xclip failed\n");
        return;
    }
    QElapsedTimer wait;
    wait.start();
    while ((!committed || history.runningEncodings() > 0 ||
            (!history.items.isEmpty() && history.items.at(0)->imagePending)) &&
           wait.elapsed() < 20000)
        spin(1);
    QObject::disconnect(connection);
    const qint64 done = steadyNs();
    if (!committed || observer.last() == seenBefore)
        return;
    const double total = ((kind.type.isEmpty() ? committed : done) - observer.last()) / 1e6;
    kind.stored.ms.push_back(total);
    kind.beyond.ms.push_back(total - captureQuietMs);
    kind.guiCpu.ms.push_back(history.longestGuiStep.totalCpuNs / 1e6);
    kind.guiWall.ms.push_back(history.longestGuiStep.totalWallNs / 1e6);
}

// One round of CopyQ: the owner change to its tab file written.
void peerRound(Peer& peer, Kind& kind, const QString& file)
{
    spin(400);
    const qint64 ownerBefore = peer.observer->last();
    const qint64 savedBefore = peer.saves->last();
    if (!xclipSet(file, kind.type, peer.env))
        return;
    // CopyQ reads a 4K image for tens of seconds under load.
    QElapsedTimer wait;
    wait.start();
    while (peer.saves->last() == savedBefore && wait.elapsed() < 120000)
        spin(1);
    const qint64 owner = peer.observer->last();
    const qint64 saved = peer.saves->last();
    if (saved == savedBefore || owner == ownerBefore)
        return;
    kind.peer.ms.push_back((saved - owner) / 1e6);
}

// One round of the bare reader on the same content, with the history's
// recording off so that nothing else asks the owner meanwhile.
void floorRound(ClipboardHistory& history, BareReader& bare, const OwnerObserver& observer,
                Kind& kind, const QString& file)
{
    spin(400);
    history.settings.enabled = false;
    bare.drain();
    const qint64 seenBefore = observer.last();
    if (xclipSet(file, kind.type)) {
        const qint64 got = bare.readOnNextChange(
            kind.type.isEmpty() ? "UTF8_STRING" : kind.type.toLatin1(), 20000);
        if (got > 0 && observer.last() != seenBefore)
            kind.floor.ms.push_back((got - observer.last()) / 1e6);
    }
    spin(50);
    history.settings.enabled = true;
}

void row(const QString& figure, double brimlet, double other, const char* target, bool met)
{
    std::printf("row\t%s\t%.1f\t%.1f\t%.2f\t%s\t%s\n", qPrintable(figure), brimlet, other,
                other > 0 ? brimlet / other : 0.0, target, met ? "yes" : "no");
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    testsupport::useHomeFolders(home.path());
    QApplication app(argc, argv);
    runAtStartup = true;
    if (QStandardPaths::findExecutable("xclip").isEmpty()) {
        std::printf("xclip is needed\n");
        return 1;
    }
    std::printf("load average at the start: %s\n", loadAverage().constData());
    QTemporaryDir work;
    std::vector<Figures> figures;
    const QImage image = sampleImage();
    std::vector<Kind> kinds{
        {QStringLiteral("1 KB text"),
         QString(),
         [](int i) { return QByteArray::number(i) + QByteArray(1024, 'k'); },
         20,
         {},
         {},
         {},
         {},
         {},
         {}},
        {QStringLiteral("1 MB text"),
         QString(),
         [](int i) { return QByteArray::number(i) + QByteArray(1024 * 1024, 'm'); },
         10,
         {},
         {},
         {},
         {},
         {},
         {}},
        {QStringLiteral("4K image (PNG)"),
         QStringLiteral("image/png"),
         [&image](int i) {
             // A corner of its own colour: another thumbnail, a new record.
             QImage copy = image;
             QPainter(&copy).fillRect(0, 0, 800, 800, QColor::fromHsv(i * 60 % 360, 200, 200));
             QByteArray png;
             QBuffer buffer(&png);
             buffer.open(QIODevice::WriteOnly);
             copy.save(&buffer, "png");
             return png;
         },
         5,
         {},
         {},
         {},
         {},
         {},
         {}},
    };
    Peer peer;
    const bool withPeer = peer.start();
    if (!withPeer)
        std::printf("%-58s %s\n", "copyq (peer)", "not installed or not started: not measured");
    {
        ClipboardSettings settings;
        settings.types = defaultClipTypes();
        settings.maxCount = 4999;
        settings.maxDataSize = 99;
        ClipboardHistory history(work.filePath("bench.bdb1"), settings);
        history.open();
        history.watchClipboard();
        if (!history.readsOffThread()) {
            std::printf("no clipboard reader: run under X\n");
            return 1;
        }
        const OwnerObserver observer;
        BareReader bare;
        for (Kind& kind : kinds) {
            kind.stored.name = kind.name + QStringLiteral(": owner change -> committed");
            kind.beyond.name = kind.name + QStringLiteral(": beyond the 180 ms quiet time");
            kind.guiCpu.name = kind.name + QStringLiteral(": GUI thread per capture (CPU)");
            kind.guiWall.name = kind.name + QStringLiteral(": GUI thread per capture (clock)");
            kind.peer.name = kind.name + QStringLiteral(": CopyQ, owner change -> saved");
            kind.floor.name = kind.name + QStringLiteral(": bare xcb read (floor, no quiet time)");
            // Brimlet and CopyQ in turn, on the same content.
            for (int i = 0; i < kind.rounds; ++i) {
                const QString file = work.filePath(QStringLiteral("content"));
                QFile f(file);
                f.open(QIODevice::WriteOnly);
                f.write(kind.content(i));
                f.close();
                brimletRound(history, observer, kind, file);
                if (withPeer)
                    peerRound(peer, kind, file);
                floorRound(history, bare, observer, kind, file);
            }
            figures.push_back(kind.stored);
            figures.push_back(kind.beyond);
            figures.push_back(kind.guiCpu);
            figures.push_back(kind.guiWall);
            if (withPeer)
                figures.push_back(kind.peer);
            figures.push_back(kind.floor);
        }
    }

    // The history window over 4,999 rows.
    const QString big = work.filePath("big.bdb1");
    {
        ClipboardStorage storage(big);
        storage.syncSchema();
        for (int i = 0; i < 4999; ++i) {
            ClipData r;
            r.text = "record " + QByteArray::number(i) + ' ' + QByteArray(200, 'x');
            r.hash = ClipData::hashBytes(r.text);
            r.createT = r.updateT = 1000000 + i;
            storage.insertRow(r);
        }
    }
    Figures load{QStringLiteral("load 4,999 rows into the window"), {}};
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        Clipboard window(big);
        load.ms.push_back(t.nsecsElapsed() / 1e6);
        if (window.history->items.size() != 4999)
            std::printf("loaded %d rows\n", int(window.history->items.size()));
    }
    figures.push_back(load);

    std::printf("%-58s %9s %9s %9s %5s\n", "ms", "min", "median", "max", "runs");
    for (const Figures& f : figures)
        print(f);

    const Kind& small = kinds.at(0);
    const double beyond = medianOf(small.beyond.ms);
    row(QStringLiteral("clipboard 1 KB text: owner change to committed row, beyond the 180 ms "
                       "quiet time (ms, median)"),
        beyond, 20, "<= 20 ms", beyond >= 0 && beyond <= 20);
    for (const Kind* kind : {&kinds.at(1), &kinds.at(2)}) {
        const double mine = medianOf(kind->stored.ms);
        const double theirs = medianOf(kind->peer.ms);
        row(QStringLiteral("clipboard %1: owner change to committed row (ms, median)")
                .arg(kind->name),
            mine, theirs, "<= 0.2x CopyQ", mine >= 0 && theirs > 0 && mine <= 0.2 * theirs);
    }
    std::vector<double> gui;
    for (const Kind& kind : kinds)
        gui.insert(gui.end(), kind.guiCpu.ms.begin(), kind.guiCpu.ms.end());
    const double guiMedian = medianOf(gui);
    row(QStringLiteral("clipboard: GUI-thread time per capture (ms CPU, median)"), guiMedian, 2,
        "<= 2 ms", guiMedian >= 0 && guiMedian <= 2);
    std::printf("load average at the end: %s\n", loadAverage().constData());
    return 0;
}
