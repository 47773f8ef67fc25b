#include "platform/windowlayer.h"
#include "support/recordingmoves.h"
#include "support/testenvironment.h"

#include <QPointer>
#include <QStyleHints>
#include <QVector>
#include <QWidget>
#include <QWindow>
#include <QX11Info>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "support/rootwatcher.h"

// Xlib's None would shadow FrameZone::None below.
#undef None

namespace {

using platform::FrameZone;
using testsupport::RecordingMoves;
using testsupport::RootWatcher;

// A child that counts the presses that reach it.
class PressCounter final : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        ++presses;
        QWidget::mousePressEvent(e);
    }
};

QVector<Atom> netWmState(Display* display, Window window)
{
    QVector<Atom> states;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False,
                       XA_ATOM, &type, &format, &count, &remaining, &data);
    if (data) {
        const auto* values = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            states << Atom(values[i]);
        XFree(data);
    }
    return states;
}

// Whether the watcher saw a _NET_WM_STATE request with `action` for ABOVE
// on `window`.
bool sawAboveRequest(RootWatcher& watcher, Window window, long action)
{
    const Atom above = XInternAtom(QX11Info::display(), "_NET_WM_STATE_ABOVE", False);
    for (const XClientMessageEvent& message : watcher.messages("_NET_WM_STATE")) {
        const long* l = message.data.l;
        if (message.window == window && l[0] == action &&
            (Atom(l[1]) == above || Atom(l[2]) == above))
            return true;
    }
    return false;
}

// A frameless window whose top 30 px are an empty title bar.
class FramelessWindow final : public QWidget
{
public:
    FramelessWindow()
    {
        setWindowFlag(Qt::FramelessWindowHint);
        setGeometry(100, 100, 400, 300);
        child = new PressCounter(this);
        child->setGeometry(0, 0, 400, 300);
        new platform::FrameMover(this, [this](const QPoint& global) {
            platform::FrameHitInput in;
            in.window = geometry();
            in.pos = global;
            in.overEmptyTitleBar = mapFromGlobal(global).y() < 30;
            return platform::frameHitTest(in).zone;
        });
    }
    PressCounter* child;
};

} // namespace

class TestWindowLayer : public QObject
{
    Q_OBJECT

private slots:
    void hitTest_data();
    void hitTest();
    void hitTestZoneSizes_data();
    void hitTestZoneSizes();
    void dragThreshold_data();
    void dragThreshold();
    void aboveOnWithdrawnWindowIsTheProperty();
    void aboveOnShownWindowIsRequestedWithoutRecreating();
    void compositorFollowsTheSelectionOwner();
    void captionDragStartsMoveAfterDragDistance();
    void captionDoubleClickStartsNoMove();
    void borderPressStartsResizeAndStopsThere();
    void hoverShowsZoneCursor();
};

void TestWindowLayer::hitTest_data()
{
    // Window at (100, 100), 400 x 300, border 12: left and right zones 6 px
    // wide, top and bottom and corners 12 px.
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("resizeable");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<bool>("fixedWidth");
    QTest::addColumn<bool>("fixedHeight");
    QTest::addColumn<bool>("overButton");
    QTest::addColumn<bool>("overTitleBar");
    QTest::addColumn<int>("zone");
    QTest::addColumn<bool>("buttonHit");

    const int none = int(FrameZone::None);
    auto row = [](const char* name, QPoint pos, int zone, bool buttonHit = false) {
        QTest::newRow(name) << pos << true << false << false << false << false << false << zone
                            << buttonHit;
    };
    row("inside", {300, 250}, none);
    row("left edge", {100, 250}, int(FrameZone::Left));
    row("left edge last px", {105, 250}, int(FrameZone::Left));
    row("left edge is 6 px", {106, 250}, none);
    row("right edge", {499, 250}, int(FrameZone::Right));
    row("right edge first px", {494, 250}, int(FrameZone::Right));
    row("right edge is 6 px", {493, 250}, none);
    row("past the right edge", {500, 250}, none);
    row("top edge", {300, 100}, int(FrameZone::Top));
    row("top edge is 12 px", {300, 111}, int(FrameZone::Top));
    row("below the top edge", {300, 112}, none);
    row("bottom edge", {300, 388}, int(FrameZone::Bottom));
    row("above the bottom edge", {300, 387}, none);
    row("top-left corner", {111, 111}, int(FrameZone::TopLeft));
    row("top-right corner", {488, 105}, int(FrameZone::TopRight));
    row("bottom-left corner", {108, 390}, int(FrameZone::BottomLeft));
    row("bottom-right corner", {499, 399}, int(FrameZone::BottomRight));
    row("corner zone is 12 px", {112, 105}, int(FrameZone::Top));

    QTest::newRow("not resizeable")
        << QPoint(100, 250) << false << false << false << false << false << false << none << false;
    QTest::newRow("maximised") << QPoint(111, 111) << true << true << false << false << false
                               << false << none << false;
    QTest::newRow("fixed width: no side zone")
        << QPoint(102, 250) << true << false << true << false << false << false << none << false;
    QTest::newRow("fixed width: corner is top")
        << QPoint(102, 105) << true << false << true << false << false << false
        << int(FrameZone::Top) << false;
    QTest::newRow("fixed height: corner is left")
        << QPoint(102, 105) << true << false << false << true << false << false
        << int(FrameZone::Left) << false;
    QTest::newRow("fixed both: no zone")
        << QPoint(102, 105) << true << false << true << true << false << false << none << false;
    QTest::newRow("button 5 px below the top gets the click")
        << QPoint(300, 105) << true << false << false << false << true << false << none << false;
    QTest::newRow("button in the top-right corner resizes")
        << QPoint(495, 105) << true << false << false << false << true << false
        << int(FrameZone::TopRight) << true;
    QTest::newRow("button on the right edge gets the click")
        << QPoint(497, 150) << true << false << false << false << true << false << none << false;
    QTest::newRow("empty title bar is the caption")
        << QPoint(300, 120) << true << false << false << false << false << true
        << int(FrameZone::Caption) << false;
    QTest::newRow("resize zone wins over the caption")
        << QPoint(300, 105) << true << false << false << false << false << true
        << int(FrameZone::Top) << false;
    QTest::newRow("maximised title bar is the caption")
        << QPoint(300, 100) << true << true << false << false << false << true
        << int(FrameZone::Caption) << false;
}

void TestWindowLayer::hitTest()
{
    QFETCH(QPoint, pos);
    platform::FrameHitInput in;
    in.window = QRect(100, 100, 400, 300);
    in.pos = pos;
    in.border = 12;
    QFETCH(bool, resizeable);
    QFETCH(bool, maximized);
    QFETCH(bool, fixedWidth);
    QFETCH(bool, fixedHeight);
    QFETCH(bool, overButton);
    QFETCH(bool, overTitleBar);
    in.resizeable = resizeable;
    in.maximized = maximized;
    in.fixedWidth = fixedWidth;
    in.fixedHeight = fixedHeight;
    in.overCaptionButton = overButton;
    in.overEmptyTitleBar = overTitleBar;
    const platform::FrameHit hit = platform::frameHitTest(in);
    QTEST(int(hit.zone), "zone");
    QTEST(hit.captionButtonHit, "buttonHit");
}

void TestWindowLayer::hitTestZoneSizes_data()
{
    // Edges and corners of their own widths; on a window too small for its
    // zones the first match wins.
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("zone");
    const QRect large(100, 100, 300, 200);
    QTest::newRow("side edge is 17 px") << large << QPoint(116, 200) << int(FrameZone::Left);
    QTest::newRow("past the side edge") << large << QPoint(117, 200) << int(FrameZone::None);
    QTest::newRow("corner is 25 px both ways")
        << large << QPoint(124, 124) << int(FrameZone::TopLeft);
    QTest::newRow("past the corner") << large << QPoint(125, 110) << int(FrameZone::Top);
    const QRect small(100, 100, 64, 48);
    QTest::newRow("small: top-left over bottom-left")
        << small << QPoint(100, 123) << int(FrameZone::TopLeft);
    QTest::newRow("small: bottom-right over top-right")
        << small << QPoint(163, 123) << int(FrameZone::BottomRight);
    const QRect narrow(100, 100, 30, 200);
    QTest::newRow("narrow: left over right") << narrow << QPoint(114, 200) << int(FrameZone::Left);
    const QRect flat(100, 100, 200, 30);
    QTest::newRow("flat: top over bottom") << flat << QPoint(200, 114) << int(FrameZone::Top);
}

void TestWindowLayer::hitTestZoneSizes()
{
    QFETCH(QRect, window);
    QFETCH(QPoint, pos);
    platform::FrameHitInput in;
    in.window = window;
    in.pos = pos;
    in.border = 17;
    in.sideBorder = 17;
    in.corner = 25;
    QTEST(int(platform::frameHitTest(in).zone), "zone");
}

void TestWindowLayer::dragThreshold_data()
{
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<bool>("started");
    QTest::newRow("10 px") << QPoint(10, 0) << false;
    QTest::newRow("6,8: exactly 10") << QPoint(-6, 8) << false;
    QTest::newRow("11 px") << QPoint(0, 11) << true;
    QTest::newRow("8,7") << QPoint(8, -7) << true;
}

void TestWindowLayer::dragThreshold()
{
    QFETCH(QPoint, drag);
    QTEST(platform::isDragStarted(QPoint(500, 500), QPoint(500, 500) + drag, 10), "started");
}

void TestWindowLayer::aboveOnWithdrawnWindowIsTheProperty()
{
    QWidget window;
    const Window id = window.winId();
    Display* display = QX11Info::display();
    const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);

    platform::setStayOnTop(&window, true);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(netWmState(display, id).contains(above));
    QCOMPARE(window.windowHandle()->winId(), WId(id));

    platform::setStayOnTop(&window, false);
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!netWmState(display, id).contains(above));
    QVERIFY(!window.isVisible());
}

void TestWindowLayer::aboveOnShownWindowIsRequestedWithoutRecreating()
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const Window id = window.winId();
    QPointer<QWindow> handle = window.windowHandle();
    RootWatcher watcher;
    QVERIFY(watcher.isOpen());

    platform::setStayOnTop(&window, true);
    QTRY_VERIFY_WITH_TIMEOUT(sawAboveRequest(watcher, id, 1), 3000);
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowHandle()->winId(), WId(id));
    QCOMPARE(window.windowHandle(), handle.data());
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    platform::setStayOnTop(&window, false);
    QTRY_VERIFY_WITH_TIMEOUT(sawAboveRequest(watcher, id, 0), 3000);
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowHandle()->winId(), WId(id));
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Shown again after a hide (the window manager drops the states of a
    // withdrawn window), the window asks again.
    platform::setStayOnTop(&window, true);
    window.hide();
    watcher.forget();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(sawAboveRequest(watcher, id, 1), 3000);
    QCOMPARE(window.windowHandle()->winId(), WId(id));
}

void TestWindowLayer::compositorFollowsTheSelectionOwner()
{
    Display* display = XOpenDisplay(nullptr);
    QVERIFY(display);
    const Atom selection = XInternAtom(
        display, QByteArray("_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display))), False);
    QCOMPARE(XGetSelectionOwner(display, selection), Window(0));
    QVERIFY(!platform::hasCompositor());

    // A stand-in compositor takes the selection.
    const Window owner =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, owner, CurrentTime);
    XSync(display, False);
    QTRY_VERIFY_WITH_TIMEOUT(platform::hasCompositor(), 3000);
    XCloseDisplay(display);
    QTRY_VERIFY_WITH_TIMEOUT(!platform::hasCompositor(), 3000);
}

void TestWindowLayer::captionDragStartsMoveAfterDragDistance()
{
    RecordingMoves moves;
    FramelessWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWindow* handle = window.windowHandle();
    const int distance = QGuiApplication::styleHints()->startDragDistance();

    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(200, 15));
    QCOMPARE(window.child->presses, 1); // the title bar still sees the press
    QTest::mouseMove(handle, QPoint(200 + distance - 1, 15));
    QCOMPARE(moves.moves, 0);
    QTest::mouseMove(handle, QPoint(200 + distance + 5, 15));
    QCOMPARE(moves.moves, 1);
    QTest::mouseMove(handle, QPoint(200 + distance + 30, 15));
    QCOMPARE(moves.moves, 1); // one move per press
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(200 + distance + 30, 15));
    QVERIFY(moves.resizes.isEmpty());

    // A drag below the title bar, or with the right button, moves nothing.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(handle, QPoint(260, 150));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(260, 150));
    QTest::mousePress(handle, Qt::RightButton, {}, QPoint(200, 15));
    QTest::mouseMove(handle, QPoint(260, 15));
    QTest::mouseRelease(handle, Qt::RightButton, {}, QPoint(260, 15));
    QCOMPARE(moves.moves, 1);
}

void TestWindowLayer::captionDoubleClickStartsNoMove()
{
    RecordingMoves moves;
    FramelessWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(200, 15));
    QCOMPARE(moves.moves, 0);
    QCOMPARE(window.child->presses, 2);
    QVERIFY(moves.resizes.isEmpty());
}

void TestWindowLayer::borderPressStartsResizeAndStopsThere()
{
    RecordingMoves moves;
    FramelessWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWindow* handle = window.windowHandle();

    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 150));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(2, 150));
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(396, 296));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(396, 296));
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(200, 2));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(200, 2));
    QCOMPARE(moves.resizes,
             (QVector<Qt::Edges>{Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge, Qt::TopEdge}));
    QCOMPARE(window.child->presses, 0);
    QCOMPARE(moves.moves, 0);

    // When the window manager refuses, the press goes on to the window.
    platform::setSystemMoves(nullptr);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 150));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(2, 150));
    QCOMPARE(window.child->presses, 1);
}

void TestWindowLayer::hoverShowsZoneCursor()
{
    FramelessWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWindow* handle = window.windowHandle();

    // Qt drops a move to where the pointer already is.
    QTest::mouseMove(handle, QPoint(200, 150));
    QCOMPARE(window.child->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(handle, QPoint(2, 150));
    QCOMPARE(window.child->cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(handle, QPoint(3, 3));
    QCOMPARE(window.child->cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mouseMove(handle, QPoint(200, 15));
    QCOMPARE(window.child->cursor().shape(), Qt::ArrowCursor);
}

// Shown windows make Qt talk to the session bus inside libdbus, which keeps
// no frame pointers: unwind slowly, so that leak reports reach Qt's frames.
extern "C" const char* __lsan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

BRIMLET_TEST_MAIN(TestWindowLayer)
#include "tst_windowlayer.moc"
