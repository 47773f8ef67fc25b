#include "core/data/windowhelpers.h"
#include "search/run/searchengine.h"
#include "search/window/quicksearchwindow.h"
#include "support/testenvironment.h"
#include "widget/inputs/baselineinput.h"
#include "widget/text/baselabel.h"

#include <QtTest>

#include <memory>

#include <X11/Xlib.h>

namespace {

// A connection of the test's own, as a window manager has one.
class Server final
{
public:
    Server() : m_display(XOpenDisplay(nullptr)) {}
    ~Server()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool isOpen() const { return m_display; }

    // Where the server has the window's client area, and its height.
    QRect geometry(const QWidget& window)
    {
        const auto id = Window(window.winId());
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, id, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_display, id, &attributes);
        return QRect(x, y, attributes.width, attributes.height);
    }

    // Tells the window that it is at `at`, as a window manager that moved
    // it does: a configure event sent by a client is taken at its word. A
    // manager whose new frame still sat at 0,0 when the window asked leaves
    // Qt with the same belief.
    void reportPosition(const QWidget& window, const QPoint& at)
    {
        XEvent event{};
        event.xconfigure.type = ConfigureNotify;
        event.xconfigure.event = Window(window.winId());
        event.xconfigure.window = Window(window.winId());
        event.xconfigure.x = at.x();
        event.xconfigure.y = at.y();
        event.xconfigure.width = window.width();
        event.xconfigure.height = window.height();
        XSendEvent(m_display, Window(window.winId()), False, StructureNotifyMask, &event);
        XSync(m_display, False);
    }

private:
    Display* m_display;
};

// The window over no scope at all: a query finds nothing, so the window is
// only its top bar, shorter than with the favourites' row.
std::unique_ptr<QuickSearchWindow> emptyWindow()
{
    auto window = std::make_unique<QuickSearchWindow>();
    FileIndex& index = window->engine().index();
    index.quickLaunchFolders = [] { return QStringList(); };
    index.programEntries = [] { return QStringList(); };
    for (const ScopePtr& scope : index.scopes())
        index.removeScope(scope->path);
    return window;
}

bool searched(QuickSearchWindow& window, const QString& text)
{
    window.queryLine->setText(text);
    return QTest::qWaitFor([&window] { return window.countLabel->text() == QLatin1String("0"); },
                           10000);
}

} // namespace

// Where the quick search shows, under a real X server (no window manager:
// the server does what the window asks, and the test plays the manager).
class TestQuickSearchPlace final : public QObject
{
    Q_OBJECT

private slots:
    // Told that it is at the corner while the server has it elsewhere, the
    // window stays where it is when its height changes: while shown (a
    // query), and with its hide (the query emptied). Each resize sends a
    // position along, which must be the server's, not the report's.
    void wrongReportMovesNothing_data()
    {
        QTest::addColumn<bool>("hideAfter");
        QTest::newRow("resized while shown") << false;
        QTest::newRow("resized by its hide, then shown again") << true;
    }
    void wrongReportMovesNothing()
    {
        QFETCH(bool, hideAfter);
        Server server;
        QVERIFY(server.isOpen());
        std::unique_ptr<QuickSearchWindow> window = emptyWindow();
        const QPoint place(300, 200);
        window->move(place);
        showWindow(window.get(), true, true);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_COMPARE_WITH_TIMEOUT(server.geometry(*window).topLeft(), place, 10000);
        const int favoritesHeight = window->height();
        if (hideAfter)
            QVERIFY(searched(*window, QStringLiteral("zzqx")));

        server.reportPosition(*window, QPoint(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry().topLeft(), QPoint(0, 0), 10000);
        QCOMPARE(server.geometry(*window).topLeft(), place);

        if (hideAfter) {
            window->hide();
            showWindow(window.get(), true, true);
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        } else {
            QVERIFY(searched(*window, QStringLiteral("zzqx")));
        }
        // The resize reached the server; then where it left the window.
        const int height = window->height();
        QVERIFY(hideAfter ? height == favoritesHeight : height != favoritesHeight);
        QTRY_COMPARE_WITH_TIMEOUT(server.geometry(*window).height(), height, 10000);
        QCOMPARE(server.geometry(*window).topLeft(), place);
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry().topLeft(), place, 10000);
    }
};

BRIMLET_TEST_MAIN(TestQuickSearchPlace)
#include "tst_quicksearchplace.moc"
