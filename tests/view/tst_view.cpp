#include "core/data/globals.h"
#include "support/scopeddpi.h"
#include "support/testenvironment.h"
#include "view/bridges.h"
#include "view/clickstate.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QTextBrowser>
#include <QWindow>
#include <QtTest>

#include <limits>
#include <memory>
#include <optional>

namespace {

// A view that counts the per-class hooks.
class HookCounter final : public _BaseWidget
{
public:
    using _BaseWidget::_BaseWidget;

    int themeToggles = 0;
    QList<bool> toggledDark; // darkTheme at each toggle
    int scaleCalls = 0;
    int screenChanges = 0;

    void toggleTheme() override
    {
        ++themeToggles;
        toggledDark << darkTheme;
    }
    void applyScale() override { ++scaleCalls; }
    void onScreenChanged() override
    {
        ++screenChanges;
        _BaseWidget::onScreenChanged();
    }
};

// Delivers an event to the view's own event() without QApplication's routing
// (which sends drag moves and drops only to an accepted drag target).
bool deliver(QWidget& view, QEvent* e)
{
    return static_cast<QObject&>(view).event(e);
}

void sendMouse(QWidget& view, QEvent::Type type, Qt::MouseButton button, QPoint local,
               qint64 timestamp)
{
    const QPoint globalOffset(300, 200);
    QMouseEvent e(type, local, local + globalOffset, button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    e.setTimestamp(ulong(timestamp));
    QApplication::sendEvent(&view, &e);
}

void resetClickState()
{
    pressPositions.clear();
    lastReleaseTimestamp = 0;
    lastReleaseButton = 0;
    isDoubleClick = false;
    clickDistance2 = 0;
}

} // namespace

// One press and release on a 100 x 100 view (local points).
struct Click
{
    Qt::MouseButton button;
    QPoint press;
    QPoint release;
    qint64 releaseTime;
};
using Clicks = QVector<Click>;
Q_DECLARE_METATYPE(Clicks)

// Records which view signals fire, by signal name.
class SignalLog final : public QObject
{
    Q_OBJECT

public:
    QStringList names;

    void listen(QObject* view)
    {
        const QMetaObject* meta = view->metaObject();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("hit(ViewEvent*)"));
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                connect(view, meta->method(i), this, slot);
        }
    }

public Q_SLOTS:
    void hit(ViewEvent*)
    {
        names << QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name());
    }
};

class TestView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void autoSizeParsing_data();
    void autoSizeParsing();
    void sizeInPixelsRule_data();
    void sizeInPixelsRule();
    void applySizesOrderAndNegatives();
    void rescaleOnDpiChange_data();
    void rescaleOnDpiChange();
    void fontRepolishOnScreenChange_data();
    void fontRepolishOnScreenChange();
    void marginsAndPaddings_data();
    void marginsAndPaddings();

    void eachFlagGatesItsSignal_data();
    void eachFlagGatesItsSignal();
    void mousePressOrder();
    void receiverChangesWrappedEvent();
    void dragAndDrop_data();
    void dragAndDrop();
    void themeToggledOncePerChange();
    void firstPaintRestylesForTheThemeThen_data();
    void firstPaintRestylesForTheThemeThen();
    void eventAnswersAsQt_data();
    void eventAnswersAsQt();
    void windowScreenChangeReachesEachView();

    void clickDetection_data();
    void clickDetection();
    void repeatedReleaseKeepsAnswer();
    void clickGlobalsNeedAClickCallback();
    void performDoubleClick_data();
    void performDoubleClick();

    void viewEventAccessors_data();
    void viewEventAccessors();

private:
    QList<const QMetaObject*> m_bridges;
};

void TestView::initTestCase()
{
    QApplication::setDoubleClickInterval(400);
    m_bridges = {&BaseWindow::staticMetaObject,       &_BaseButton::staticMetaObject,
                 &_BaseCheckBox::staticMetaObject,    &_BaseComboView::staticMetaObject,
                 &_BaseDivider::staticMetaObject,     &_BaseInput::staticMetaObject,
                 &_BaseLabel::staticMetaObject,       &_BaseLineInput::staticMetaObject,
                 &_BasePlainInput::staticMetaObject,  &_BasePopupView::staticMetaObject,
                 &_BaseRadioButton::staticMetaObject, &_BaseSlideView::staticMetaObject,
                 &_BaseTabView::staticMetaObject,     &_BaseWidget::staticMetaObject,
                 &_DateEdit::staticMetaObject,        &_DateTimeEdit::staticMetaObject,
                 &_QProgressBar::staticMetaObject,    &_QScrollArea::staticMetaObject,
                 &_StackedView::staticMetaObject,     &_TableView::staticMetaObject,
                 &_TextBrowser::staticMetaObject,     &_TimeEdit::staticMetaObject};
}

void TestView::init()
{
    resetClickState();
}

// --- Sizes ------------------------------------------------------------------

void TestView::autoSizeParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("value");

    const int outOfRange = std::numeric_limits<int>::min();
    QTest::newRow("px suffix") << "12px" << int(px) << 12;
    QTest::newRow("pt suffix") << "12pt" << int(pt) << 12;
    QTest::newRow("no suffix is pt") << "12" << int(pt) << 12;
    QTest::newRow("fraction truncated") << "12.9" << int(pt) << 12;
    QTest::newRow("negative toward zero") << "-3.5pt" << int(pt) << -3;
    QTest::newRow("small negative is 0") << "-0.5px" << int(px) << 0;
    QTest::newRow("garbage") << "abc" << int(pt) << 0;
    QTest::newRow("empty") << "" << int(pt) << 0;
    QTest::newRow("upper-case suffix") << "12PX" << int(pt) << 0;
    QTest::newRow("suffix only") << "px" << int(px) << 0;
    QTest::newRow("largest int") << "2147483647px" << int(px) << 2147483647;
    QTest::newRow("just beyond int") << "2147483648" << int(pt) << outOfRange;
    QTest::newRow("far beyond int") << "1e12pt" << int(pt) << outOfRange;
    QTest::newRow("far below int") << "-1e12px" << int(px) << outOfRange;
    QTest::newRow("infinity") << "inf" << int(pt) << outOfRange;
}

void TestView::autoSizeParsing()
{
    QFETCH(QString, text);
    QFETCH(int, unit);
    QFETCH(int, value);

    const AutoSize size(text);
    QCOMPARE(int(size.unit), unit);
    QCOMPARE(size.value, value);
}

void TestView::sizeInPixelsRule_data()
{
    QTest::addColumn<AutoSize>("size");
    QTest::addColumn<int>("pixels");

    QTest::newRow("pt converted") << AutoSize(pt, 12) << 16;
    QTest::newRow("pt truncated") << AutoSize(pt, 20) << 26;
    QTest::newRow("px as it stands") << AutoSize(px, 12) << 12;
    QTest::newRow("pt 0") << AutoSize(pt, 0) << 0;
    QTest::newRow("unset pt stays unset") << AutoSize(pt, -1) << -1;
    QTest::newRow("negative px") << AutoSize(px, -5) << -5;
}

// The one rule behind size limits, margins, layout spacings and header sizes.
void TestView::sizeInPixelsRule()
{
    QFETCH(AutoSize, size);
    QFETCH(int, pixels);

    testsupport::ScopedDpi dpi(96);
    QCOMPARE(sizeInPixels(size), pixels);
    _BaseWidget view;
    QCOMPARE(sizeInPixels(size, &view), pixels);
}

void TestView::applySizesOrderAndNegatives()
{
    testsupport::ScopedDpi dpi(96);
    QCOMPARE(AutoSize(), AutoSize(pt, -1));

    // The minimum, applied after the fixed width, lowers that bound only.
    _BaseWidget bounded;
    bounded.setWidth(100, px);
    bounded.setMinWidth(50, px);
    QCOMPARE(bounded.minimumWidth(), 50);
    QCOMPARE(bounded.maximumWidth(), 100);

    // 0 is applied, negatives are stored and never applied.
    _BaseWidget zero;
    zero.setWidth(QStringLiteral("0"));
    QCOMPARE(zero.minimumWidth(), 0);
    QCOMPARE(zero.maximumWidth(), 0);
    _BaseWidget unset;
    unset.setWidth(QStringLiteral("-1"));
    unset.setMaxHeight(QStringLiteral("1e12"));
    QCOMPARE(unset.autoWidth, AutoSize(pt, -1));
    QCOMPARE(unset.autoMaxHeight.value, std::numeric_limits<int>::min());
    QCOMPARE(unset.maximumWidth(), QWIDGETSIZE_MAX);
    QCOMPARE(unset.maximumHeight(), QWIDGETSIZE_MAX);

    // Every limit is written again when another one changes.
    _BaseWidget again;
    again.setHeight(30, px);
    again.QWidget::setMaximumHeight(500);
    again.setMinSize(10, 20, px);
    QCOMPARE(again.minimumSize(), QSize(10, 20));
    QCOMPARE(again.maximumHeight(), 30);

    // The string forms reach the AutoSize forms, pt converted at 96 dpi.
    _BaseWidget strings;
    strings.setSize(QStringLiteral("30pt"), QStringLiteral("12px"));
    QCOMPARE(strings.autoWidth, AutoSize(pt, 30));
    QCOMPARE(strings.size(), QSize(40, 12));
}

void TestView::rescaleOnDpiChange_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("direct call") << "call";
    QTest::newRow("screen change event") << "event";
    QTest::newRow("screen DPI signal") << "signal";
}

void TestView::rescaleOnDpiChange()
{
    QFETCH(QString, trigger);

    auto view = std::make_unique<HookCounter>();
    {
        testsupport::ScopedDpi dpi(96);
        view->setHeight(20, pt);
    }
    QCOMPARE(view->height(), 26); // 96 * 20 / 72 = 26.67
    QCOMPARE(view->scaleCalls, 0);

    testsupport::ScopedDpi dpi(144);
    if (trigger == QLatin1String("call")) {
        view->onScreenChanged();
    } else if (trigger == QLatin1String("event")) {
        QEvent screenChange(QEvent::ScreenChangeInternal);
        QCOMPARE(int(screenChange.type()), 216);
        QApplication::sendEvent(view.get(), &screenChange);
    } else {
        emit QGuiApplication::primaryScreen()->logicalDotsPerInchChanged(144);
    }
    QCOMPARE(view->height(), 40);
    QCOMPARE(view->scaleCalls, 1);

    // The screen connection ends with the view.
    view.reset();
    emit QGuiApplication::primaryScreen()->logicalDotsPerInchChanged(144);
}

void TestView::fontRepolishOnScreenChange_data()
{
    QTest::addColumn<bool>("pixelFont");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("rescaleFont");
    QTest::addColumn<bool>("repolished");

    const QString sheet = QStringLiteral("QWidget{color:red}");
    QTest::newRow("point font with a sheet") << false << sheet << true << true;
    QTest::newRow("pixel font") << true << sheet << true << false;
    QTest::newRow("no sheet") << false << QString() << true << false;
    QTest::newRow("font rescaling off") << false << sheet << false << false;
}

void TestView::fontRepolishOnScreenChange()
{
    QFETCH(bool, pixelFont);
    QFETCH(QString, sheet);
    QFETCH(bool, rescaleFont);
    QFETCH(bool, repolished);

    HookCounter view;
    QFont font = view.font();
    if (pixelFont)
        font.setPixelSize(14);
    else
        font.setPointSize(10);
    view.QWidget::setFont(font);
    view.QWidget::setStyleSheet(sheet);
    view.rescaleFont = rescaleFont;
    view.ensurePolished();
    view.setMinHeight(10, px);
    view.QWidget::setMinimumHeight(0);

    int styleChanges = 0;
    view.eventCallback = [&styleChanges](QEvent* e) {
        if (e->type() == QEvent::StyleChange)
            ++styleChanges;
    };
    view.onScreenChanged();

    QCOMPARE(styleChanges > 0, repolished);
    QCOMPARE(view.styleSheet(), sheet);
    QCOMPARE(view.minimumHeight(), 10);
    QCOMPARE(view.scaleCalls, 1);
}

void TestView::marginsAndPaddings_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<QMargins>("paddings");

    const QMargins preset(2, 2, 2, 2);
    const QMargins none;
    const auto s = [](const char* text) { return QVariant(QString::fromLatin1(text)); };
    QTest::newRow("int margin is pt")
        << QByteArray("setMargins") << QVariantList{6} << QMargins(8, 8, 8, 8) << none;
    QTest::newRow("px text") << QByteArray("setMargins") << QVariantList{s("6px")}
                             << QMargins(6, 6, 6, 6) << none;
    QTest::newRow("bare text is pt")
        << QByteArray("setMargins") << QVariantList{s("6")} << QMargins(8, 8, 8, 8) << none;
    QTest::newRow("four ints") << QByteArray("setMargins") << QVariantList{1, 2, 3, 4}
                               << QMargins(1, 2, 4, 5) << none;
    QTest::newRow("negative int converts")
        << QByteArray("setMargins") << QVariantList{-6} << QMargins(-8, -8, -8, -8) << none;
    QTest::newRow("four texts") << QByteArray("setMargins")
                                << QVariantList{s("3px"), s("6"), s("-6"), s("abc")}
                                << QMargins(3, 8, -6, 0) << none;
    QTest::newRow("int padding") << QByteArray("setPaddings") << QVariantList{3} << preset
                                 << QMargins(4, 4, 4, 4);
    QTest::newRow("pt text padding") << QByteArray("setPaddings") << QVariantList{s("8pt")}
                                     << preset << QMargins(10, 10, 10, 10);
    QTest::newRow("four int paddings")
        << QByteArray("setPaddings") << QVariantList{1, 2, 3, 4} << preset << QMargins(1, 2, 4, 5);
    QTest::newRow("four text paddings")
        << QByteArray("setPaddings") << QVariantList{s("1px"), s("2pt"), s("3"), s("4px")} << preset
        << QMargins(1, 2, 4, 4);
}

// Through each bridge class's meta-object, as scripts call them.
void TestView::marginsAndPaddings()
{
    QFETCH(QByteArray, slot);
    QFETCH(QVariantList, args);
    QFETCH(QMargins, margins);
    QFETCH(QMargins, paddings);

    testsupport::ScopedDpi dpi(96);
    QGenericArgument a[4];
    for (int i = 0; i < args.size(); ++i)
        a[i] = QGenericArgument(args[i].typeName(), args[i].constData());

    for (const QMetaObject* meta : qAsConst(m_bridges)) {
        std::unique_ptr<QObject> object(meta->newInstance(Q_ARG(QWidget*, nullptr)));
        QVERIFY2(object, meta->className());
        auto* view = static_cast<QWidget*>(object.get());
        view->setContentsMargins(2, 2, 2, 2);
        // Read negative margins as they were set, not raised to the safe area.
        view->setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);

        QVERIFY2(QMetaObject::invokeMethod(view, slot.constData(), a[0], a[1], a[2], a[3]),
                 meta->className());
        QMargins read(-1, -1, -1, -1);
        QVERIFY(QMetaObject::invokeMethod(view, "contentsPaddings", Q_RETURN_ARG(QMargins, read)));
        if (view->contentsMargins() != margins || read != paddings)
            QFAIL(meta->className());
    }
}

// --- Event bridge -------------------------------------------------------------

void TestView::eachFlagGatesItsSignal_data()
{
    QTest::addColumn<QByteArray>("setter");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("kind");

    const char* rows[][3] = {
        {"setAcceptResize", "resized", "resize"},
        {"setAcceptEvent", "onEvent", "user"},
        {"setAcceptMousePress", "mousePressed", "mousePress"},
        {"setAcceptMouseRelease", "mouseReleased", "mouseRelease"},
        {"setAcceptMouseDoubleClick", "mouseDoubleClicked", "mouseDoubleClick"},
        {"setAcceptMouseMove", "mouseMoved", "mouseMove"},
        {"setAcceptWheel", "onWheel", "wheel"},
        {"setAcceptKeyPress", "keyPressed", "keyPress"},
        {"setAcceptKeyRelease", "keyReleased", "keyRelease"},
        {"setAcceptFocusIn", "onFocusIn", "focusIn"},
        {"setAcceptFocusOut", "onFocusOut", "focusOut"},
        {"setAcceptEnter", "entered", "enter"},
        {"setAcceptLeave", "leaved", "leave"},
        {"setAcceptContextMenu", "onContextMenu", "contextMenu"},
        {"setAcceptTablet", "onTablet", "tablet"},
        {"setAcceptAction", "onAction", "action"},
        {"setAcceptDragEnter", "dragEntered", "dragEnter"},
        {"setAcceptDragMove", "dragMoved", "dragMove"},
        {"setAcceptDragLeave", "dragLeaved", "dragLeave"},
        {"setAcceptMove", "moved", "move"},
        {"setAcceptDrop", "dropped", "drop"},
    };
    for (const auto& row : rows)
        QTest::newRow(row[1]) << QByteArray(row[0]) << QString::fromLatin1(row[1])
                              << QString::fromLatin1(row[2]);
}

void TestView::eachFlagGatesItsSignal()
{
    QFETCH(QByteArray, setter);
    QFETCH(QString, signal);
    QFETCH(QString, kind);

    QMimeData mime;
    mime.setText(QStringLiteral("x"));
    QAction action(nullptr);
    const QPointF p(5, 5);
    const auto make = [&]() -> std::unique_ptr<QEvent> {
        const Qt::MouseButton left = Qt::LeftButton;
        if (kind == QLatin1String("resize"))
            return std::make_unique<QResizeEvent>(QSize(5, 5), QSize(1, 1));
        if (kind == QLatin1String("user"))
            return std::make_unique<QEvent>(QEvent::User);
        if (kind == QLatin1String("mousePress"))
            return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, p, left, left,
                                                 Qt::NoModifier);
        if (kind == QLatin1String("mouseRelease"))
            return std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, p, left, Qt::NoButton,
                                                 Qt::NoModifier);
        if (kind == QLatin1String("mouseDoubleClick"))
            return std::make_unique<QMouseEvent>(QEvent::MouseButtonDblClick, p, left, left,
                                                 Qt::NoModifier);
        if (kind == QLatin1String("mouseMove"))
            return std::make_unique<QMouseEvent>(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton,
                                                 Qt::NoModifier);
        if (kind == QLatin1String("wheel"))
            return std::make_unique<QWheelEvent>(p, p, QPoint(), QPoint(0, 120), Qt::NoButton,
                                                 Qt::NoModifier, Qt::NoScrollPhase, false);
        if (kind == QLatin1String("keyPress"))
            return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        if (kind == QLatin1String("keyRelease"))
            return std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
        if (kind == QLatin1String("focusIn"))
            return std::make_unique<QFocusEvent>(QEvent::FocusIn);
        if (kind == QLatin1String("focusOut"))
            return std::make_unique<QFocusEvent>(QEvent::FocusOut);
        if (kind == QLatin1String("enter"))
            return std::make_unique<QEnterEvent>(p, p, p);
        if (kind == QLatin1String("leave"))
            return std::make_unique<QEvent>(QEvent::Leave);
        if (kind == QLatin1String("contextMenu"))
            return std::make_unique<QContextMenuEvent>(QContextMenuEvent::Mouse, p.toPoint());
        if (kind == QLatin1String("tablet"))
            return std::make_unique<QTabletEvent>(QEvent::TabletPress, p, p, 0, 0, 0.5, 0, 0, 0, 0,
                                                  0, Qt::NoModifier, 1, left, left);
        if (kind == QLatin1String("action"))
            return std::make_unique<QActionEvent>(QEvent::ActionAdded, &action);
        if (kind == QLatin1String("dragEnter"))
            return std::make_unique<QDragEnterEvent>(p.toPoint(), Qt::CopyAction, &mime, left,
                                                     Qt::NoModifier);
        if (kind == QLatin1String("dragMove"))
            return std::make_unique<QDragMoveEvent>(p.toPoint(), Qt::CopyAction, &mime, left,
                                                    Qt::NoModifier);
        if (kind == QLatin1String("dragLeave"))
            return std::make_unique<QDragLeaveEvent>();
        if (kind == QLatin1String("move"))
            return std::make_unique<QMoveEvent>(QPoint(3, 3), QPoint(1, 1));
        return std::make_unique<QDropEvent>(p, Qt::CopyAction, &mime, left, Qt::NoModifier);
    };

    _BaseWidget view;
    view.QWidget::setAcceptDrops(true);
    // Views keep Qt's context menus off; the handler is reached only without that.
    view.setContextMenuPolicy(Qt::DefaultContextMenu);
    SignalLog log;
    log.listen(&view);

    std::unique_ptr<QEvent> off = make();
    deliver(view, off.get());
    QCOMPARE(log.names, QStringList());

    QVERIFY(QMetaObject::invokeMethod(&view, setter.constData(), Q_ARG(bool, true)));
    std::unique_ptr<QEvent> on = make();
    deliver(view, on.get());
    QCOMPARE(log.names, QStringList{signal});
}

void TestView::mousePressOrder()
{
    _BaseButton button;
    button.resize(50, 20);
    QStringList steps;
    const QPoint global(310, 205);
    const auto recorded = [] { return pressPositions.contains(Qt::LeftButton); };

    button.setAcceptEvent(true);
    button.setAcceptMousePress(true);
    connect(&button, &_BaseButton::onEvent, this, [&](ViewEvent* e) {
        if (e->type() == QEvent::MouseButtonPress)
            steps << QStringLiteral("onEvent");
    });
    button.eventCallback = [&](QEvent* e) {
        if (e->type() == QEvent::MouseButtonPress)
            steps << QStringLiteral("eventCallback");
    };
    connect(&button, &_BaseButton::mousePressed, this, [&](ViewEvent* e) {
        steps << QStringLiteral("mousePressed");
        QCOMPARE(e->globalPos(), global);
        QVERIFY(!recorded());
        QVERIFY(!button.isDown()); // the Qt handler comes last
    });
    button.mousePressCallback = [&](QMouseEvent*) {
        steps << QStringLiteral("mousePressCallback");
        QVERIFY(!recorded());
        QVERIFY(!button.isDown());
    };
    button.setClickCallback([](QMouseEvent*, bool) { return true; });

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 5), QPointF(global), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &press);

    QCOMPARE(steps,
             (QStringList{"onEvent", "eventCallback", "mousePressed", "mousePressCallback"}));
    QCOMPARE(pressPositions.value(Qt::LeftButton), global);
    QVERIFY(button.isDown());
}

void TestView::receiverChangesWrappedEvent()
{
    _BaseWidget view;
    view.setAcceptKeyPress(true);
    connect(&view, &_BaseWidget::keyPressed, this, [](ViewEvent* e) { e->ignore(); });
    bool acceptedInCallback = true;
    view.keyPressCallback = [&](QKeyEvent* e) { acceptedInCallback = e->isAccepted(); };

    QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QVERIFY(key.isAccepted());
    deliver(view, &key);
    QVERIFY(!acceptedInCallback);
}

void TestView::dragAndDrop_data()
{
    QTest::addColumn<bool>("acceptDrop");
    QTest::newRow("setAcceptDrop") << true;
    QTest::newRow("setAcceptDrops only") << false;
}

// Through QApplication: a drop reaches only a view that accepted the drag.
void TestView::dragAndDrop()
{
    QFETCH(bool, acceptDrop);

    _BaseWidget view;
    if (acceptDrop)
        view.setAcceptDrop(true);
    else
        view.setAcceptDrops(true);
    QVERIFY(view.acceptDrops());

    int entered = 0;
    int enterCallbacks = 0;
    QStringList dropped;
    connect(&view, &_BaseWidget::dragEntered, this, [&](ViewEvent*) { ++entered; });
    connect(&view, &_BaseWidget::dropped, this, [&](ViewEvent* e) {
        dropped << e->text();
        for (const QUrl& url : e->urls())
            dropped << url.toString();
    });
    view.dragEnterCallback = [&](QDragEnterEvent* e) {
        ++enterCallbacks;
        QVERIFY(!e->isAccepted()); // accepted after the callback
    };

    QMimeData mime;
    mime.setText(QStringLiteral("notes"));
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    enter.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(&view, &enter);
    QCOMPARE(enter.isAccepted(), acceptDrop);
    if (acceptDrop)
        QCOMPARE(enter.dropAction(), enter.proposedAction());
    QCOMPARE(entered, 0); // dragEntered stays off
    QCOMPARE(enterCallbacks, 1);

    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    if (acceptDrop)
        QCOMPARE(dropped, (QStringList{"notes", "file:///tmp/a.txt"}));
    else
        QCOMPARE(dropped, QStringList());
}

void TestView::themeToggledOncePerChange()
{
    const bool savedTheme = darkTheme;
    HookCounter painted;
    HookCounter neverPainted;
    painted.resize(40, 40);
    painted.show();
    QVERIFY(QTest::qWaitForWindowExposed(&painted));
    for (int i = 0; i < 3; ++i)
        painted.repaint();
    QCOMPARE(painted.themeToggles, 1);
    QCOMPARE(painted.styledDark, std::optional<bool>(darkTheme));

    darkTheme = !darkTheme;
    for (int i = 0; i < 3; ++i)
        painted.repaint();
    QCOMPARE(painted.themeToggles, 2);
    QCOMPARE(painted.styledDark, std::optional<bool>(darkTheme));

    darkTheme = savedTheme;
    painted.repaint();
    QCOMPARE(painted.themeToggles, 3);
    QCOMPARE(neverPainted.themeToggles, 0);
}

// A hidden window is built at start in the saved theme, and the user may
// switch the theme before it is first shown: its first paint restyles it
// once, for the theme of that moment, whichever theme it was built in.
void TestView::firstPaintRestylesForTheThemeThen_data()
{
    QTest::addColumn<bool>("builtDark");
    QTest::addColumn<bool>("paintedDark");
    QTest::newRow("built light, painted light") << false << false;
    QTest::newRow("built dark, painted dark") << true << true;
    QTest::newRow("built light, painted dark") << false << true;
    QTest::newRow("built dark, painted light") << true << false;
}

void TestView::firstPaintRestylesForTheThemeThen()
{
    QFETCH(bool, builtDark);
    QFETCH(bool, paintedDark);
    const auto restore = qScopeGuard([saved = darkTheme] { darkTheme = saved; });
    darkTheme = builtDark;
    HookCounter view;
    view.resize(40, 40);
    QCOMPARE(view.themeToggles, 0);
    darkTheme = paintedDark;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.repaint();
    view.repaint();
    QCOMPARE(view.toggledDark, QList<bool>{paintedDark});
    QCOMPARE(view.styledDark, std::optional<bool>(paintedDark));
}

void TestView::eventAnswersAsQt_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("handled");

    QTest::newRow("paint, widget") << "widget"
                                   << "paint" << true << true;
    QTest::newRow("user event, widget") << "widget"
                                        << "user" << true << true;
    QTest::newRow("unknown type, widget") << "widget"
                                          << "unknown" << true << false;
    QTest::newRow("press, disabled widget") << "widget"
                                            << "press" << false << false;
    // Disabled buttons still take the mouse, so that no click falls through.
    QTest::newRow("press, disabled button") << "button"
                                            << "press" << false << true;
    // Scroll areas take mouse input through their viewport, not here.
    QTest::newRow("press, scroll area") << "scrollArea"
                                        << "press" << true << false;
    QTest::newRow("press, text browser") << "textBrowser"
                                         << "press" << true << false;
    QTest::newRow("shortcut override, line input") << "lineInput"
                                                   << "shortcut" << true << true;
    QTest::newRow("key press, disabled line input") << "lineInput"
                                                    << "key" << false << false;
}

// A view's event() answers as its Qt class does: callers such as Qt's own
// event delivery decide on that answer whether to pass the event on.
void TestView::eventAnswersAsQt()
{
    QFETCH(QString, view);
    QFETCH(QString, event);
    QFETCH(bool, enabled);
    QFETCH(bool, handled);

    const auto pair = [&view]() -> std::pair<std::unique_ptr<QWidget>, std::unique_ptr<QWidget>> {
        if (view == QLatin1String("button"))
            return {std::make_unique<_BaseButton>(), std::make_unique<QPushButton>()};
        if (view == QLatin1String("scrollArea"))
            return {std::make_unique<_QScrollArea>(), std::make_unique<QScrollArea>()};
        if (view == QLatin1String("textBrowser"))
            return {std::make_unique<_TextBrowser>(), std::make_unique<QTextBrowser>()};
        if (view == QLatin1String("lineInput"))
            return {std::make_unique<_BaseLineInput>(), std::make_unique<QLineEdit>()};
        return {std::make_unique<_BaseWidget>(), std::make_unique<QWidget>()};
    }();
    const auto make = [&event]() -> std::unique_ptr<QEvent> {
        if (event == QLatin1String("paint"))
            return std::make_unique<QPaintEvent>(QRect(0, 0, 5, 5));
        if (event == QLatin1String("press"))
            return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, QPointF(5, 5),
                                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        if (event == QLatin1String("shortcut"))
            return std::make_unique<QKeyEvent>(QEvent::ShortcutOverride, Qt::Key_A,
                                               Qt::ControlModifier);
        if (event == QLatin1String("key"))
            return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier,
                                               QStringLiteral("a"));
        if (event == QLatin1String("user"))
            return std::make_unique<QEvent>(QEvent::Type(QEvent::User + 7));
        return std::make_unique<QEvent>(QEvent::Type(QEvent::User - 1));
    };

    QWidget* bridge = pair.first.get();
    QWidget* plain = pair.second.get();
    for (QWidget* w : {bridge, plain}) {
        w->resize(40, 30);
        w->setEnabled(enabled);
    }
    std::unique_ptr<QEvent> forQt = make();
    QCOMPARE(deliver(*plain, forQt.get()), handled);
    std::unique_ptr<QEvent> forView = make();
    QCOMPARE(deliver(*bridge, forView.get()), handled);
}

// Qt tells a window's widgets of a new screen one by one, children too.
void TestView::windowScreenChangeReachesEachView()
{
    HookCounter window;
    auto* first = new HookCounter(&window);
    auto* plain = new QWidget(&window);
    auto* nested = new HookCounter(plain);
    window.winId();
    QVERIFY(window.windowHandle());

    emit window.windowHandle()->screenChanged(QGuiApplication::primaryScreen());
    for (HookCounter* view : {&window, first, nested})
        QCOMPARE(view->screenChanges, 1);
}

// --- Clicks -------------------------------------------------------------------

void TestView::clickDetection_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<Clicks>("clicks");
    QTest::addColumn<bool>("called");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<int>("distance2");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("pressKept");

    const Qt::MouseButton L = Qt::LeftButton;
    const Qt::MouseButton R = Qt::RightButton;
    const QPoint p(10, 10);
    const auto single = [](Click c) { return Clicks{c}; };

    QTest::newRow("same point") << "raw" << single({L, p, p, 1000}) << true << false << 0 << false
                                << false;
    QTest::newRow("20 px away, near filter") << "left" << single({L, p, p + QPoint(20, 0), 1000})
                                             << true << true << 400 << false << false;
    QTest::newRow("40 px away, near filter") << "left" << single({L, p, p + QPoint(40, 0), 1000})
                                             << false << true << 1600 << false << true;
    QTest::newRow("30,10 away: 1000, not near")
        << "left" << single({L, p, p + QPoint(30, 10), 1000}) << false << true << 1000 << false
        << true;
    QTest::newRow("40 px away, raw") << "raw" << single({L, p, p + QPoint(40, 0), 1000}) << true
                                     << true << 1600 << false << false;
    QTest::newRow("release outside") << "raw" << single({L, QPoint(90, 10), QPoint(150, 10), 1000})
                                     << false << false << 0 << false << true;
    QTest::newRow("right filter, left click")
        << "right" << single({L, p, p, 1000}) << false << false << 0 << false << true;
    QTest::newRow("right filter, right click")
        << "right" << single({R, p, p, 1000}) << true << false << 0 << false << false;
    QTest::newRow("200 ms apart") << "raw" << Clicks{{L, p, p, 1000}, {L, p, p, 1200}} << true
                                  << false << 0 << true << false;
    QTest::newRow("500 ms apart") << "raw" << Clicks{{L, p, p, 1000}, {L, p, p, 1500}} << true
                                  << false << 0 << false << false;
    QTest::newRow("exactly the interval apart") << "raw" << Clicks{{L, p, p, 1000}, {L, p, p, 1400}}
                                                << true << false << 0 << false << false;
    QTest::newRow("right click between")
        << "raw" << Clicks{{L, p, p, 1000}, {R, p, p, 1100}, {L, p, p, 1200}} << true << false << 0
        << false << false;
    QTest::newRow("double-click filter") << "leftDouble" << Clicks{{L, p, p, 1000}, {L, p, p, 1200}}
                                         << true << false << 0 << true << false;
    QTest::newRow("double-click filter, single")
        << "leftDouble" << single({L, p, p, 1000}) << false << false << 0 << false << true;
    QTest::newRow("still filter, moved") << "leftStill" << single({L, p, p + QPoint(3, 4), 1000})
                                         << false << true << 25 << false << true;
    // Timestamps are 32-bit counters: one that went backwards is no double
    // click, one that wrapped past zero is.
    QTest::newRow("earlier timestamp")
        << "raw" << Clicks{{L, p, p, 5000}, {L, p, p, 0}} << true << false << 0 << false << false;
    QTest::newRow("timestamp 0 after a release")
        << "raw" << Clicks{{L, p, p, 300}, {L, p, p, 0}} << true << false << 0 << false << false;
    QTest::newRow("wrapped timestamp") << "raw" << Clicks{{L, p, p, 0xFFFFFF00LL}, {L, p, p, 0x10}}
                                       << true << false << 0 << true << false;
}

void TestView::clickDetection()
{
    QFETCH(QString, handler);
    QFETCH(Clicks, clicks);
    QFETCH(bool, called);
    QFETCH(bool, moved);
    QFETCH(int, distance2);
    QFETCH(bool, doubleClick);
    QFETCH(bool, pressKept);

    _BaseWidget view;
    view.resize(100, 100);
    struct Seen
    {
        bool moved;
        bool doubleClick;
        int distance2;
    };
    QVector<Seen> seen;
    const auto fn = [&seen] {
        seen.append({false, isDoubleClick, clickDistance2});
        return true;
    };
    if (handler == QLatin1String("raw"))
        view.setClickCallback([&seen](QMouseEvent*, bool moved) {
            seen.append({moved, isDoubleClick, clickDistance2});
            return true;
        });
    else if (handler == QLatin1String("left"))
        view.setLeftClickHandler(fn);
    else if (handler == QLatin1String("right"))
        view.setRightClickHandler(fn);
    else if (handler == QLatin1String("leftDouble"))
        view.setLeftClickHandler(fn, true, true, true);
    else if (handler == QLatin1String("leftStill"))
        view.setLeftClickHandler(fn, true, false, false);

    for (const Click& click : clicks) {
        seen.clear();
        sendMouse(view, QEvent::MouseButtonPress, click.button, click.press,
                  click.releaseTime - 50);
        sendMouse(view, QEvent::MouseButtonRelease, click.button, click.release, click.releaseTime);
    }
    const Click& last = clicks.last();
    QCOMPARE(!seen.isEmpty(), called);
    if (called) {
        QCOMPARE(seen.size(), 1);
        if (handler == QLatin1String("raw"))
            QCOMPARE(seen.first().moved, moved);
        QCOMPARE(seen.first().doubleClick, doubleClick);
        QCOMPARE(seen.first().distance2, distance2);
    } else if (view.rect().contains(last.release)) {
        QCOMPARE(isDoubleClick, doubleClick);
        QCOMPARE(clickDistance2, distance2);
    }
    QCOMPARE(pressPositions.contains(last.button), pressKept);
}

// A parent handling the release its child left over keeps the child's answer.
void TestView::repeatedReleaseKeepsAnswer()
{
    _BaseWidget parent;
    parent.resize(100, 100);
    auto* child = new _BaseWidget(&parent);
    child->setGeometry(0, 0, 50, 50);
    QVector<bool> childSaw;
    QVector<bool> parentSaw;
    child->setClickCallback([&](QMouseEvent*, bool) {
        childSaw << isDoubleClick;
        return false; // not consumed: the press stays for the parent
    });
    parent.setClickCallback([&](QMouseEvent*, bool) {
        parentSaw << isDoubleClick;
        return true;
    });

    lastReleaseButton = Qt::LeftButton;
    lastReleaseTimestamp = 0;
    sendMouse(*child, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 5), 950);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(305, 205),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(1000);
    deliver(*child, &release);
    deliver(parent, &release);
    QCOMPARE(childSaw, QVector<bool>{false});
    QCOMPARE(parentSaw, QVector<bool>{false});
    QVERIFY(!pressPositions.contains(Qt::LeftButton));
}

// The click globals belong to the views that detect clicks: a view without a
// click callback neither records its presses nor answers for its releases.
void TestView::clickGlobalsNeedAClickCallback()
{
    _BaseWidget view;
    view.resize(100, 100);
    int hooks = 0;
    view.mousePressCallback = [&hooks](QMouseEvent*) { ++hooks; };
    view.mouseReleaseCallback = [&hooks](QMouseEvent*) { ++hooks; };

    pressPositions.insert(Qt::RightButton, QPoint(7, 8));
    lastReleaseTimestamp = 900;
    lastReleaseButton = Qt::LeftButton;
    isDoubleClick = true;
    clickDistance2 = 55;
    sendMouse(view, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 10), 950);
    QVERIFY(!pressPositions.contains(Qt::LeftButton));
    sendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(20, 10), 1000);

    QCOMPARE(hooks, 2);
    QCOMPARE(pressPositions, (QHash<int, QPoint>{{Qt::RightButton, QPoint(7, 8)}}));
    QCOMPARE(lastReleaseTimestamp, 900);
    QCOMPARE(lastReleaseButton, int(Qt::LeftButton));
    QVERIFY(isDoubleClick);
    QCOMPARE(clickDistance2, 55);
}

void TestView::performDoubleClick_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<bool>("runs");
    QTest::newRow("right-click handler") << "right" << false;
    QTest::newRow("left handler wanting a double click") << "leftDouble" << true;
    QTest::newRow("any-button handler") << "any" << true;
    QTest::newRow("no click callback") << "none" << false;
}

void TestView::performDoubleClick()
{
    QFETCH(QString, handler);
    QFETCH(bool, runs);

    _BaseWidget view;
    int ran = 0;
    const auto fn = [&ran] {
        ++ran;
        return true;
    };
    if (handler == QLatin1String("right"))
        view.setRightClickHandler(fn);
    else if (handler == QLatin1String("leftDouble"))
        view.setLeftClickHandler(fn, true, true, true);
    else if (handler == QLatin1String("any"))
        view.setClickHandler(fn);

    pressPositions[Qt::LeftButton] = QPoint(1, 2);
    lastReleaseTimestamp = 1234;
    lastReleaseButton = Qt::RightButton;
    clickDistance2 = 99;
    view.performDoubleClick();

    QCOMPARE(ran, runs ? 1 : 0);
    QCOMPARE(pressPositions.value(Qt::LeftButton), QPoint(1, 2));
    QCOMPARE(lastReleaseTimestamp, 1234);
    QCOMPARE(lastReleaseButton, int(Qt::RightButton));
    if (handler != QLatin1String("none")) {
        QVERIFY(isDoubleClick);
        QCOMPARE(clickDistance2, 0);
    }
}

// --- ViewEvent ----------------------------------------------------------------

void TestView::viewEventAccessors_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<QPoint>("xy");
    QTest::addColumn<QPoint>("globalXY");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QPoint>("globalPos");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("oldPos");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<ulong>("timestamp");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasUrls");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QPoint>("angleDelta");

    const QPoint o;
    const QSize none(0, 0);
    QTest::newRow("resize") << "resize" << int(QEvent::Resize) << o << o << o << o << QSize(30, 40)
                            << o << 0 << 0 << 0 << 0ul << QString() << false << QStringList() << o;
    // x() and y() truncate, pos() rounds.
    QTest::newRow("wheel") << "wheel" << int(QEvent::Wheel) << QPoint(10, -3) << QPoint(100, 200)
                           << QPoint(11, -4) << QPoint(100, 201) << none << o << 0 << 0
                           << int(Qt::ShiftModifier) << 77ul << QString() << false << QStringList()
                           << QPoint(0, 120);
    QTest::newRow("key") << "key" << int(QEvent::KeyPress) << o << o << o << o << none << o << 0
                         << int(Qt::Key_A) << int(Qt::ShiftModifier) << 0ul << "A" << false
                         << QStringList() << o;
    QTest::newRow("mouse") << "mouse" << int(QEvent::MouseButtonPress) << QPoint(3, 4)
                           << QPoint(103, 204) << QPoint(3, 4) << QPoint(103, 204) << none << o
                           << int(Qt::RightButton) << 0 << int(Qt::ControlModifier) << 99ul
                           << QString() << false << QStringList() << o;
    QTest::newRow("drop") << "drop" << int(QEvent::Drop) << o << o << o << o << none << o << 0 << 0
                          << 0 << 0ul << "hello" << true
                          << QStringList{"file:///tmp/a.txt", "https://example.org/b"} << o;
    QTest::newRow("drag leave") << "dragLeave" << int(QEvent::DragLeave) << o << o << o << o << none
                                << o << 0 << 0 << 0 << 0ul << QString() << false << QStringList()
                                << o;
    QTest::newRow("move") << "move" << int(QEvent::Move) << QPoint(7, 8) << o << QPoint(7, 8) << o
                          << none << QPoint(1, 2) << 0 << 0 << 0 << 0ul << QString() << false
                          << QStringList() << o;
}

// Through the meta-object, as scripts read it.
void TestView::viewEventAccessors()
{
    QFETCH(QString, kind);

    QMimeData mime;
    mime.setText(QStringLiteral("hello"));
    mime.setUrls(
        {QUrl(QStringLiteral("file:///tmp/a.txt")), QUrl(QStringLiteral("https://example.org/b"))});
    std::unique_ptr<QEvent> event;
    if (kind == QLatin1String("resize")) {
        event = std::make_unique<QResizeEvent>(QSize(30, 40), QSize(10, 20));
    } else if (kind == QLatin1String("wheel")) {
        auto wheel = std::make_unique<QWheelEvent>(QPointF(10.6, -3.6), QPointF(100.4, 200.5),
                                                   QPoint(), QPoint(0, 120), Qt::NoButton,
                                                   Qt::ShiftModifier, Qt::NoScrollPhase, false);
        wheel->setTimestamp(77);
        event = std::move(wheel);
    } else if (kind == QLatin1String("key")) {
        event = std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, 38, 97,
                                            1, QStringLiteral("A"));
    } else if (kind == QLatin1String("mouse")) {
        auto mouse = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, QPointF(3, 4),
                                                   QPointF(103, 204), Qt::RightButton,
                                                   Qt::RightButton, Qt::ControlModifier);
        mouse->setTimestamp(99);
        event = std::move(mouse);
    } else if (kind == QLatin1String("drop")) {
        event = std::make_unique<QDropEvent>(QPointF(5, 6), Qt::CopyAction, &mime, Qt::LeftButton,
                                             Qt::NoModifier);
    } else if (kind == QLatin1String("dragLeave")) {
        event = std::make_unique<QDragLeaveEvent>();
    } else {
        event = std::make_unique<QMoveEvent>(QPoint(7, 8), QPoint(1, 2));
    }

    ViewEvent e(event.get());
    const auto get = [&e](const char* slot, auto neutral) {
        decltype(neutral) value = neutral;
        const QByteArray typeName = QMetaType::typeName(qMetaTypeId<decltype(neutral)>());
        if (!QMetaObject::invokeMethod(&e, slot,
                                       QReturnArgument<decltype(neutral)>(typeName, value)))
            qWarning("cannot call %s", slot);
        return value;
    };

    QTEST(get("type", -1), "type");
    QTEST(QPoint(get("x", -1), get("y", -1)), "xy");
    QTEST(QPoint(get("globalX", -1), get("globalY", -1)), "globalXY");
    QTEST(get("pos", QPoint(-1, -1)), "pos");
    QTEST(get("position", QPoint(-1, -1)), "pos");
    QTEST(get("globalPos", QPoint(-1, -1)), "globalPos");
    QTEST(get("globalPosition", QPoint(-1, -1)), "globalPos");
    QTEST(get("size", QSize(-1, -1)), "size");
    QTEST(get("oldPos", QPoint(-1, -1)), "oldPos");
    QTEST(get("button", -1), "button");
    QTEST(get("key", -1), "key");
    QTEST(get("modifiers", -1), "modifiers");
    QTEST(get("timestamp", ulong(12345)), "timestamp");
    QTEST(get("text", QStringLiteral("?")), "text");
    QTEST(get("hasUrls", false), "hasUrls");
    QStringList urls;
    for (const QUrl& url : get("urls", QList<QUrl>()))
        urls << url.toString();
    QTEST(urls, "urls");
    QTEST(get("angleDelta", QPoint(-1, -1)), "angleDelta");

    if (kind == QLatin1String("resize"))
        QCOMPARE(get("oldSize", QSize()), QSize(10, 20));
    if (kind == QLatin1String("key")) {
        QCOMPARE(get("nativeScanCode", -1), 38);
        QCOMPARE(get("nativeVirtualKey", -1), 97);
        QCOMPARE(get("nativeModifiers", -1), 1);
    }
    if (kind == QLatin1String("drop")) {
        QVERIFY(get("hasText", false));
        QVERIFY(!get("hasHtml", true));
        QVERIFY(!get("image", QVariant(1)).isValid());
        QVERIFY(get("formats", QStringList()).contains(QStringLiteral("text/uri-list")));
    }
}

BRIMLET_TEST_MAIN(TestView)
#include "tst_view.moc"
