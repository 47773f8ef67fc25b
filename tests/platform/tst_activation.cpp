#include "platform/activation.h"
#include "platform/qhotkey.h"
#include "support/windowmanager.h"
#include "support/xkeys.h"

#include <QSignalSpy>
#include <QWidget>
#include <QX11Info>
#include <QtTest>

// Xlib's macros after Qt's headers.
#include "support/rootwatcher.h"

#include <X11/Xatom.h>

using testsupport::RootWatcher;

namespace {

// Records activation requests instead of asking the window manager.
class RecordingActivation final : public platform::Activation
{
public:
    RecordingActivation() { platform::setActivation(this); }
    ~RecordingActivation() override { platform::setActivation(nullptr); }
    void activate(QWidget* window, quint32 timestamp) override
    {
        calls << qMakePair(window, timestamp);
    }
    QVector<QPair<QWidget*, quint32>> calls;
};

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
