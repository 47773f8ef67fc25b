#include "support/ownmethods.h"
#include "support/recordingmoves.h"
#include "support/testclasses.h"

#include "core/data/apptime.h"
#include "core/data/fileutil.h"
#include "core/data/globals.h"
#include "core/runtime/seams.h"
#include "platform/windowlayer.h"
#include "widget/containers/appmenu.h"
#include "widget/windows/baseaction.h"
#include "widget/windows/toolbar_p.h"
#include "widget/windows/toolbarwindow.h"
#include "widget/windows/windowshadow_p.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStyleHints>
#include <QWindow>

#include <memory>

QObject* createPagesTest();

namespace {

AppInfo appRecord(int id)
{
    AppInfo info;
    info.id = id;
    info.name = QStringLiteral("tool %1").arg(id);
    return info;
}

// A shown toolbar window at a known place, with the recording stand-in.
struct ShownWindow
{
    explicit ShownWindow(int id = 1001) : window(new ToolbarWindow(appRecord(id)))
    {
        window->setGeometry(100, 100, 600, 400);
        window->show();
        exposed = QTest::qWaitForWindowExposed(window);
    }
    ~ShownWindow() { delete window.data(); }
    QWindow* handle() const { return window->windowHandle(); }
    // A point of the empty title bar below the top resize border, in window
    // coordinates.
    QPoint emptyTitleBar() const { return {200, 20}; }

    // What would go to the window manager; the offscreen platform has none.
    testsupport::RecordingMoves moves;
    QPointer<ToolbarWindow> window;
    bool exposed = false;
};

// A mouse event with a timestamp of our own: QTest keeps separate clicks
// apart in time, a double click with a move needs them close.
void sendMouse(QWindow* window, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons,
               int timestamp)
{
    qt_handleMouseEvent(window, pos, window->mapToGlobal(pos), buttons,
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, type,
                        Qt::NoModifier, timestamp);
}

QList<int> buttonOrder(Toolbar* bar)
{
    QList<int> order;
    for (int i = 0; i < bar->layout()->count(); ++i) {
        if (auto* button = qobject_cast<BaseAction*>(bar->layout()->itemAt(i)->widget()))
            order << button->action();
    }
    return order;
}

} // namespace

class TestToolbarWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void titleBarGeometryAt96Dpi();
    void glyphSizes_data();
    void glyphSizes();
    void glyphsOnPixelGrid_data();
    void glyphsOnPixelGrid();
    void glyphsCrisp_data();
    void glyphsCrisp();
    void menuButtonForDownloadedTools_data();
    void menuButtonForDownloadedTools();
    void topToggledTwice();
    void captionDragStartsMove();
    void titleBarDoubleClick_data();
    void titleBarDoubleClick();
    void closeButtonNearTopEdgeTakesClick();
    void closeButtonInResizeCornerResizes();
    void popupCloseGuardsTheHitTest();
    void maximizeButtonFollowsState();
    void captionColors_data();
    void captionColors();
    void backButtonClosesItsParentOnceEnabled();
    void actionWithoutTarget_data();
    void actionWithoutTarget();
    void bandFollowsWindow();
    void bandResize_data();
    void bandResize();
    void bandShadow();
    void scriptInterface_data();
    void scriptInterface();
};

void TestToolbarWindow::cleanup()
{
    platform::setSystemMoves(nullptr);
    popupClosedPending = false;
    setStartAppHook(nullptr);
    setAppInfoLookup(nullptr);
}

void TestToolbarWindow::titleBarGeometryAt96Dpi()
{
    ShownWindow shown;
    QVERIFY(shown.exposed);
    Toolbar* bar = shown.window->toolbar;
    QVERIFY(bar);
    QCOMPARE(bar->height(), 29); // 22 pt
    QCOMPARE(bar->objectName(), QStringLiteral("Toolbar"));
    QCOMPARE(buttonOrder(bar), (QList<int>{BaseAction::Top, BaseAction::Minimize,
                                           BaseAction::Maximize, BaseAction::Close}));
    for (int action : buttonOrder(bar)) {
        BaseAction* button = bar->button(action);
        QCOMPARE(button->size(), QSize(46, 29)); // 35 x 22 pt
        QCOMPARE(button->targetWindow(), shown.window.data());
    }
    // The buttons sit at the right end, the content below the bar.
    QCOMPARE(bar->button(BaseAction::Close)->geometry().right(), 599);
    QCOMPARE(shown.window->mainView->objectName(), QStringLiteral("mainView"));
    QCOMPARE(shown.window->mainView->geometry(), QRect(0, 29, 600, 371));
}

void TestToolbarWindow::glyphSizes_data()
{
    QTest::addColumn<QSize>("button");
    QTest::addColumn<bool>("big");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("g");
    QTest::addColumn<QPoint>("centre");
    QTest::newRow("title bar button") << QSize(46, 29) << false << 8 << 4 << QPoint(23, 15);
    QTest::newRow("title bar menu") << QSize(46, 29) << true << 8 << 6 << QPoint(23, 15);
    QTest::newRow("odd size made even") << QSize(40, 40) << false << 12 << 6 << QPoint(20, 21);
    QTest::newRow("wide button") << QSize(100, 35) << false << 10 << 5 << QPoint(50, 18);
}

void TestToolbarWindow::glyphSizes()
{
    QFETCH(QSize, button);
    QFETCH(bool, big);
    const CaptionGlyph glyph = captionGlyph(button.width(), button.height(), big);
    QTEST(glyph.s, "s");
    QTEST(glyph.g, "g");
    QTEST(QPoint(glyph.cx, glyph.cy), "centre");
}

void TestToolbarWindow::glyphsOnPixelGrid_data()
{
    QTest::addColumn<double>("dpr");
    QTest::addColumn<int>("pen");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("aligned");
    QTest::newRow("1x: pixel centres") << 1.0 << 1 << QPointF(4, 7) << QPointF(4.5, 7.5);
    QTest::newRow("2x: boundaries") << 2.0 << 2 << QPointF(4, 7) << QPointF(4, 7);
    QTest::newRow("3x: centres") << 3.0 << 3 << QPointF(1, 2) << QPointF(3.5 / 3, 6.5 / 3);
    QTest::newRow("1.5x: 2 px pen") << 1.5 << 2 << QPointF(3, 5) << QPointF(4 / 1.5, 7 / 1.5);
}

void TestToolbarWindow::glyphsOnPixelGrid()
{
    QFETCH(double, dpr);
    QFETCH(int, pen);
    QFETCH(QPointF, point);
    QFETCH(QPointF, aligned);
    const QPointF result = pixelAligned(point, dpr, pen);
    QVERIFY(qFuzzyCompare(result.x(), aligned.x()) && qFuzzyCompare(result.y(), aligned.y()));
    // A pen of `pen` device pixels about the result covers whole pixels.
    const double edge = result.x() * dpr - pen / 2.0;
    QVERIFY(qFuzzyCompare(edge + 1, std::round(edge) + 1));
}

void TestToolbarWindow::glyphsCrisp_data()
{
    QTest::addColumn<int>("action");
    QTest::newRow("minimise") << int(BaseAction::Minimize);
    QTest::newRow("maximise") << int(BaseAction::Maximize);
    QTest::newRow("menu") << int(BaseAction::Menu);
    QTest::newRow("top") << int(BaseAction::Top);
    QTest::newRow("close") << int(BaseAction::Close);
    QTest::newRow("back") << int(BaseAction::Back);
}

// A glyph is drawn in its full colour: every pixel of its straight strokes
// has it, and no pixel of the button is a grey between glyph and background,
// as a stroke smeared over two pixel rows or a smoothed slant would be.
void TestToolbarWindow::glyphsCrisp()
{
    QFETCH(int, action);
    QWidget host;
    host.resize(100, 40);
    auto* button = new BaseAction(&host, BaseAction::ActionFlag(action));
    button->setGeometry(0, 0, 46, 29);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QImage image = button->grab().toImage();
    const QColor background = image.pixelColor(0, 0);
    const QColor glyph =
        ::captionColors(BaseAction::ActionFlag(action), false, host.isActiveWindow(), false, false)
            .foreground;
    const CaptionGlyph sizes = captionGlyph(button->width(), button->height(), false);
    int solid = 0;
    for (const QLine& line : captionGlyphLines(BaseAction::ActionFlag(action), sizes, false)) {
        if (line.dx() != 0 && line.dy() != 0)
            continue; // a slanted stroke: checked by the colours below
        const QPoint step((line.dx() > 0) - (line.dx() < 0), (line.dy() > 0) - (line.dy() < 0));
        for (int i = 0; i <= qMax(qAbs(line.dx()), qAbs(line.dy())); ++i) {
            const QPoint p = line.p1() + i * step;
            QVERIFY2(
                image.pixelColor(p) == glyph,
                qPrintable(QStringLiteral("(%1, %2) %3 on %4, not %5")
                               .arg(p.x())
                               .arg(p.y())
                               .arg(image.pixelColor(p).name(), background.name(), glyph.name())));
            ++solid;
        }
    }
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            QVERIFY2(pixel == background || pixel == glyph,
                     qPrintable(QStringLiteral("(%1, %2) %3").arg(x).arg(y).arg(pixel.name())));
            inked += pixel == glyph;
        }
    }
    QVERIFY(inked >= 8);
    QVERIFY(action == BaseAction::Close || solid >= 8); // the cross has no straight stroke
}

void TestToolbarWindow::menuButtonForDownloadedTools_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("menu");
    QTest::newRow("no app") << 0 << false;
    QTest::newRow("built-in 1001") << 1001 << false;
    QTest::newRow("built-in 1999") << 1999 << false;
    QTest::newRow("first downloaded id 2000") << 2000 << false;
    QTest::newRow("downloaded 2001") << 2001 << true;
    QTest::newRow("downloaded 2417") << 2417 << true;
}

void TestToolbarWindow::menuButtonForDownloadedTools()
{
    QFETCH(int, id);
    QFETCH(bool, menu);
    static AppInfo record;
    record = appRecord(id);
    setAppInfoLookup([](int appId) { return appId == record.id ? &record : nullptr; });
    // (app id, source, new window) of each start.
    QVector<QVector<int>> starts;
    QWidget* startParent = nullptr;
    setStartAppHook([&](QWidget* parent, const AppInfo* info, int source, bool newWindow) {
        startParent = parent;
        starts << QVector<int>{info->id, source, int(newWindow)};
        return true;
    });

    ShownWindow shown(id);
    QVERIFY(shown.exposed);
    Toolbar* bar = shown.window->toolbar;
    BaseAction* button = bar->button(BaseAction::Menu);
    QCOMPARE(button != nullptr, menu);
    if (menu) {
        QCOMPARE(buttonOrder(bar).first(), int(BaseAction::Menu));
        QCOMPARE(button->size(), QSize(46, 29));
        QVERIFY(button->isBigIcon());
    }

    // A right click on the empty bar opens the new-window menu of downloaded tools.
    QTest::mouseClick(bar, Qt::RightButton, {}, QPoint(150, 20));
    auto* popup = qobject_cast<AppMenu*>(QApplication::activePopupWidget());
    QCOMPARE(popup != nullptr, menu);
    if (!menu)
        return;
    QCOMPARE(popup->actions().size(), 1);
    QCOMPARE(popup->actions().first()->text(), QStringLiteral("Open New Window"));
    QVERIFY(!popup->actions().first()->icon().isNull());
    popup->actions().first()->trigger();
    QCOMPARE(starts, (QVector<QVector<int>>{{id, 0, 1}}));
    QCOMPARE(startParent, shown.window.data());
    popup->close();

    // The menu button opens the same menu under itself.
    QTest::mouseClick(button, Qt::LeftButton);
    popup = qobject_cast<AppMenu*>(QApplication::activePopupWidget());
    QVERIFY(popup);
    const QPoint under = popup->pos() - button->mapToGlobal(button->rect().bottomLeft());
    QVERIFY2(under.x() >= 0 && under.x() <= 4 && under.y() >= 0 && under.y() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(under.x()).arg(under.y())));
    popup->close();
}

void TestToolbarWindow::topToggledTwice()
{
    ShownWindow shown;
    QVERIFY(shown.exposed);
    ToolbarWindow* window = shown.window;
    BaseAction* top = window->toolbar->button(BaseAction::Top);
    QCOMPARE(top->toolTip(), QStringLiteral("Top"));

    QTest::mouseClick(top, Qt::LeftButton);
    QVERIFY(window->isTopHint());
    QVERIFY(top->isPinned());
    QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(window->config.getInt("__stay_top"), 1);

    QTest::mouseClick(top, Qt::LeftButton);
    QVERIFY(!window->isTopHint());
    QVERIFY(!top->isPinned());
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(window->config.getInt("__stay_top"), 0);
    QVERIFY(window->isVisible());

    // Stored, too: a new window of the tool reads 0.
    ToolbarWindow again(appRecord(1001));
    QCOMPARE(again.config.getInt("__stay_top", -1), 0);

    // A change by the program (restoring) moves the button along.
    window->setTopHint(true);
    QVERIFY(top->isPinned());
}

void TestToolbarWindow::captionDragStartsMove()
{
    ShownWindow shown;
    QVERIFY(shown.exposed);
    const QPoint start = shown.emptyTitleBar();
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    QTest::mousePress(shown.handle(), Qt::LeftButton, {}, start);
    QTest::mouseMove(shown.handle(), start + QPoint(distance - 1, 0));
    QCOMPARE(shown.moves.moves, 0);
    QTest::mouseMove(shown.handle(), start + QPoint(distance + 10, 0));
    QCOMPARE(shown.moves.moves, 1);
    QTest::mouseRelease(shown.handle(), Qt::LeftButton, {}, start + QPoint(distance + 10, 0));

    // On the content area a drag moves nothing.
    QTest::mousePress(shown.handle(), Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(shown.handle(), QPoint(260, 200));
    QTest::mouseRelease(shown.handle(), Qt::LeftButton, {}, QPoint(260, 200));
    QCOMPARE(shown.moves.moves, 1);
    QVERIFY(shown.moves.resizes.isEmpty());
    QVERIFY(!shown.window->isMaximized());
}

void TestToolbarWindow::titleBarDoubleClick_data()
{
    QTest::addColumn<int>("secondReleaseOffset");
    QTest::addColumn<bool>("maximized");
    QTest::newRow("in place") << 0 << true;
    QTest::newRow("31 px (961)") << 31 << true;
    QTest::newRow("32 px (1024)") << 32 << false;
}

void TestToolbarWindow::titleBarDoubleClick()
{
    QFETCH(int, secondReleaseOffset);
    ShownWindow shown;
    QVERIFY(shown.exposed);
    const QPoint at = shown.emptyTitleBar();
    const QPoint end = at + QPoint(secondReleaseOffset, 0);
    static int time = 100000;
    time += 10000;
    sendMouse(shown.handle(), QEvent::MouseButtonPress, at, Qt::LeftButton, time);
    sendMouse(shown.handle(), QEvent::MouseButtonRelease, at, Qt::NoButton, time + 20);
    sendMouse(shown.handle(), QEvent::MouseButtonPress, at, Qt::LeftButton, time + 60);
    sendMouse(shown.handle(), QEvent::MouseMove, end, Qt::LeftButton, time + 70);
    sendMouse(shown.handle(), QEvent::MouseButtonRelease, end, Qt::NoButton, time + 80);
    QTEST(shown.window->isMaximized(), "maximized");
    // The second press of a double click starts no move, dragged or not.
    QCOMPARE(shown.moves.moves, 0);

    if (shown.window->isMaximized()) {
        // A middle click restores; the maximised window still moves by its caption.
        QTest::mouseClick(shown.handle(), Qt::MiddleButton, {}, at);
        QVERIFY(!shown.window->isMaximized());
    }
}

void TestToolbarWindow::closeButtonNearTopEdgeTakesClick()
{
    ShownWindow shown;
    QVERIFY(shown.exposed);
    BaseAction* close = shown.window->toolbar->button(BaseAction::Close);
    // 5 px below the top edge, 30 px from the right: over the button, in the
    // top resize border, outside the corner.
    const QPoint at(600 - 30, 5);
    QCOMPARE(shown.window->childAt(at), close);
    QTest::mouseMove(shown.handle(), at);
    QVERIFY(close->isHover());
    QCOMPARE(close->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(shown.handle(), Qt::LeftButton, {}, at);
    QVERIFY(shown.moves.resizes.isEmpty());
    QTRY_VERIFY(shown.window.isNull()); // closed and deleted
}

void TestToolbarWindow::closeButtonInResizeCornerResizes()
{
    ShownWindow shown;
    QVERIFY(shown.exposed);
    BaseAction* close = shown.window->toolbar->button(BaseAction::Close);
    const QPoint corner(600 - 4, 4);
    QCOMPARE(shown.window->childAt(corner), close);
    QTest::mouseMove(shown.handle(), QPoint(600 - 20, 20));
    QVERIFY(close->isHover());
    QTest::mouseMove(shown.handle(), corner);
    QVERIFY(shown.window->captionButtonHit);
    QVERIFY(!close->isHover());
    QCOMPARE(close->cursor().shape(), Qt::SizeBDiagCursor);

    QTest::mousePress(shown.handle(), Qt::LeftButton, {}, corner);
    QCOMPARE(shown.moves.resizes, (QVector<Qt::Edges>{Qt::TopEdge | Qt::RightEdge}));
    QVERIFY(!close->isPressed());
    QTest::mouseRelease(shown.handle(), Qt::LeftButton, {}, corner);
    QVERIFY(shown.window);
    QVERIFY(shown.window->isVisible());

    // A window that cannot be resized has no zones at all.
    shown.window->setResizeable(false);
    QVERIFY(shown.window->isVisible());
    QCOMPARE(shown.window->hitTest(shown.window->mapToGlobal(corner)).zone,
             platform::FrameZone::None);
    QCOMPARE(shown.window->hitTest(shown.window->mapToGlobal(QPoint(300, 395))).zone,
             platform::FrameZone::None);
    QCOMPARE(shown.window->hitTest(shown.window->mapToGlobal(shown.emptyTitleBar())).zone,
             platform::FrameZone::Caption);
}

void TestToolbarWindow::popupCloseGuardsTheHitTest()
{
    ShownWindow shown;
    QVERIFY(shown.exposed);
    const QPoint caption = shown.window->mapToGlobal(shown.emptyTitleBar());
    popupClosedPending = true;
    popupClosedAt = currentMSecsSinceEpoch() - 50;
    QCOMPARE(shown.window->hitTest(caption).zone, platform::FrameZone::None);
    QVERIFY(popupClosedPending);
    // The press that closed a popup does not start a move.
    QTest::mousePress(shown.handle(), Qt::LeftButton, {}, shown.emptyTitleBar());
    QTest::mouseMove(shown.handle(), shown.emptyTitleBar() + QPoint(40, 0));
    QTest::mouseRelease(shown.handle(), Qt::LeftButton, {}, shown.emptyTitleBar() + QPoint(40, 0));
    QCOMPARE(shown.moves.moves, 0);

    popupClosedAt = currentMSecsSinceEpoch() - 250;
    QCOMPARE(shown.window->hitTest(caption).zone, platform::FrameZone::Caption);
    QVERIFY(!popupClosedPending);
}

void TestToolbarWindow::maximizeButtonFollowsState()
{
    ShownWindow shown;
    QVERIFY(shown.exposed);
    BaseAction* maximize = shown.window->toolbar->button(BaseAction::Maximize);
    QCOMPARE(maximize->toolTip(), QStringLiteral("Maximize"));
    QTest::mouseClick(maximize, Qt::LeftButton);
    QVERIFY(shown.window->isMaximized());
    QCOMPARE(maximize->toolTip(), QStringLiteral("Restore"));
    QVERIFY(!maximize->isHover());
    QTest::mouseClick(maximize, Qt::LeftButton);
    QVERIFY(!shown.window->isMaximized());
    QCOMPARE(maximize->toolTip(), QStringLiteral("Maximize"));

    BaseAction* minimize = shown.window->toolbar->button(BaseAction::Minimize);
    QCOMPARE(minimize->toolTip(), QStringLiteral("Minimize"));
    QTest::mouseClick(minimize, Qt::LeftButton);
    QVERIFY(shown.window->isMinimized());
}

void TestToolbarWindow::captionColors_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("hovering");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("foreground");
    QTest::newRow("inactive minimise")
        << int(BaseAction::Minimize) << false << false << false << false << "#30808080"
        << "#888888";
    QTest::newRow("inactive maximise, dark")
        << int(BaseAction::Maximize) << true << false << true << false << "#50808080"
        << "#888888";
    QTest::newRow("inactive close")
        << int(BaseAction::Close) << false << false << false << false << "#e81123"
        << "#888888";
    QTest::newRow("hovered close")
        << int(BaseAction::Close) << false << true << true << false << "#e81123"
        << "#ffffff";
    QTest::newRow("active close, dark")
        << int(BaseAction::Close) << true << true << false << false << "#e81123"
        << "#ffffff";
    QTest::newRow("pinned top") << int(BaseAction::Top) << false << true << false << true
                                << "#faa725"
                                << "#ffffff";
    QTest::newRow("hovered pinned top, dark")
        << int(BaseAction::Top) << true << true << true << true << "#faa725"
        << "#dddddd";
    QTest::newRow("hovered top, light")
        << int(BaseAction::Top) << false << false << true << false << "#30808080"
        << "#000000";
    QTest::newRow("back ignores activity")
        << int(BaseAction::Back) << true << false << false << false << "#50808080"
        << "#ffffff";
}

void TestToolbarWindow::captionColors()
{
    QFETCH(int, action);
    QFETCH(bool, dark);
    QFETCH(bool, active);
    QFETCH(bool, hovering);
    QFETCH(bool, pinned);
    const CaptionColors colors =
        ::captionColors(BaseAction::ActionFlag(action), dark, active, hovering, pinned);
    QTEST(colorToText(colors.background), "background");
    QTEST(colorToText(colors.foreground), "foreground");
}

void TestToolbarWindow::backButtonClosesItsParentOnceEnabled()
{
    QWidget host;
    host.resize(200, 100);
    QPointer<BaseWidget> page = new BaseWidget(&host);
    page->resize(200, 100);
    auto* back = new BaseAction(page, BaseAction::Back);
    back->setGeometry(0, 0, 40, 30);
    QCOMPARE(back->toolTip(), QStringLiteral("Back"));
    QCOMPARE(back->targetWindow(), nullptr);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTest::mouseClick(back, Qt::LeftButton);
    QVERIFY(page->isVisible());
    back->enableAction();
    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_VERIFY(page.isNull());

    // A Top button without a window only toggles itself.
    auto* top = new BaseAction(&host, BaseAction::Top);
    top->setGeometry(50, 0, 40, 30);
    top->show();
    QTest::mouseClick(top, Qt::LeftButton);
    QVERIFY(top->isPinned());
    QVERIFY(!host.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void TestToolbarWindow::actionWithoutTarget_data()
{
    QTest::addColumn<int>("action");
    QTest::newRow("close") << int(BaseAction::Close);
    QTest::newRow("maximize") << int(BaseAction::Maximize);
    QTest::newRow("minimize") << int(BaseAction::Minimize);
    QTest::newRow("top") << int(BaseAction::Top);
}

// Made by a script without a target, a button has nothing to act on; a
// click leaves it as it was (a Top button still toggles its own pin).
void TestToolbarWindow::actionWithoutTarget()
{
    QFETCH(int, action);
    std::unique_ptr<QObject> made(BaseAction::staticMetaObject.newInstance(
        Q_ARG(QWidget*, nullptr), Q_ARG(BaseAction::ActionFlag, BaseAction::ActionFlag(action))));
    auto* button = qobject_cast<BaseAction*>(made.get());
    QVERIFY(button);
    button->resize(40, 30);
    button->show();
    QVERIFY(QTest::qWaitForWindowExposed(button));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 15));
    QVERIFY(button->isVisible());
    QCOMPARE(button->windowState(), Qt::WindowNoState);
    QVERIFY(!button->isPressed());
    QCOMPARE(button->isPinned(), action == BaseAction::Top);
}

void TestToolbarWindow::bandFollowsWindow()
{
    QVERIFY(platform::hasCompositor()); // the offscreen platform composes
    ShownWindow shown;
    QVERIFY(shown.exposed);
    ResizeHelperWindow* band = shown.window->resizeHelper;
    QVERIFY(band->isVisible());
    QCOMPARE(band->geometry(), shown.window->frameGeometry().adjusted(-16, -16, 16, 16));
    QVERIFY(!band->testAttribute(Qt::WA_DeleteOnClose));

    shown.window->move(300, 200);
    QTRY_COMPARE(band->geometry(), QRect(300 - 16, 200 - 16, 600 + 32, 400 + 32));
    shown.window->showMaximized();
    QTRY_VERIFY(!band->isVisible());
    shown.window->showNormal();
    QTRY_VERIFY(band->isVisible());
    shown.window->hide();
    QVERIFY(!band->isVisible());

    // The band follows stay on top.
    shown.window->show();
    shown.window->setTopHint(true);
    QVERIFY(band->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(band->isVisible());
}

void TestToolbarWindow::bandResize_data()
{
    // Window (100, 100) 400 x 300, minimum 200 x 150, maximum 500 x 400.
    QTest::addColumn<int>("region");
    QTest::addColumn<QPoint>("q");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<QRect>("expected");
    const QSize max(500, 400);
    QTest::newRow("right wider") << int(platform::FrameZone::Right) << QPoint(550, 0) << max
                                 << QRect(100, 100, 450, 300);
    QTest::newRow("right past maximum")
        << int(platform::FrameZone::Right) << QPoint(900, 0) << max << QRect(100, 100, 500, 300);
    QTest::newRow("right below minimum")
        << int(platform::FrameZone::Right) << QPoint(150, 0) << max << QRect(100, 100, 200, 300);
    QTest::newRow("left keeps the right edge")
        << int(platform::FrameZone::Left) << QPoint(350, 0) << max << QRect(300, 100, 200, 300);
    QTest::newRow("left past maximum")
        << int(platform::FrameZone::Left) << QPoint(-200, 0) << max << QRect(0, 100, 500, 300);
    QTest::newRow("top keeps the bottom edge")
        << int(platform::FrameZone::Top) << QPoint(0, 390) << max << QRect(100, 250, 400, 150);
    QTest::newRow("bottom-right both") << int(platform::FrameZone::BottomRight) << QPoint(560, 460)
                                       << max << QRect(100, 100, 460, 360);
    QTest::newRow("top-left past both limits")
        << int(platform::FrameZone::TopLeft) << QPoint(-500, -500) << max << QRect(0, 0, 500, 400);
    QTest::newRow("maximum below the current size")
        << int(platform::FrameZone::BottomRight) << QPoint(900, 900) << QSize(300, 200)
        << QRect(100, 100, 400, 300);
}

void TestToolbarWindow::bandResize()
{
    QFETCH(int, region);
    QFETCH(QPoint, q);
    QFETCH(QSize, maximum);
    QTEST(bandResizedGeometry(QRect(100, 100, 400, 300), platform::FrameZone(region), q,
                              QSize(200, 150), maximum),
          "expected");
}

void TestToolbarWindow::bandShadow()
{
    QCOMPARE(shadowAlphas(16, 0),
             (QVector<int>{41, 35, 29, 25, 20, 16, 13, 10, 7, 5, 4, 2, 1, 0, 0, 0}));
}

void TestToolbarWindow::scriptInterface_data()
{
    QTest::addColumn<const QMetaObject*>("meta");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QStringList>("constructors");
    QTest::newRow("ToolbarWindow")
        << &ToolbarWindow::staticMetaObject
        << QStringList{"public slot void onTitleBarDestroyed()",
                       "public slot void showFullScreen()", "public slot void setResizeable(bool)",
                       "public slot void setResizeable()"}
        << QStringList{};
    QTest::newRow("BaseToolbarWindow")
        << &BaseToolbarWindow::staticMetaObject << QStringList{} << QStringList{};
    QTest::newRow("Toolbar") << &Toolbar::staticMetaObject
                             << QStringList{"public slot void setCustomerStyle(QString)",
                                            "public slot void toggleTheme()"}
                             << QStringList{};
    QTest::newRow("BaseAction") << &BaseAction::staticMetaObject
                                << QStringList{"public slot bool sendCustomerEvent(CustomerEvent*)",
                                               "public slot void enableAction()",
                                               "public slot BaseAction::ActionFlag action()"}
                                << QStringList{
                                       "BaseAction(QWidget*,BaseAction::ActionFlag,bool,bool)",
                                       "BaseAction(QWidget*,BaseAction::ActionFlag,bool)",
                                       "BaseAction(QWidget*,BaseAction::ActionFlag)"};
}

void TestToolbarWindow::scriptInterface()
{
    QFETCH(const QMetaObject*, meta);
    QTEST(testsupport::ownMethods(*meta), "methods");
    QTEST(testsupport::constructors(*meta), "constructors");
}

int main(int argc, char* argv[])
{
    return testsupport::execTestClasses(
        argc, argv, {[]() -> QObject* { return new TestToolbarWindow; }, createPagesTest});
}

#include "tst_toolbarwindow.moc"
