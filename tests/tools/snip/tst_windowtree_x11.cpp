#include "platform/windowtree.h"
#include "support/owntime.h"
#include "support/testenvironment.h"
#include "tools/snip/windowdetection.h"

#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Windows of another client, made with a connection of the test's own.
class XWindows
{
public:
    XWindows()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~XWindows() { xcb_disconnect(m_connection); }

    xcb_window_t make(const QRect& r, xcb_window_t parent = 0)
    {
        const xcb_window_t id = xcb_generate_id(m_connection);
        const quint32 values[] = {m_screen->white_pixel, 1};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, id, parent ? parent : m_screen->root,
                          qint16(r.x()), qint16(r.y()), quint16(r.width()), quint16(r.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_connection, id);
        return id;
    }

    void destroy(xcb_window_t id) { xcb_destroy_window(m_connection, id); }

    // Everything asked so far has reached the server.
    void sync()
    {
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
};

// The times the calling thread stopped to wait, for a reply or anything
// else, as counted by the kernel.
// The requests this thread has written to the display: one write a round
// trip. Unlike its waits for a reply, which grow when the X server gets less
// of the CPU than the test, this does not depend on the machine's load.
long writesToTheDisplay()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("syscw:"))
            return line.mid(6).trimmed().toLong();
    }
    return -1;
}

bool listed(const QList<WindowRect>& list, int depth, const QRect& rect)
{
    for (const WindowRect& w : list) {
        if (w.depth == depth && w.rect == rect)
            return true;
    }
    return false;
}

} // namespace

class WindowTreeX11Test : public QObject
{
    Q_OBJECT

private slots:
    void mappedWindowsAreListedWithTheirChildren()
    {
        XWindows x;
        const xcb_window_t first = x.make({40, 50, 300, 200});
        x.make({20, 30, 120, 80}, first);
        x.make({400, 60, 250, 150});
        const xcb_window_t hidden = x.make({700, 500, 200, 100});
        const xcb_window_t last = x.make({500, 400, 320, 240});
        x.sync();
        std::unique_ptr<platform::WindowTree> tree = platform::openWindowTree();
        QVERIFY(tree);
        Q_UNUSED(hidden)

        const QList<WindowRect> list = enumerateWindows(*tree, [] { return qint64(0); });
        QVERIFY(listed(list, 0, {40, 50, 300, 200}));
        QVERIFY(listed(list, 1, {60, 80, 120, 80})); // root coordinates
        QVERIFY(listed(list, 0, {400, 60, 250, 150}));
        QVERIFY(listed(list, 0, {500, 400, 320, 240}));
        // Topmost first: the last one mapped comes before the first; the
        // child right before its window.
        int firstAt = -1, childAt = -1, lastAt = -1;
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).rect == QRect(40, 50, 300, 200))
                firstAt = i;
            if (list.at(i).rect == QRect(60, 80, 120, 80))
                childAt = i;
            if (list.at(i).rect == QRect(500, 400, 320, 240))
                lastAt = i;
        }
        QVERIFY(lastAt < firstAt);
        QCOMPARE(childAt, firstAt - 1);
        const std::optional<QRect> picked = pickWindow(list, {70, 90}, true);
        QCOMPARE(picked.value_or(QRect()), QRect(60, 80, 120, 80));
        x.destroy(last);
        x.sync();
    }

    void unmappedWindowsAreLeftOut()
    {
        XWindows x;
        const xcb_window_t window = x.make({30, 30, 222, 111});
        x.sync();
        std::unique_ptr<platform::WindowTree> tree = platform::openWindowTree();
        QVERIFY(listed(enumerateWindows(*tree, [] { return qint64(0); }), 0, {30, 30, 222, 111}));
        x.destroy(window);
        x.sync();
        QVERIFY(!listed(enumerateWindows(*tree, [] { return qint64(0); }), 0, {30, 30, 222, 111}));
    }

    // A window destroyed between the list and the questions about it: the
    // server's errors are answers, not the end of the program.
    void aWindowThatVanishesMeanwhile()
    {
        XWindows x;
        const xcb_window_t window = x.make({10, 10, 200, 200});
        const xcb_window_t child = x.make({5, 5, 50, 50}, window);
        x.sync();
        std::unique_ptr<platform::WindowTree> tree = platform::openWindowTree();
        const QVector<platform::WindowTree::Handle> top = tree->topLevelWindows();
        QVERIFY(top.contains(window));
        x.destroy(window);
        x.sync();
        const QVector<platform::WindowTree::State> states = tree->describe(top);
        QCOMPARE(states.size(), top.size());
        QVERIFY(!states.at(top.indexOf(window)).visible);
        QVERIFY(tree->children({window, child}).value(0).isEmpty());
        // The connection still answers.
        QVERIFY(!tree->topLevelWindows().contains(window));
    }

    // Two hundred windows cost a few round trips, not some per window: the
    // thread that reads them writes to the display a few times, as counted
    // by the kernel, however busy the machine. On a real display the
    // list comes back within the budget, its wait for a CPU left out.
    void twoHundredWindowsWithinTheBudget()
    {
        XWindows x;
        QVector<xcb_window_t> windows;
        for (int i = 0; i < 200; ++i)
            windows << x.make({(i * 7) % 1000, (i * 5) % 800, 100, 80});
        x.sync();
        {
            std::unique_ptr<platform::WindowTree> tree = platform::openWindowTree();
            QVERIFY(tree);
            const long writesBefore = writesToTheDisplay();
            QVERIFY(writesBefore >= 0);
            const QList<WindowRect> list = enumerateWindows(*tree, [] { return qint64(0); });
            const long writes = writesToTheDisplay() - writesBefore;
            QVERIFY(list.size() >= 200);
            QVERIFY2(writes < 20, qPrintable(QString::number(writes)));
        }
        const testsupport::OwnTime timer;
        listWindowsWithin(600);
        QVERIFY2(timer.elapsed() < 650, qPrintable(QStringLiteral("%1 ms, %2 ms by the clock")
                                                       .arg(timer.elapsed())
                                                       .arg(timer.wallElapsed())));
        for (const xcb_window_t window : windows)
            x.destroy(window);
        x.sync();
        QTest::qWait(20); // the finished worker deletes itself here
    }
};

BRIMLET_TEST_MAIN(WindowTreeX11Test)
#include "tst_windowtree_x11.moc"
