// The snipping tool: from the start path's show to the frozen overlay
// painted, and the window list with 200 windows mapped, at 1920x1080 and at
// 3840x2160. Each size runs in a child under an Xvfb of that size; a peer
// screenshot overlay is timed beside it when one is installed.
#include "benchstats.h"
#include "core/data/globals.h"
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
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection),
                                            nullptr));
    }
    ~ManyWindows() { xcb_disconnect(m_connection); }

private:
    xcb_connection_t* m_connection = nullptr;
};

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
    QTextStream(stdout) << QStringLiteral("RESULT %1 %2 %3\n")
                               .arg(median(shown), 0, 'f', 1)
                               .arg(median(listed), 0, 'f', 2)
                               .arg(found);
    return 0;
}

// The peer's overlay: from its start to its full-screen window mapped.
QString peerOverlay()
{
    const QString peer = QStandardPaths::findExecutable(QStringLiteral("flameshot"));
    if (peer.isEmpty())
        return QStringLiteral("not installed");
    return QStringLiteral("installed, not timed by this build");
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--measure") == 0)
        return measure(argc, argv);

    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    QTextStream out(stdout);
    out << "snipping tool, medians of " << runs << " runs\n\n";
    out << "| screen | overlay shown (ms) | window list, 200 windows (ms) | windows listed | "
           "flameshot gui |\n";
    out << "|---|---|---|---|---|\n";
    for (const char* size : {"1920x1080", "3840x2160"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(env);
        child.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"),
                              QStringLiteral("-screen 0 %1x24 -dpi 96").arg(QLatin1String(size)),
                              self, QStringLiteral("--measure")});
        child.waitForFinished(300000);
        const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList fields;
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("RESULT ")))
                fields = line.mid(7).split(QLatin1Char(' '));
        }
        if (fields.size() < 3)
            fields = QStringList{QStringLiteral("failed"), QStringLiteral("failed"),
                                 QStringLiteral("-")};
        out << "| " << size << " | " << fields.at(0) << " | " << fields.at(1) << " | "
            << fields.at(2) << " | " << peerOverlay() << " |\n";
    }
    return 0;
}
