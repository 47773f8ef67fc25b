// The place and size a tool window remembers, under a real window manager
// (openbox) whose answers come late, as on a busy machine: held back here by
// stopping it.
#include "core/data/codec.h"
#include "core/data/paths.h"
#include "platform/windowlayer.h"
#include "support/testenvironment.h"
#include "support/windowmanager.h"
#include "widget/windows/floatwindow.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QX11Info>
#include <QtTest>

#include <csignal>
#include <optional>

// Last: Xlib's macros break Qt headers included after it.
#include <X11/Xlib.h>

namespace {

constexpr int appId = 1003;

AppInfo appRecord()
{
    AppInfo info;
    info.id = appId;
    return info;
}

// The rectangle the tool's configuration holds, null when none.
QRect savedRect()
{
    const QJsonArray rect = QJsonDocument::fromJson(readEdbFile(appConfigPath(appId), true))
                                .object()
                                .value(QStringLiteral("__last_rect"))
                                .toArray();
    return rect.size() == 4 ? QRect(rect.at(0).toInt(), rect.at(1).toInt(), rect.at(2).toInt(),
                                    rect.at(3).toInt())
                            : QRect();
}

// What a window manager tells a client about its window, sent as it sends
// it (a synthetic event, to the client that made the window).
void sendConfigureNotify(QWidget& window, const QRect& rect)
{
    Display* display = QX11Info::display();
    XEvent event = {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = window.winId();
    event.xconfigure.window = window.winId();
    event.xconfigure.x = rect.x();
    event.xconfigure.y = rect.y();
    event.xconfigure.width = rect.width();
    event.xconfigure.height = rect.height();
    XSendEvent(display, window.winId(), False, NoEventMask, &event);
    XFlush(display);
}

} // namespace

class TestWindowGeometry : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove(appConfigPath(appId)); }

    // A window shown at one size and given its own at once, as the start
    // path does with the clipboard history a hotkey brings up before the
    // start made it; the window manager, busy, answers about the first size
    // after the second was asked for. Left, deactivated or hidden meanwhile,
    // before the user could see it, the window saves nothing of that passing
    // size; once the window manager has caught up, a later start brings the
    // window back at the size it asked for.
    void lateAnswerOfTheWindowManagerIsNotRemembered()
    {
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        const QSize passing(213, 213);
        const QSize asked(320, 426);
        FloatWindow window(appRecord(), nullptr, 16, 8);
        window.resize(passing);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::optional<QRect> placed;
        QTRY_VERIFY_WITH_TIMEOUT(
            (placed = platform::placedGeometry(&window)) && placed->size() == passing, 15000);

        QVERIFY(::kill(pid_t(wm.processId()), SIGSTOP) == 0);
        auto resume = qScopeGuard([&wm] { ::kill(pid_t(wm.processId()), SIGCONT); });
        window.restoreLastWindow(asked.width(), asked.height());
        QCOMPARE(window.size(), asked);
        sendConfigureNotify(window, QRect(placed->topLeft(), passing));
        QTRY_COMPARE_WITH_TIMEOUT(window.size(), passing, 15000);
        for (const QEvent::Type check : {QEvent::Leave, QEvent::ActivationChange}) {
            QEvent event(check);
            QCoreApplication::sendEvent(&window, &event);
        }
        QVERIFY2(
            savedRect().isNull(),
            qPrintable(
                QStringLiteral("saved %1x%2").arg(savedRect().width()).arg(savedRect().height())));

        resume.dismiss();
        QVERIFY(::kill(pid_t(wm.processId()), SIGCONT) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(window.size(), asked, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(
            (placed = platform::placedGeometry(&window)) && placed->size() == asked, 15000);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&window, &leave);
        window.hide();
        QVERIFY2(
            savedRect().isNull() || savedRect().size() == asked,
            qPrintable(
                QStringLiteral("saved %1x%2").arg(savedRect().width()).arg(savedRect().height())));

        FloatWindow later(appRecord(), nullptr, 16, 8);
        later.restoreLastWindow(asked.width(), asked.height());
        QCOMPARE(later.size(), asked);
    }
};

BRIMLET_TEST_MAIN(TestWindowGeometry)
#include "tst_windowgeometry.moc"
