// The clipboard history under an X server (run it under xvfb-run): the time
// from the owner change the X server reports (XFixes selection notify, seen
// by an observer of its own) to the record committed to the table, for 1 KB
// of text, 1 MB of text and a 4K image (to its full PNG stored); the GUI
// thread's time per capture (every step of it summed, thread CPU and clock);
// and the load of 4,999 stored rows into the history window. Prints
// min / median / max in ms.
//
// Targets: set -> committed beyond the 180 ms quiet time <= 20 ms for 1 KB;
// GUI-thread time per capture <= 2 ms; the load <= 100 ms.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" build/bench/bench_clipboard

#include "core/data/globals.h"
#include "platform/clipboardreader.h"
#include "support/homefolders.h"
#include "tools/clipboard/clipboardhistory.h"
#include "tools/clipboard/clipboardwindow.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
        std::printf("%-52s %10s\n", qPrintable(f.name), "n/a");
        return;
    }
    std::sort(v.begin(), v.end());
    std::printf("%-52s %9.2f %9.2f %9.2f %5zu\n", qPrintable(f.name), v.front(), v[v.size() / 2],
                v.back(), v.size());
}

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Notes when the X server reports a new owner of CLIPBOARD, on a connection
// and thread of its own: the clock of the figures starts there.
class OwnerObserver
{
public:
    OwnerObserver()
    {
        m_c = xcb_connect(nullptr, nullptr);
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
                        m_last = steadyNs();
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

// Starts xclip as the owner of the clipboard with `file`'s bytes, without
// holding up the event loop; it stays behind.
bool xclipSet(const QString& file, const QString& type)
{
    QStringList args{"-selection", "clipboard", "-i", file};
    if (!type.isEmpty())
        args << "-t" << type;
    return QProcess::startDetached("xclip", args);
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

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

// One content set by xclip `rounds` times (told apart by a counter), captured
// the way the window captures: the owner change, the quiet time, the read.
void measureCapture(ClipboardHistory& history, const OwnerObserver& observer, const QString& name,
                    const QString& type, const std::function<QByteArray(int)>& content, int rounds,
                    std::vector<Figures>& out, const QString& dir)
{
    Figures stored{name + QStringLiteral(": owner change -> committed"), {}};
    Figures beyond{name + QStringLiteral(": beyond the 180 ms quiet time"), {}};
    Figures guiCpu{name + QStringLiteral(": GUI thread per capture (CPU)"), {}};
    Figures guiWall{name + QStringLiteral(": GUI thread per capture (clock)"), {}};
    for (int i = 0; i < rounds; ++i) {
        const QString file = dir + QStringLiteral("/content");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(content(i));
        f.close();
        // Past the 360 ms guard of the last capture.
        spin(400);
        history.longestGuiStep = {};
        const int before = history.items.size();
        qint64 committed = 0;
        const auto connection = QObject::connect(&history, &ClipboardHistory::itemsChanged, [&] {
            if (!committed && history.items.size() > before)
                committed = steadyNs();
        });
        const qint64 seenBefore = observer.last();
        if (!xclipSet(file, type)) {
            std::printf("xclip failed\n");
            return;
        }
        QElapsedTimer wait;
        wait.start();
        while (
            (!committed || history.runningEncodings() > 0 || history.items.at(0)->imagePending) &&
            wait.elapsed() < 20000)
            spin(1);
        QObject::disconnect(connection);
        const qint64 done = steadyNs();
        if (!committed || observer.last() == seenBefore)
            continue;
        const double total = ((type.isEmpty() ? committed : done) - observer.last()) / 1e6;
        stored.ms.push_back(total);
        beyond.ms.push_back(total - captureQuietMs);
        guiCpu.ms.push_back(history.longestGuiStep.totalCpuNs / 1e6);
        guiWall.ms.push_back(history.longestGuiStep.totalWallNs / 1e6);
    }
    out.push_back(stored);
    out.push_back(beyond);
    out.push_back(guiCpu);
    out.push_back(guiWall);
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
    QTemporaryDir work;
    std::vector<Figures> figures;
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
        measureCapture(
            history, observer, QStringLiteral("1 KB text"), QString(),
            [](int i) { return QByteArray::number(i) + QByteArray(1024, 'k'); }, 20, figures,
            work.path());
        measureCapture(
            history, observer, QStringLiteral("1 MB text"), QString(),
            [](int i) { return QByteArray::number(i) + QByteArray(1024 * 1024, 'm'); }, 10, figures,
            work.path());
        const QImage image = sampleImage();
        measureCapture(
            history, observer, QStringLiteral("4K image (PNG)"), QStringLiteral("image/png"),
            [&image](int i) {
                // A corner of its own colour: another thumbnail, a new record.
                QImage copy = image;
                QPainter(&copy).fillRect(0, 0, 800, 800, QColor::fromHsv(i * 60, 200, 200));
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                copy.save(&buffer, "png");
                return png;
            },
            5, figures, work.path());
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

    std::printf("%-52s %9s %9s %9s %5s\n", "ms", "min", "median", "max", "runs");
    for (const Figures& f : figures)
        print(f);
    if (QStandardPaths::findExecutable("copyq").isEmpty())
        std::printf("%-52s %s\n", "copyq (peer)", "not installed: not measured");
    return 0;
}
