#include "platform/activation.h"
#include "platform/keyboardhold.h"
#include "platform/qhotkey.h"
#include "support/focusedclient.h"
#include "support/windowmanager.h"
#include "support/xkeymap.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QX11Info>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <signal.h>

#include <xcb/xcb.h>

namespace {

// The hold's clock; it moves only when a test moves it.
std::atomic<qint64> holdNow{1000000};

void useTestClock()
{
    platform::setKeyboardHoldClock([] { return holdNow.load(); });
}

// Moves the hold's clock by `ms` and waits until the hold has looked at it.
void moveTheClock(qint64 ms)
{
    holdNow += ms;
    useTestClock();
}

// One xdotool run: the hotkey and what follows it, as fast as xdotool types.
std::unique_ptr<QProcess> startXdotool(const QStringList& args)
{
    auto xdotool = std::make_unique<QProcess>();
    xdotool->start(QStringLiteral("xdotool"), args);
    return xdotool;
}

void runXdotool(const QStringList& args)
{
    const std::unique_ptr<QProcess> xdotool = startXdotool(args);
    QVERIFY(xdotool->waitForFinished(15000));
    QCOMPARE(xdotool->exitCode(), 0);
}

const QString hotkeyKeys = QStringLiteral("ctrl+alt+k");

// Rows for the two ends of a hold: the held window takes the focus, or the
// limit passes.
void addHowTheHoldEndsRows()
{
    QTest::addColumn<bool>("focused");
    QTest::newRow("the window took the focus") << true;
    QTest::newRow("the limit passed") << false;
}

using testsupport::FocusedClient;
using testsupport::keyboardIsFree;

// Counts the key presses a widget gets, with what they carried.
class KeyLog final : public QObject
{
public:
    QList<std::pair<int, Qt::KeyboardModifiers>> presses;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            presses << std::make_pair(key->key(), key->modifiers());
        }
        return QObject::eventFilter(watched, event);
    }
};

// Sees the FocusOut that a keyboard grab on the root window gives a window
// of this program, before the program's own filters, and starts `then`
// `ms` later.
class GrabFocusOutWatch final : public QAbstractNativeEventFilter
{
public:
    GrabFocusOutWatch(int ms, std::function<void()> then) : m_ms(ms), m_then(std::move(then))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~GrabFocusOutWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray&, void* message, long*) override
    {
        const auto* focus = static_cast<const xcb_focus_out_event_t*>(message);
        if ((focus->response_type & 0x7f) == XCB_FOCUS_OUT && focus->mode == XCB_NOTIFY_MODE_GRAB &&
            !m_seen) {
            m_seen = true;
            QTimer::singleShot(m_ms, Qt::PreciseTimer, m_then);
        }
        return false;
    }

    bool seen() const { return m_seen; }

private:
    int m_ms;
    std::function<void()> m_then;
    bool m_seen = false;
};

// Keeps from Qt the focus events of one kind (XCB_FOCUS_OUT: Qt goes on
// taking it for focused; XCB_FOCUS_IN: Qt never learns it has the focus)
// of `window`, whatever the X server says.
class FocusEventFilter final : public QAbstractNativeEventFilter
{
public:
    FocusEventFilter(xcb_window_t window, uint8_t type) : m_window(window), m_type(type)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FocusEventFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray&, void* message, long*) override
    {
        const auto* focus = static_cast<const xcb_focus_out_event_t*>(message);
        return (focus->response_type & 0x7f) == m_type && focus->event == m_window;
    }

private:
    xcb_window_t m_window;
    uint8_t m_type;
};

// The window that has the X input focus.
xcb_window_t inputFocus(xcb_connection_t* connection)
{
    auto* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_NONE);
    std::free(reply);
    return focus;
}

// Gives `window` the X input focus, as a window manager does, and waits
// until the server has done it; with `revertTo` where the focus goes when
// the window hides.
void focusWindow(xcb_connection_t* connection, xcb_window_t window,
                 uint8_t revertTo = XCB_INPUT_FOCUS_POINTER_ROOT)
{
    xcb_set_input_focus(connection, revertTo, window, XCB_CURRENT_TIME);
    QVERIFY(inputFocus(connection) == window);
}

// Whether the X server has any key down.
bool anyKeyDown(xcb_connection_t* connection)
{
    auto* keymap = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    const bool down = keymap && std::any_of(std::begin(keymap->keys), std::end(keymap->keys),
                                            [](uint8_t bits) { return bits != 0; });
    std::free(keymap);
    return down;
}

// Sees, before the program's own filters, the X server's copy of a
// _NET_ACTIVE_WINDOW request for `window` (sent to the root window, which
// Qt watches).
class ActivationRequestWatch final : public QAbstractNativeEventFilter
{
public:
    explicit ActivationRequestWatch(xcb_window_t window) : m_window(window)
    {
        xcb_connection_t* connection = QX11Info::connection();
        const char name[] = "_NET_ACTIVE_WINDOW";
        auto* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        m_atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ActivationRequestWatch() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray&, void* message, long*) override
    {
        const auto* event = static_cast<const xcb_client_message_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && event->type == m_atom &&
            event->window == m_window)
            m_seen = true;
        return false;
    }

    bool seen() const { return m_seen; }
    xcb_atom_t atom() const { return m_atom; }

private:
    xcb_window_t m_window;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    bool m_seen = false;
};

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Whether the window manager answered, within `ms`, a request for the frame
// extents of a window of a client of its own. It handles its events in
// turn: once it answers, it has handled all it got before and none of its
// requests is still on the way (one that reached the X server after a test's
// next request would come after it in the window manager's queue).
bool windowManagerCaughtUp(int ms)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto guard = qScopeGuard([connection] { xcb_disconnect(connection); });
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t extents = internAtom(connection, "_NET_FRAME_EXTENTS");
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    for (QElapsedTimer timer; !timer.isValid() || timer.elapsed() < ms;) {
        if (!timer.isValid())
            timer.start();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const bool answer =
                (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == extents;
            std::free(event);
            if (answer)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Whether the program read, within `ms`, a message sent to its `window`
// through the X server: events come in order, so it has read every event
// the X server sent it before.
bool programCaughtUp(xcb_window_t window, int ms)
{
    class MarkWatch final : public QAbstractNativeEventFilter
    {
    public:
        MarkWatch(xcb_window_t window, xcb_atom_t atom) : m_window(window), m_atom(atom)
        {
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
        ~MarkWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

        bool nativeEventFilter(const QByteArray&, void* message, long*) override
        {
            const auto* event = static_cast<const xcb_client_message_event_t*>(message);
            const bool mark = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                              event->type == m_atom && event->window == m_window;
            m_seen = m_seen || mark;
            return mark;
        }
        bool seen() const { return m_seen; }

    private:
        xcb_window_t m_window;
        xcb_atom_t m_atom;
        bool m_seen = false;
    };
    xcb_connection_t* connection = QX11Info::connection();
    const MarkWatch watch(window, internAtom(connection, "_BRIMLET_TEST_MARK"));
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = internAtom(connection, "_BRIMLET_TEST_MARK");
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return QTest::qWaitFor([&watch] { return watch.seen(); }, ms);
}

} // namespace

// Keys typed right after a hotkey, before the window it shows is active:
// with no window manager the test decides when the window gets the focus.
class TestKeyboardHold final : public QObject
{
    Q_OBJECT

    std::unique_ptr<QLineEdit> m_other; // the window that has the focus before the hotkey
    std::unique_ptr<QLineEdit> m_held;  // the window the hotkey shows
    std::unique_ptr<QHotkey> m_hotkey;

    // The hotkey shows the held window, which the test never activates,
    // and "ab" is typed right after it.
    // Each press of the hotkey shows the held window and holds the keyboard
    // for it; with `toggles`, a press while it is shown hides it instead.
    void holdOnHotkey(bool toggles = false)
    {
        connect(m_hotkey.get(), &QHotkey::activated, this, [this, toggles] {
            if (toggles && m_held->isVisible()) {
                m_held->hide();
                return;
            }
            m_held->show();
            platform::keyboardHold()->holdFor(m_held.get());
        });
    }

    void showHeldAndTypeAb()
    {
        QSignalSpy activated(m_hotkey.get(), &QHotkey::activated);
        connect(m_hotkey.get(), &QHotkey::activated, this, [this] {
            m_held->show();
            QVERIFY(platform::keyboardHold()->holdFor(m_held.get()));
        });
        runXdotool({QStringLiteral("key"), hotkeyKeys, QStringLiteral("type"),
                    QStringLiteral("--delay=0"), QStringLiteral("ab")});
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
    }

private slots:
    void initTestCase() { useTestClock(); }
    void cleanupTestCase() { platform::setKeyboardHoldClock(nullptr); }

    void init()
    {
        m_other = std::make_unique<QLineEdit>();
        m_other->setWindowTitle(QStringLiteral("other"));
        m_other->setGeometry(50, 50, 300, 40);
        m_other->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_other.get()));
        m_other->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(m_other->isActiveWindow(), 10000);
        m_held = std::make_unique<QLineEdit>();
        m_held->setWindowTitle(QStringLiteral("held"));
        m_held->setGeometry(50, 200, 300, 40);
        m_held->setAttribute(Qt::WA_ShowWithoutActivating);
        m_hotkey = std::make_unique<QHotkey>(QKeySequence(QStringLiteral("Ctrl+Alt+K")), true);
        m_hotkey->setKeepsTypedKeys(true);
        QVERIFY(m_hotkey->isRegistered());
    }

    void cleanup()
    {
        m_hotkey.reset();
        m_held.reset();
        m_other.reset();
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);
    }

    void keysReachTheWindowInOrder_data()
    {
        // xdotool's words after the hotkey: `type` takes the rest as text.
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("then"); // with "!" typed after it had the focus
        const QString type = QStringLiteral("type");
        const QString key = QStringLiteral("key");
        const QString noDelay = QStringLiteral("--delay=0");
        QTest::newRow("letters") << QStringList{type, noDelay, "abc"} << "abc"
                                 << "abc!";
        QTest::newRow("shifted and unshifted")
            << QStringList{type, noDelay, "A1b2*C(d)"} << "A1b2*C(d)"
            << "A1b2*C(d)!";
        QTest::newRow("editing keys")
            << QStringList{key, noDelay, "x", "y", "z", "BackSpace", "Left", "Left", "q"} << "qxy"
            << "q!xy";
        QTest::newRow("a held modifier")
            << QStringList{key, noDelay, "a", "b", "c", "ctrl+a", "z"} << "z"
            << "z!";
    }

    // The window shows at once and has the focus 300 ms later: what was
    // typed meanwhile reaches it in order, with its modifiers, and nothing
    // reaches the window that had the focus; later keys follow them.
    void keysReachTheWindowInOrder()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, text);
        QFETCH(QString, then);
        connect(m_hotkey.get(), &QHotkey::activated, this, [this] {
            m_held->show();
            QVERIFY(platform::keyboardHold()->holdFor(m_held.get()));
            QTimer::singleShot(300, m_held.get(), [this] {
                platform::activate(m_held.get(), platform::userEventTime());
            });
        });
        const std::unique_ptr<QProcess> xdotool =
            startXdotool(QStringList{QStringLiteral("key"), hotkeyKeys} + typed);
        QTRY_COMPARE_WITH_TIMEOUT(m_held->text(), text, 15000);
        QVERIFY(xdotool->state() == QProcess::NotRunning || xdotool->waitForFinished(15000));
        QVERIFY(m_held->isActiveWindow());
        runXdotool({QStringLiteral("type"), QStringLiteral("!")});
        QTRY_COMPARE_WITH_TIMEOUT(m_held->text(), then, 10000);
        QCOMPARE(m_other->text(), QString());
    }

    // The hotkey again while the keys are held toggles the window off: it
    // acts as the hotkey and is typed nowhere; the keys typed for the window
    // that closed before it had the focus go where the focus is, and the
    // keyboard is free again.
    void hotkeyDuringTheHoldActsAsTheHotkey()
    {
        QSignalSpy activated(m_hotkey.get(), &QHotkey::activated);
        connect(m_hotkey.get(), &QHotkey::activated, this, [this] {
            if (m_held->isVisible()) {
                m_held->hide();
                return;
            }
            m_held->show();
            QVERIFY(platform::keyboardHold()->holdFor(m_held.get()));
        });
        runXdotool({QStringLiteral("key"), QStringLiteral("--delay=0"), hotkeyKeys,
                    QStringLiteral("a"), QStringLiteral("b"), hotkeyKeys});
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 2, 10000);
        QVERIFY(!m_held->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(m_other->text(), QStringLiteral("ab"), 10000);
        runXdotool({QStringLiteral("type"), QStringLiteral("c")});
        QTRY_COMPARE_WITH_TIMEOUT(m_other->text(), QStringLiteral("abc"), 10000);
        QCOMPARE(m_held->text(), QString());
    }

    // Hidden before it had the focus: the keys kept for it go to the window
    // that has the focus as hide() returns, and the keyboard is free then,
    // so a key simulated next (a paste back) follows them.
    void hidingEndsTheHold()
    {
        showHeldAndTypeAb();
        QVERIFY(!keyboardIsFree());
        m_held->hide();
        QVERIFY(keyboardIsFree());
        runXdotool({QStringLiteral("type"), QStringLiteral("c")});
        QTRY_COMPARE_WITH_TIMEOUT(m_other->text(), QStringLiteral("abc"), 10000);
        QCOMPARE(m_held->text(), QString());
    }

    // A window that never gets the focus (a window manager that refuses
    // it): 1.5 s after the press the hold ends, and what was typed goes to
    // the window that has the focus, as later keys do.
    void theLimitEndsTheHold()
    {
        showHeldAndTypeAb();
        moveTheClock(1499);
        QVERIFY(!keyboardIsFree());
        QCOMPARE(m_other->text(), QString());
        moveTheClock(1);
        QVERIFY(keyboardIsFree());
        runXdotool({QStringLiteral("type"), QStringLiteral("c")});
        QTRY_COMPARE_WITH_TIMEOUT(m_other->text(), QStringLiteral("abc"), 10000);
        QCOMPARE(m_held->text(), QString());
        QVERIFY(!m_held->isActiveWindow());
    }

    // The GUI thread busy from before the presses on (a script that loops, a
    // stopped thread): the keyboard never stops, two presses and a letter
    // typed meanwhile leave another program's typing whole, each key once,
    // nothing repeated by itself, at the limit however long the GUI thread
    // stays busy.
    void aBusyProgramNeverStopsTheKeyboard()
    {
        FocusedClient other;
        QTRY_VERIFY_WITH_TIMEOUT(other.hasFocus(), 10000);
        const xcb_keycode_t x = testsupport::keycodeOf(other.connection(), 'x');
        const xcb_keycode_t z = testsupport::keycodeOf(other.connection(), 'z');
        QVERIFY(x != 0 && z != 0);
        QSignalSpy activated(m_hotkey.get(), &QHotkey::activated);
        holdOnHotkey(true);
        // The test does not go back to the event loop until the end: the
        // presses reach the GUI thread only then.
        const QString sleep = QStringLiteral("sleep");
        const QString tenth = QStringLiteral("0.1");
        const std::unique_ptr<QProcess> xdotool =
            startXdotool({QStringLiteral("key"), hotkeyKeys, sleep, tenth, QStringLiteral("key"),
                          hotkeyKeys, sleep, tenth, QStringLiteral("type"), QStringLiteral("x")});
        QVERIFY(xdotool->waitForFinished(15000));
        QCOMPARE(xdotool->exitCode(), 0);
        moveTheClock(platform::keyboardHoldUnhandledLimitMs - 1);
        QVERIFY(!keyboardIsFree());
        moveTheClock(1);
        QVERIFY(keyboardIsFree());
        QVERIFY(other.waitForPress(x, 10000));
        runXdotool({QStringLiteral("type"), QStringLiteral("z")});
        QVERIFY(other.waitForPress(z, 10000));
        QString typed;
        for (const FocusedClient::Key& key : other.keys())
            typed += QStringLiteral("%1%2 ").arg(key.press ? '+' : '-').arg(key.code);
        // The first combination's modifiers were down before its key: they
        // reached the focus as on any desktop.
        const xcb_keycode_t ctrl = testsupport::keycodeOf(other.connection(), 0xffe3); // Control_L
        const xcb_keycode_t alt = testsupport::keycodeOf(other.connection(), 0xffe9);  // Alt_L
        QVERIFY2(other.presses() == (std::vector<xcb_keycode_t>{ctrl, alt, x, z}),
                 qPrintable(typed));
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 2, 10000);
        QCOMPARE(m_held->text(), QString());
        QCOMPARE(m_other->text(), QString());
    }

    // A press the program handles well after the window's own limit (a busy
    // start building the window): the keys still reach the window it shows,
    // which has that limit from then on to take them.
    void aPressHandledLateKeepsItsKeys()
    {
        connect(m_hotkey.get(), &QHotkey::activated, this, [this] {
            m_held->show();
            QVERIFY(platform::keyboardHold()->holdFor(m_held.get()));
        });
        // Not handled until the test goes back to the event loop.
        runXdotool({QStringLiteral("key"), hotkeyKeys, QStringLiteral("type"),
                    QStringLiteral("--delay=0"), QStringLiteral("ab")});
        moveTheClock(platform::keyboardHoldLimitMs + 500);
        QVERIFY(!keyboardIsFree());
        QTRY_VERIFY_WITH_TIMEOUT(m_held->isVisible(), 10000);
        moveTheClock(platform::keyboardHoldLimitMs - 1);
        QVERIFY(!keyboardIsFree());
        platform::activate(m_held.get(), platform::userEventTime());
        QTRY_COMPARE_WITH_TIMEOUT(m_held->text(), QStringLiteral("ab"), 10000);
        QCOMPARE(m_other->text(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);
    }

    // The hold's grab moves no focus: the program's focused window stays its
    // active window until the hotkey's window has the focus, however long
    // that takes (Qt alone would deactivate the program 100 ms after the
    // grab began, and a window the hotkey had already activated in Qt would
    // take that as a lost focus).
    void theFocusedWindowStaysActiveDuringTheHold()
    {
        QList<QWindow*> activated;
        const QObject scope;
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, &scope,
                [&activated](QWindow* window) { activated << window; });
        connect(m_hotkey.get(), &QHotkey::activated, this, [this] {
            m_held->show();
            QVERIFY(platform::keyboardHold()->holdFor(m_held.get()));
        });
        // Well after Qt's 100 ms for a FocusIn to come.
        const GrabFocusOutWatch watch(
            300, [this] { platform::activate(m_held.get(), platform::userEventTime()); });
        runXdotool({QStringLiteral("key"), hotkeyKeys});
        QTRY_VERIFY_WITH_TIMEOUT(m_held->isActiveWindow(), 15000);
        QVERIFY(watch.seen());
        QCOMPARE(activated, QList<QWindow*>{m_held->windowHandle()});
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);
    }

    // A window the program asks the window manager to activate is active
    // once it has the focus, not before: when the focus leaves the
    // program's window while the window manager is busy, the window is not
    // taken for active first and deactivated after (a hotkey's window hides
    // when it loses the activation).
    void aRequestedWindowIsActiveOnceItHasTheFocus()
    {
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        m_held->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_held.get()));
        runXdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                    QString::number(m_other->winId())});
        // The window manager is stopped only once it is done giving the other
        // window the focus, which neither check above waits for: the window
        // is still active in Qt from before the window manager started (until
        // Qt reads the FocusOut its start caused), and xdotool's --sync can
        // return first. Stopped half way, its requests still on the way reach
        // the X server after the request below, and it then gives the held
        // window the focus with the older time of their events, which the X
        // server ignores.
        const auto other = xcb_window_t(m_other->winId());
        QTRY_VERIFY_WITH_TIMEOUT(inputFocus(QX11Info::connection()) == other, 10000);
        QVERIFY(windowManagerCaughtUp(10000));
        QVERIFY(programCaughtUp(other, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(m_other->isActiveWindow(), 10000);

        QStringList activated;
        const QObject scope;
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, &scope,
                [&activated](QWindow* window) {
                    activated << (window ? window->title() : QStringLiteral("none"));
                });
        const ActivationRequestWatch request(xcb_window_t(m_held->winId()));
        const auto windowManager = pid_t(wm.processId());
        QCOMPARE(::kill(windowManager, SIGSTOP), 0);
        auto resume = qScopeGuard([windowManager] { ::kill(windowManager, SIGCONT); });
        // Qt's own request, as Qt sends it when it started under a window
        // manager (this test's Qt did not): to the root window with a mask
        // that Qt selects there too, so that it gets a copy.
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = xcb_window_t(m_held->winId());
        message.type = request.atom();
        message.data.data32[0] = 1;
        message.data.data32[1] = platform::userEventTime();
        message.data.data32[2] = xcb_window_t(m_other->winId());
        xcb_connection_t* connection = QX11Info::connection();
        xcb_send_event(connection, 0, xcb_window_t(QX11Info::appRootWindow()),
                       XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
        QTRY_VERIFY_WITH_TIMEOUT(request.seen(), 10000);
        // The focus leaves the program before the window manager answers:
        // Qt deactivates the program 100 ms later.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
        xcb_flush(connection);
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow() == nullptr, 10000);
        // (The window manager may still have moved the focus between the
        // program's windows before it stopped: only the held window counts.)
        QVERIFY2(!activated.contains(QStringLiteral("held")),
                 qPrintable(activated.join(QLatin1Char(' '))));

        resume.dismiss();
        QCOMPARE(::kill(windowManager, SIGCONT), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_held->isActiveWindow(), 10000);
        QCOMPARE(activated.count(QStringLiteral("held")), 1);
    }

    // The hotkey pressed again and again as fast as keys can come, each
    // press showing or hiding the window before it has the focus: nothing
    // is typed into the program that has the focus, which gets each key it
    // got a press of up again and no release alone, whenever a hold lets
    // go between two presses, and the hotkey's modifiers stay the user's
    // (a later press is the hotkey again, not a plain key). Every press
    // acts: none is left unread while the keyboard waits for it. A hundred
    // presses give each hold's end many chances to meet the next press.
    void hotkeysInARowTypeNothing()
    {
        FocusedClient other;
        QTRY_VERIFY_WITH_TIMEOUT(other.hasFocus(), 10000);
        const xcb_keycode_t k = testsupport::keycodeOf(other.connection(), 'k');
        const xcb_keycode_t z = testsupport::keycodeOf(other.connection(), 'z');
        QSignalSpy activated(m_hotkey.get(), &QHotkey::activated);
        holdOnHotkey(true);
        const int presses = 100;
        QStringList keys{QStringLiteral("key"), QStringLiteral("--delay=0")};
        for (int i = 0; i < presses; ++i)
            keys << hotkeyKeys;
        const std::unique_ptr<QProcess> xdotool = startXdotool(keys);
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), presses, 15000);
        QVERIFY(xdotool->state() == QProcess::NotRunning || xdotool->waitForFinished(15000));
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);
        runXdotool({QStringLiteral("type"), QStringLiteral("z")});
        QVERIFY(other.waitForReleases(z, 1, 10000));
        const std::vector<xcb_keycode_t> pressed = other.presses();
        // The hotkeys' modifiers, pressed before each hotkey, came up for it
        // again, whenever a hold let go.
        const QString unpaired = other.unpaired();
        QVERIFY2(unpaired.isEmpty(), qPrintable(unpaired));
        QVERIFY(std::find(pressed.begin(), pressed.end(), k) == pressed.end());
        QVERIFY(!anyKeyDown(other.connection()));
        QVERIFY(!m_held->isVisible());
    }

    void keysAfterTwoHotkeysReachOneWindow_data()
    {
        QTest::addColumn<bool>("firstHides"); // when the second window shows
        QTest::newRow("the second window has the focus") << false;
        QTest::newRow("the first window hid") << true;
    }

    // Two hotkeys pressed together, each showing a window, and letters typed
    // at once: the second window, once it has the focus, gets them whole
    // (the first one never comes, or hid), and no key reaches the program
    // that had the focus but its own keys' releases.
    void keysAfterTwoHotkeysReachOneWindow()
    {
        QFETCH(bool, firstHides);
        FocusedClient other;
        QTRY_VERIFY_WITH_TIMEOUT(other.hasFocus(), 10000);
        QLineEdit second;
        second.setWindowTitle(QStringLiteral("second"));
        second.setGeometry(50, 300, 300, 40);
        second.setAttribute(Qt::WA_ShowWithoutActivating);
        QHotkey secondHotkey(QKeySequence(QStringLiteral("Ctrl+Alt+J")), true);
        secondHotkey.setKeepsTypedKeys(true);
        QVERIFY(secondHotkey.isRegistered());
        QSignalSpy activated(m_hotkey.get(), &QHotkey::activated);
        QSignalSpy secondActivated(&secondHotkey, &QHotkey::activated);
        holdOnHotkey();
        connect(&secondHotkey, &QHotkey::activated, this, [this, &second, firstHides] {
            second.show();
            platform::keyboardHold()->holdFor(&second);
            if (firstHides)
                m_held->hide();
        });
        const std::unique_ptr<QProcess> xdotool =
            startXdotool({QStringLiteral("key"), QStringLiteral("--delay=0"), hotkeyKeys,
                          QStringLiteral("ctrl+alt+j"), QStringLiteral("type"),
                          QStringLiteral("--delay=0"), QStringLiteral("abc")});
        QTRY_COMPARE_WITH_TIMEOUT(secondActivated.count(), 1, 15000);
        QCOMPARE(activated.count(), 1);
        QVERIFY(xdotool->state() == QProcess::NotRunning || xdotool->waitForFinished(15000));
        platform::activate(&second, platform::userEventTime());
        QTRY_COMPARE_WITH_TIMEOUT(second.text(), QStringLiteral("abc"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);
        QCOMPARE(m_held->text(), QString());
        const QString unpaired = other.unpaired();
        QVERIFY2(unpaired.isEmpty(), qPrintable(unpaired));
        const xcb_keycode_t a = testsupport::keycodeOf(other.connection(), 'a');
        const std::vector<xcb_keycode_t> pressed = other.presses();
        QVERIFY(std::find(pressed.begin(), pressed.end(), a) == pressed.end());
    }

    void aKeyDownBeforeTheHotkeyComesUpWhereItWent_data() { addHowTheHoldEndsRows(); }

    // A key pressed before the hotkey and let up during the hold: its
    // release reaches the program that got its press, whoever gets the keys
    // typed after the hotkey.
    void aKeyDownBeforeTheHotkeyComesUpWhereItWent()
    {
        QFETCH(bool, focused);
        FocusedClient other;
        QTRY_VERIFY_WITH_TIMEOUT(other.hasFocus(), 10000);
        const xcb_keycode_t x = testsupport::keycodeOf(other.connection(), 'x');
        QSignalSpy activated(m_hotkey.get(), &QHotkey::activated);
        holdOnHotkey();
        runXdotool({QStringLiteral("keydown"), QStringLiteral("x"), QStringLiteral("key"),
                    QStringLiteral("--delay=0"), hotkeyKeys, QStringLiteral("keyup"),
                    QStringLiteral("x"), QStringLiteral("type"), QStringLiteral("--delay=0"),
                    QStringLiteral("ab")});
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
        if (focused) {
            platform::activate(m_held.get(), platform::userEventTime());
            QTRY_COMPARE_WITH_TIMEOUT(m_held->text(), QStringLiteral("ab"), 10000);
        } else {
            moveTheClock(platform::keyboardHoldLimitMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);
        QVERIFY(other.waitForReleases(x, 1, 10000));
        if (!focused) {
            const xcb_keycode_t b = testsupport::keycodeOf(other.connection(), 'b');
            QVERIFY(other.waitForReleases(b, 1, 10000));
        }
        const QString unpaired = other.unpaired();
        QVERIFY2(unpaired.isEmpty(), qPrintable(unpaired));
        QVERIFY(!anyKeyDown(other.connection()));
    }

    // A letter pressed during the hold and still down as the limit ends it
    // is typed for the focus once and comes back up at once: the key typed
    // again is no key left down to repeat, and the user's own release
    // later adds nothing.
    void aLetterHeldAcrossTheEndComesUp()
    {
        FocusedClient other;
        QTRY_VERIFY_WITH_TIMEOUT(other.hasFocus(), 10000);
        const xcb_keycode_t a = testsupport::keycodeOf(other.connection(), 'a');
        const xcb_keycode_t z = testsupport::keycodeOf(other.connection(), 'z');
        QSignalSpy activated(m_hotkey.get(), &QHotkey::activated);
        holdOnHotkey();
        runXdotool(
            {QStringLiteral("key"), hotkeyKeys, QStringLiteral("keydown"), QStringLiteral("a")});
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
        moveTheClock(platform::keyboardHoldLimitMs);
        QVERIFY(other.waitForReleases(a, 1, 10000));
        QVERIFY(!testsupport::keyIsDown(other.connection(), a));
        runXdotool({QStringLiteral("keyup"), QStringLiteral("a"), QStringLiteral("type"),
                    QStringLiteral("z")});
        QVERIFY(other.waitForReleases(z, 1, 10000));
        const std::vector<xcb_keycode_t> pressed = other.presses();
        QCOMPARE(std::count(pressed.begin(), pressed.end(), a), 1);
        const QString unpaired = other.unpaired();
        QVERIFY2(unpaired.isEmpty(), qPrintable(unpaired));
        QVERIFY(!anyKeyDown(other.connection()));
    }

    // A modifier pressed during the hold and still held as the limit ends
    // it stays held: the keys typed again and those typed after carry it,
    // and the focus gets its press before the user's release.
    void aModifierHeldAcrossTheEndStaysHeld()
    {
        FocusedClient other;
        QTRY_VERIFY_WITH_TIMEOUT(other.hasFocus(), 10000);
        const xcb_keycode_t shift = testsupport::keycodeOf(other.connection(), 0xffe1); // Shift_L
        const xcb_keycode_t a = testsupport::keycodeOf(other.connection(), 'a');
        const xcb_keycode_t b = testsupport::keycodeOf(other.connection(), 'b');
        QSignalSpy activated(m_hotkey.get(), &QHotkey::activated);
        holdOnHotkey();
        runXdotool({QStringLiteral("key"), QStringLiteral("--delay=0"), hotkeyKeys,
                    QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("key"),
                    QStringLiteral("a")});
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
        moveTheClock(platform::keyboardHoldLimitMs);
        QVERIFY(other.waitForReleases(a, 1, 10000));
        QVERIFY(testsupport::keyIsDown(other.connection(), shift));
        runXdotool({QStringLiteral("key"), QStringLiteral("b"), QStringLiteral("keyup"),
                    QStringLiteral("shift")});
        QVERIFY(other.waitForReleases(shift, 1, 10000));
        const QString unpaired = other.unpaired();
        QVERIFY2(unpaired.isEmpty(), qPrintable(unpaired));
        for (const FocusedClient::Key& key : other.keys()) {
            if (key.press && (key.code == a || key.code == b))
                QVERIFY2(key.state & XCB_MOD_MASK_SHIFT, qPrintable(QString::number(key.code)));
        }
        QVERIFY(!anyKeyDown(other.connection()));
    }

    // The keys go to the window that the X server has focused: another
    // client takes the focus from the hotkey's window before the hold sees
    // it, while the program still takes that window for focused. The keys
    // reach that client at the limit.
    void theKeysGoWhereTheServerHasTheFocus()
    {
        FocusedClient other;
        QTRY_VERIFY_WITH_TIMEOUT(other.hasFocus(), 10000);
        const xcb_keycode_t b = testsupport::keycodeOf(other.connection(), 'b');
        showHeldAndTypeAb();
        const FocusEventFilter keepFocused(xcb_window_t(m_held->winId()), XCB_FOCUS_OUT);
        // One request after the other, before the hold can look between.
        xcb_connection_t* connection = other.connection();
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(m_held->winId()),
                            XCB_CURRENT_TIME);
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, other.window(),
                            XCB_CURRENT_TIME);
        xcb_flush(connection);
        QTRY_VERIFY_WITH_TIMEOUT(m_held->isActiveWindow(), 10000);
        QVERIFY(other.hasFocus());
        moveTheClock(platform::keyboardHoldLimitMs);
        QVERIFY(other.waitForReleases(b, 1, 10000));
        QCOMPARE(m_held->text(), QString());
        const xcb_keycode_t a = testsupport::keycodeOf(other.connection(), 'a');
        const std::vector<xcb_keycode_t> pressed = other.presses();
        QVERIFY((std::vector<xcb_keycode_t>(pressed.end() - 2, pressed.end()) ==
                 std::vector<xcb_keycode_t>{a, b}));
    }

    void keysAtTheEndGoWhereTheUserTyped_data()
    {
        // Where the X focus is as the hold lets go of the keys.
        QTest::addColumn<QString>("focus");
        // A window of the program without a field, which took the focus as
        // it came up (a window the program showed by itself).
        QTest::newRow("another window of the program") << "launcher";
        // The window the hotkey showed, focused by the X server before the
        // program took it (a busy program): the program may yet hide it.
        QTest::newRow("the window, before the program took it") << "held";
        // The window hid, and the focus is on no window until the window
        // manager hands it on.
        QTest::newRow("no window, once the window hid") << "none";
    }

    // The keys kept for a window that never took them go to the program
    // the user typed in, which had the focus as the hold began: at the
    // limit, never into a window of this program that has the focus
    // meanwhile, and once the window hid, not into nothing while the focus
    // is on no window.
    void keysAtTheEndGoWhereTheUserTyped()
    {
        QFETCH(QString, focus);
        FocusedClient other;
        QTRY_VERIFY_WITH_TIMEOUT(other.hasFocus(), 10000);
        xcb_connection_t* connection = other.connection();
        QWidget launcher;
        launcher.setWindowTitle(QStringLiteral("launcher"));
        launcher.setGeometry(50, 300, 200, 60);
        launcher.setAttribute(Qt::WA_ShowWithoutActivating);
        launcher.show();
        QVERIFY(QTest::qWaitForWindowExposed(&launcher));
        KeyLog launcherKeys;
        launcher.installEventFilter(&launcherKeys);
        showHeldAndTypeAb();
        const auto held = xcb_window_t(m_held->winId());
        const FocusEventFilter programUnaware(held, XCB_FOCUS_IN);
        if (focus == QLatin1String("launcher")) {
            focusWindow(connection, xcb_window_t(launcher.winId()));
            QTRY_VERIFY_WITH_TIMEOUT(launcher.isActiveWindow(), 10000);
            moveTheClock(platform::keyboardHoldLimitMs);
        } else if (focus == QLatin1String("held")) {
            focusWindow(connection, held);
            moveTheClock(platform::keyboardHoldLimitMs);
        } else {
            // Hidden with the focus: the focus goes to no window.
            focusWindow(connection, held, XCB_INPUT_FOCUS_NONE);
            m_held->hide();
            QCOMPARE(inputFocus(connection), xcb_window_t(XCB_NONE));
            focusWindow(connection, other.window());
        }
        const xcb_keycode_t a = testsupport::keycodeOf(connection, 'a');
        const xcb_keycode_t b = testsupport::keycodeOf(connection, 'b');
        QVERIFY2(other.waitForReleases(b, 1, 10000), qPrintable(other.got()));
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);
        const std::vector<xcb_keycode_t> pressed = other.presses();
        QVERIFY((std::vector<xcb_keycode_t>(pressed.end() - 2, pressed.end()) ==
                 std::vector<xcb_keycode_t>{a, b}));
        const QString unpaired = other.unpaired();
        QVERIFY2(unpaired.isEmpty(), qPrintable(unpaired));
        QVERIFY(launcherKeys.presses.isEmpty());
        QCOMPARE(m_held->text(), QString());
    }

    void aHotkeyModifierHeldPastTheEndComesUpWhereItWent_data() { addHowTheHoldEndsRows(); }

    // The hotkey pressed again during the hold with its modifiers pressed
    // anew, which are held past the end of the hold (its limit passes
    // first): they come up once the hold let go. At the next press of the
    // hotkey the program that has the focus gets the modifiers, pressed
    // again for it, down and up again, as before any hold.
    void aHotkeyModifierHeldPastTheEndComesUpWhereItWent()
    {
        QFETCH(bool, focused);
        FocusedClient other;
        QTRY_VERIFY_WITH_TIMEOUT(other.hasFocus(), 10000);
        const xcb_keycode_t ctrl = testsupport::keycodeOf(other.connection(), 0xffe3); // Control_L
        QSignalSpy activated(m_hotkey.get(), &QHotkey::activated);
        holdOnHotkey();
        runXdotool({QStringLiteral("key"), hotkeyKeys, QStringLiteral("keydown"),
                    QStringLiteral("ctrl"), QStringLiteral("keydown"), QStringLiteral("alt"),
                    QStringLiteral("key"), QStringLiteral("k")});
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 2, 10000);
        if (focused) {
            platform::activate(m_held.get(), platform::userEventTime());
            QTRY_VERIFY_WITH_TIMEOUT(m_held->isActiveWindow(), 10000);
        }
        moveTheClock(platform::keyboardHoldLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);
        runXdotool({QStringLiteral("keyup"), QStringLiteral("alt"), QStringLiteral("keyup"),
                    QStringLiteral("ctrl")});
        focusWindow(other.connection(), other.window());
        runXdotool({QStringLiteral("key"), hotkeyKeys});
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 3, 10000);
        moveTheClock(platform::keyboardHoldLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);
        QVERIFY2(other.waitForReleases(ctrl, focused ? 2 : 3, 10000), qPrintable(other.got()));
        const QString unpaired = other.unpaired();
        QVERIFY2(unpaired.isEmpty(), qPrintable(unpaired));
        QVERIFY(!anyKeyDown(other.connection()));
    }

    void aKeyHeldPastTheEndComesUpWhereItWent_data()
    {
        QTest::addColumn<bool>("before"); // pressed before the hotkey, or during the hold
        QTest::newRow("pressed before the hotkey") << true;
        QTest::newRow("pressed during the hold") << false;
    }

    // A letter still down as the window takes the keys and the hold lets
    // go: the program that got its press gets its release, and once it is
    // pressed again for another program, a later hold routes its release
    // there, whatever an earlier hold did with it.
    void aKeyHeldPastTheEndComesUpWhereItWent()
    {
        QFETCH(bool, before);
        FocusedClient other;
        QTRY_VERIFY_WITH_TIMEOUT(other.hasFocus(), 10000);
        const xcb_keycode_t x = testsupport::keycodeOf(other.connection(), 'x');
        QSignalSpy activated(m_hotkey.get(), &QHotkey::activated);
        holdOnHotkey();
        const QString keydown = QStringLiteral("keydown");
        const QString keyup = QStringLiteral("keyup");
        const QString letter = QStringLiteral("x");
        runXdotool(before ? QStringList{keydown, letter, QStringLiteral("key"), hotkeyKeys}
                          : QStringList{QStringLiteral("key"), hotkeyKeys, keydown, letter});
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
        platform::activate(m_held.get(), platform::userEventTime());
        QTRY_VERIFY_WITH_TIMEOUT(m_held->isActiveWindow(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);
        runXdotool({keyup, letter});
        focusWindow(other.connection(), other.window());
        runXdotool({keydown, letter, QStringLiteral("key"), hotkeyKeys, keyup, letter});
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 2, 10000);
        moveTheClock(platform::keyboardHoldLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);
        QVERIFY2(other.waitForReleases(x, before ? 2 : 1, 10000), qPrintable(other.got()));
        const QString unpaired = other.unpaired();
        QVERIFY2(unpaired.isEmpty(), qPrintable(unpaired));
        QVERIFY(!anyKeyDown(other.connection()));
    }

    // A hotkey whose slot shows nothing holds nothing: the keys after it
    // reach the program's window that has the focus as any key would; the
    // hotkey itself is typed nowhere (a shortcut field would take it).
    void withoutAHoldTheKeysGoOn()
    {
        KeyLog log;
        m_other->installEventFilter(&log);
        QSignalSpy activated(m_hotkey.get(), &QHotkey::activated);
        runXdotool({QStringLiteral("key"), hotkeyKeys, QStringLiteral("type"),
                    QStringLiteral("--delay=0"), QStringLiteral("ab")});
        QTRY_COMPARE_WITH_TIMEOUT(m_other->text(), QStringLiteral("ab"), 10000);
        QCOMPARE(activated.count(), 1);
        const bool hotkeyTyped =
            std::any_of(log.presses.cbegin(), log.presses.cend(),
                        [](const auto& press) { return press.first == Qt::Key_K; });
        QVERIFY(!hotkeyTyped);
        // Outside a hotkey's press there is nothing to hold from.
        QVERIFY(!platform::keyboardHold()->holdFor(m_held.get()));
    }
};

QObject* createKeyboardHoldTest()
{
    return new TestKeyboardHold;
}

#include "tst_keyboardhold.moc"
