// The snipping tool: from the start path's show to the frozen overlay
// painted, and the window list with 200 windows mapped, at 1920x1080 and at
// 3840x2160. Each size runs in a child under an Xvfb of that size (on a
// display number the server picks itself). flameshot's overlay, when it is
// installed, is timed beside it in the same child: from `flameshot gui` to its
// full-screen window mapped, with its daemon already running, which counts
// less than its paint and so favours the peer.
#include "benchstats.h"
#include "core/data/globals.h"
#include "ownxserver.h"
#include "tools/snip/snippingtool.h"
#include "tools/snip/windowdetection.h"
#include "widget/containers/basewidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int runs = 15;

// Counts the overlay's paints, so a show is timed until the frozen desktop
// is on screen.
class PaintCounter final : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, e);
    }
};

// 200 mapped windows of another client.
class ManyWindows
{
public:
    explicit ManyWindows(int count)
    {
        m_connection = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        for (int i = 0; i < count; ++i) {
            const xcb_window_t id = xcb_generate_id(m_connection);
            const quint32 values[] = {screen->white_pixel, 1};
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, id, screen->root,
                              qint16((i * 37) % 1500), qint16((i * 23) % 900), 300, 200, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
            xcb_map_window(m_connection, id);
        }
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~ManyWindows() { xcb_disconnect(m_connection); }

private:
    xcb_connection_t* m_connection = nullptr;
};

double peerOverlay(const QString& peer);

int measure(int argc, char* argv[])
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    trackPressedButtons(&app);

    std::vector<double> shown;
    {
        SnippingTool tool;
        PaintCounter counter;
        tool.overlay->installEventFilter(&counter);
        for (int i = 0; i < runs + 1; ++i) {
            counter.paints = 0;
            QElapsedTimer timer;
            timer.start();
            tool.show();
            while (counter.paints == 0 && timer.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (i > 0) // the first show also builds the native window
                shown.push_back(double(timer.nsecsElapsed()) / 1e6);
            tool.hide();
            QCoreApplication::processEvents();
        }
    }

    std::vector<double> listed;
    int found = 0;
    {
        ManyWindows windows(200);
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            found = listWindowsWithin().size();
            listed.push_back(double(timer.nsecsElapsed()) / 1e6);
            QCoreApplication::processEvents(); // the finished worker goes
        }
    }
    const QString peer = QStandardPaths::findExecutable(QStringLiteral("flameshot"));
    const double peerShown = peer.isEmpty() ? -1 : peerOverlay(peer);
    QTextStream(stdout) << QStringLiteral("RESULT %1 %2 %3 %4\n")
                               .arg(median(shown), 0, 'f', 1)
                               .arg(median(listed), 0, 'f', 2)
                               .arg(found)
                               .arg(peerShown, 0, 'f', 1);
    return 0;
}

// Waits for a MapNotify of a window covering the whole screen; its id, or 0.
xcb_window_t waitFullScreenMap(xcb_connection_t* c, const xcb_screen_t* screen, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            QThread::usleep(200);
            continue;
        }
        xcb_window_t mapped = 0;
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
            mapped = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
        std::free(event);
        if (!mapped)
            continue;
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, mapped), nullptr);
        const bool full =
            g && g->width >= screen->width_in_pixels && g->height >= screen->height_in_pixels;
        std::free(g);
        if (full)
            return mapped;
    }
    return 0;
}

// The peer's overlay: from `flameshot gui` to its full-screen window mapped,
// median in ms; -1 when it never showed.
double peerOverlay(const QString& peer)
{
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.start(peer, QStringList());
    if (!daemon.waitForStarted(10000))
        return -1;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    std::vector<double> shown;
    for (int i = 0; i < runs + 1; ++i) {
        QProcess gui;
        QElapsedTimer timer;
        timer.start();
        gui.start(peer, {QStringLiteral("gui")});
        // The first run also waits for the daemon to be up.
        const xcb_window_t window = waitFullScreenMap(c, screen, i == 0 ? 30000 : 10000);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!window)
            break;
        if (i > 0)
            shown.push_back(ms);
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("key"), QStringLiteral("Escape")});
        gui.waitForFinished(10000);
        QThread::msleep(300); // the overlay goes before the next start
        while (xcb_generic_event_t* event = xcb_poll_for_event(c))
            std::free(event);
    }
    xcb_disconnect(c);
    daemon.kill();
    daemon.waitForFinished(10000);
    return shown.size() == size_t(runs) ? median(shown) : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--measure") == 0)
        return measure(argc, argv);

    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    // flameshot's daemon answers on the session bus: the child gets one.
    const QString bus = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    QTextStream out(stdout);
    out << "snipping tool, medians of " << runs << " runs\n\n";
    out << "| screen | overlay shown (ms) | window list, 200 windows (ms) | windows listed | "
           "flameshot gui mapped (ms) |\n";
    out << "|---|---|---|---|---|\n";
    QStringList rows;
    for (const char* size : {"1920x1080", "3840x2160"}) {
        const OwnXServer server{QString::fromLatin1(size)};
        QStringList fields;
        if (!server.display().isEmpty()) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
            child.setProcessEnvironment(env);
            if (bus.isEmpty())
                child.start(self, {QStringLiteral("--measure")});
            else
                child.start(bus, {QStringLiteral("--"), self, QStringLiteral("--measure")});
            child.waitForFinished(600000);
            const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput())
                                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString& line : lines) {
                if (line.startsWith(QLatin1String("RESULT ")))
                    fields = line.mid(7).split(QLatin1Char(' '));
            }
        }
        if (fields.size() < 4)
            fields = QStringList{QStringLiteral("failed"), QStringLiteral("failed"),
                                 QStringLiteral("-"), QStringLiteral("-1")};
        const double peerMs = fields.at(3).toDouble();
        const QString peerText = peerMs < 0 ? QStringLiteral("-") : fields.at(3);
        out << "| " << size << " | " << fields.at(0) << " | " << fields.at(1) << " | "
            << fields.at(2) << " | " << peerText << " |\n";
        const double ours = fields.at(0).toDouble();
        if (peerMs > 0)
            rows << QStringLiteral("row\tsnipping overlay shown, %1 (ms, median)\t%2\t%3\t%4"
                                   "\t< flameshot gui\t%5")
                        .arg(QLatin1String(size), fields.at(0), fields.at(3))
                        .arg(ours / peerMs, 0, 'f', 2)
                        .arg(ours < peerMs ? QStringLiteral("yes") : QStringLiteral("no"));
        else
            rows << QStringLiteral("row\tsnipping overlay shown, %1 (ms, median)\t%2\t-\t-"
                                   "\t< flameshot gui\t-")
                        .arg(QLatin1String(size), fields.at(0));
    }
    out << "\n";
    for (const QString& row : rows)
        out << row << "\n";
    return 0;
}
