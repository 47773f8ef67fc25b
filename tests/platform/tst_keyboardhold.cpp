#include "platform/activation.h"
#include "platform/keyboardhold.h"
#include "platform/qhotkey.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include <xcb/xcb.h>

namespace {

// The hold's clock; it moves only when a test moves it.
std::atomic<qint64> holdNow{1000000};

void useTestClock()
{
    platform::setKeyboardHoldClock([] { return holdNow.load(); });
}

// Moves the hold's clock past its limit and has the hold look at it.
void passTheLimit()
{
    holdNow += platform::keyboardHoldLimitMs + 1;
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

// Whether a client of its own can take the keyboard now; it lets go again.
bool keyboardIsFree()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto* reply =
        xcb_grab_keyboard_reply(connection,
                                xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr);
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    xcb_disconnect(connection);
    return free;
}

const QString hotkeyKeys = QStringLiteral("ctrl+alt+k");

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
    // acts as the hotkey, is typed nowhere, the keys typed into the window
    // that closed go with it, and the keyboard is free again.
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
        runXdotool({QStringLiteral("type"), QStringLiteral("c")});
        QTRY_COMPARE_WITH_TIMEOUT(m_other->text(), QStringLiteral("c"), 10000);
        QCOMPARE(m_held->text(), QString());
    }

    // Hidden before it had the focus: the hold ends as hide() returns, so a
    // key simulated next (a paste back) goes where the focus is.
    void hidingEndsTheHold()
    {
        showHeldAndTypeAb();
        QVERIFY(!keyboardIsFree());
        m_held->hide();
        QVERIFY(keyboardIsFree());
        runXdotool({QStringLiteral("type"), QStringLiteral("c")});
        QTRY_COMPARE_WITH_TIMEOUT(m_other->text(), QStringLiteral("c"), 10000);
        QCOMPARE(m_held->text(), QString());
    }

    // A window that never gets the focus (a window manager that refuses
    // it): at the limit the hold ends, the window gets what was typed for
    // it, and the keyboard goes back to the window that has the focus.
    void theLimitEndsTheHold()
    {
        showHeldAndTypeAb();
        // Held, on a clock that stands still.
        QTest::qWait(300);
        QVERIFY(!keyboardIsFree());
        QCOMPARE(m_held->text(), QString());
        passTheLimit();
        QTRY_COMPARE_WITH_TIMEOUT(m_held->text(), QStringLiteral("ab"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);
        runXdotool({QStringLiteral("type"), QStringLiteral("c")});
        QTRY_COMPARE_WITH_TIMEOUT(m_other->text(), QStringLiteral("c"), 10000);
        QVERIFY(!m_held->isActiveWindow());
    }

    // The keyboard stops at the hotkey's press until the program has
    // handled it; a GUI thread busy for longer than the limit stops it no
    // longer than that.
    void aBusyProgramStopsTheKeyboardNoLongerThanTheLimit()
    {
        bool freedWhileBusy = false;
        connect(m_hotkey.get(), &QHotkey::activated, this, [&freedWhileBusy] {
            QVERIFY(!keyboardIsFree());
            std::thread other([&freedWhileBusy] {
                passTheLimit();
                for (int i = 0; i < 200 && !freedWhileBusy; ++i) {
                    freedWhileBusy = keyboardIsFree();
                    if (!freedWhileBusy)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
            other.join();
        });
        QSignalSpy activated(m_hotkey.get(), &QHotkey::activated);
        runXdotool({QStringLiteral("key"), hotkeyKeys});
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
        QVERIFY(freedWhileBusy);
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
