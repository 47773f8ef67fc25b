#include "platform/activation.h"
#include "platform/qhotkey.h"
#include "support/recordingactivation.h"
#include "support/windowmanager.h"
#include "support/xkeys.h"

#include <QSignalSpy>
#include <QWidget>
#include <QX11Info>
#include <QtTest>

// Xlib's macros after Qt's headers.
#include "support/rootwatcher.h"

#include <X11/Xatom.h>

using testsupport::RecordingActivation;
using testsupport::RootWatcher;

namespace {

// The _NET_ACTIVE_WINDOW requests for `window`, as (source, timestamp).
QVector<QPair<long, quint32>> activeRequests(RootWatcher& watcher, WId window)
{
    QVector<QPair<long, quint32>> requests;
    for (const XClientMessageEvent& message : watcher.messages("_NET_ACTIVE_WINDOW")) {
        if (WId(message.window) == window)
            requests << qMakePair(message.data.l[0], quint32(message.data.l[1]));
    }
    return requests;
}

// Whether the window manager manages `window` (_NET_CLIENT_LIST names it):
// openbox names a new window there once it chose whether to focus it.
bool managed(WId window)
{
    Display* display = QX11Info::display();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_CLIENT_LIST", False), 0, 4096, False,
                           XA_WINDOW, &type, &format, &count, &remaining, &data) == Success &&
        data && format == 32) {
        const auto* windows = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            found = windows[i] == window;
    }
    if (data)
        XFree(data);
    return found;
}

// The window with the X input focus, as the server has it now.
WId inputFocus()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(QX11Info::display(), &focus, &revert);
    return WId(focus);
}

// Plays the window manager's part in maps: holds each new window's map
// until told, honours moves and sizes, and notes which windows got the
// input focus.
class MapHolder final
{
public:
    MapHolder() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        // Refused while another window manager runs.
        static bool refused;
        refused = false;
        const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
            refused = true;
            return 0;
        });
        XSelectInput(m_display, DefaultRootWindow(m_display),
                     SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(m_display, False);
        XSetErrorHandler(previous);
        if (refused) {
            XCloseDisplay(m_display);
            m_display = nullptr;
        }
    }
    ~MapHolder()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    MapHolder(const MapHolder&) = delete;
    MapHolder& operator=(const MapHolder&) = delete;

    bool isOpen() const { return m_display; }

    void watchFocus(WId window)
    {
        XSelectInput(m_display, Window(window), FocusChangeMask);
        XSync(m_display, False);
    }

    bool waitForMapRequest(WId window)
    {
        return QTest::qWaitFor([&] {
            read();
            return m_requested.contains(window);
        });
    }

    void map(WId window)
    {
        XMapWindow(m_display, Window(window));
        XSync(m_display, False);
    }

    bool wasFocused(WId window)
    {
        read();
        return m_focused.contains(window);
    }

private:
    void read()
    {
        XSync(m_display, False);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == MapRequest) {
                m_requested << WId(event.xmaprequest.window);
            } else if (event.type == ConfigureRequest) {
                const XConfigureRequestEvent& request = event.xconfigurerequest;
                XWindowChanges changes = {};
                changes.x = request.x;
                changes.y = request.y;
                changes.width = request.width;
                changes.height = request.height;
                changes.border_width = request.border_width;
                changes.sibling = request.above;
                changes.stack_mode = request.detail;
                XConfigureWindow(m_display, request.window, unsigned(request.value_mask), &changes);
            } else if (event.type == FocusIn) {
                m_focused << WId(event.xfocus.window);
            }
        }
    }

    Display* m_display;
    QVector<WId> m_requested;
    QVector<WId> m_focused;
};

} // namespace

class TestActivation final : public QObject
{
    Q_OBJECT

private slots:
    void requestCarriesTheTimestamp()
    {
        QWidget window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        RootWatcher watcher;
        QVERIFY(watcher.isOpen());

        // The X server refuses a focus change dated in its future: a real time.
        const quint32 timestamp = quint32(QX11Info::getTimestamp());
        platform::activate(&window, timestamp);
        QTRY_VERIFY_WITH_TIMEOUT(!activeRequests(watcher, window.winId()).isEmpty(), 3000);
        const auto request = activeRequests(watcher, window.winId()).constFirst();
        QCOMPARE(request.first, 1L); // asked by an application
        QCOMPARE(request.second, timestamp);
        // No window manager under Xvfb: the window still gets the keyboard.
        QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), 3000);
        // The request's time is now the program's latest user time.
        QCOMPARE(platform::userEventTime(), timestamp);
    }

    void hotkeyPressIsTheUserTime()
    {
        QWidget window;
        window.resize(200, 100);
        QHotkey hotkey;
        QVERIFY(hotkey.setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F7")), true));
        quint32 timeAtPress = 0;
        const quint32 before = platform::userEventTime();
        connect(&hotkey, &QHotkey::activated, this, [&] {
            // As the tool start path does: show, then activate as of the press.
            timeAtPress = platform::userEventTime();
            window.show();
            platform::activate(&window, timeAtPress);
        });
        RootWatcher watcher;
        testsupport::pressKeys({QStringLiteral("ctrl+shift+F7")});
        QTRY_VERIFY_WITH_TIMEOUT(timeAtPress != 0, 5000);
        QVERIFY(qint32(timeAtPress - before) > 0); // the key's time, later than before
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), 3000);
    }

    // Under a window manager: a window shown without activation leaves the
    // keyboard where it is, and its next show takes it as any window's does.
    void withoutActivationForThatShowOnly()
    {
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        QWidget user;
        user.setWindowTitle(QStringLiteral("the user's"));
        user.resize(200, 100);
        user.show();
        QTRY_VERIFY_WITH_TIMEOUT(user.isActiveWindow() && inputFocus() == user.winId(), 10000);

        QWidget started;
        started.setWindowTitle(QStringLiteral("shown by the program"));
        started.resize(200, 100);
        started.move(300, 300);
        platform::showWithoutActivation(&started);
        QTRY_VERIFY_WITH_TIMEOUT(managed(started.winId()), 10000);
        QCOMPARE(inputFocus(), user.winId());
        QVERIFY(started.isVisible());
        QVERIFY(!started.testAttribute(Qt::WA_ShowWithoutActivating));

        started.hide();
        QTRY_VERIFY_WITH_TIMEOUT(!managed(started.winId()), 10000);
        started.show();
        QTRY_VERIFY_WITH_TIMEOUT(started.isActiveWindow() && inputFocus() == started.winId(),
                                 10000);
    }

    // Two windows asked for in a row before either is mapped, as two
    // hotkeys at once do, and mapped in that order: the later one keeps the
    // keyboard. The earlier one taken active at its map would take it back,
    // and a window that loses the keyboard to its program's other window
    // hides as if the user had left it.
    void laterWindowKeepsTheKeyboard()
    {
        MapHolder wm;
        QVERIFY2(wm.isOpen(), "another window manager runs");
        QWidget first;
        first.resize(200, 100);
        QWidget second;
        second.resize(200, 100);
        second.move(300, 300);
        wm.watchFocus(first.winId());
        wm.watchFocus(second.winId());

        const quint32 timestamp = quint32(QX11Info::getTimestamp());
        first.show();
        platform::activate(&first, timestamp);
        second.show();
        platform::activate(&second, timestamp);
        QVERIFY(wm.waitForMapRequest(first.winId()));
        QVERIFY(wm.waitForMapRequest(second.winId()));
        wm.map(first.winId());
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        wm.map(second.winId());
        QTRY_VERIFY_WITH_TIMEOUT(second.isActiveWindow() && inputFocus() == second.winId(), 10000);
        XSync(QX11Info::display(), False);
        QVERIFY2(!wm.wasFocused(first.winId()), "the first window took the keyboard at its map");
        QCOMPARE(inputFocus(), second.winId());
    }

    void standInRecordsInsteadOfAsking()
    {
        QWidget window;
        RecordingActivation recorder;
        platform::activate(&window, 77);
        QCOMPARE(recorder.calls.size(), 1);
        QCOMPARE(recorder.calls.at(0).first, &window);
        QCOMPARE(recorder.calls.at(0).second, 77u);
    }
};

QObject* createActivationTest()
{
    return new TestActivation;
}

#include "tst_activation.moc"
