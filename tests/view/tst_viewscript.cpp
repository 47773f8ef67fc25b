#include "support/ownmethods.h"
#include "support/scopeddpi.h"
#include "support/testenvironment.h"
#include "view/bridges.h"
#include "view/scriptownership.h"

#include <QHBoxLayout>
#include <QJSEngine>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

namespace {

struct Method
{
    const char* signature;
    const char* returnType;
};

// The interface every view shows scripts, in its order: signals, then slots
// with the shorter forms of default arguments right after the full one.
const Method viewInterface[] = {
    {"resized(ViewEvent*)", "void"},
    {"onEvent(ViewEvent*)", "void"},
    {"mousePressed(ViewEvent*)", "void"},
    {"mouseReleased(ViewEvent*)", "void"},
    {"mouseDoubleClicked(ViewEvent*)", "void"},
    {"mouseMoved(ViewEvent*)", "void"},
    {"onWheel(ViewEvent*)", "void"},
    {"keyPressed(ViewEvent*)", "void"},
    {"keyReleased(ViewEvent*)", "void"},
    {"onFocusIn(ViewEvent*)", "void"},
    {"onFocusOut(ViewEvent*)", "void"},
    {"entered(ViewEvent*)", "void"},
    {"leaved(ViewEvent*)", "void"},
    {"onContextMenu(ViewEvent*)", "void"},
    {"onTablet(ViewEvent*)", "void"},
    {"onAction(ViewEvent*)", "void"},
    {"dragEntered(ViewEvent*)", "void"},
    {"dragMoved(ViewEvent*)", "void"},
    {"dragLeaved(ViewEvent*)", "void"},
    {"moved(ViewEvent*)", "void"},
    {"dropped(ViewEvent*)", "void"},
    {"getPX(int)", "int"},
    {"contentsPaddings()", "QMargins"},
    {"sendCustomerEvent(CustomerEvent*)", "bool"},
    {"clearFocus()", "void"},
    {"setWidth(int,AutoType)", "void"},
    {"setWidth(int)", "void"},
    {"setHeight(int,AutoType)", "void"},
    {"setHeight(int)", "void"},
    {"setHeight(AutoSize)", "void"},
    {"setWidth(AutoSize)", "void"},
    {"setWidth(QString)", "void"},
    {"setHeight(QString)", "void"},
    {"setSize(QString,QString)", "void"},
    {"setSize(int,int,AutoType)", "void"},
    {"setSize(int,int)", "void"},
    {"setMinWidth(int,AutoType)", "void"},
    {"setMinWidth(int)", "void"},
    {"setMinHeight(int,AutoType)", "void"},
    {"setMinHeight(int)", "void"},
    {"setMinHeight(AutoSize)", "void"},
    {"setMinWidth(AutoSize)", "void"},
    {"setMinWidth(QString)", "void"},
    {"setMinHeight(QString)", "void"},
    {"setMinSize(QString,QString)", "void"},
    {"setMinSize(int,int,AutoType)", "void"},
    {"setMinSize(int,int)", "void"},
    {"setMaxWidth(int,AutoType)", "void"},
    {"setMaxWidth(int)", "void"},
    {"setMaxHeight(int,AutoType)", "void"},
    {"setMaxHeight(int)", "void"},
    {"setMaxHeight(AutoSize)", "void"},
    {"setMaxWidth(AutoSize)", "void"},
    {"setMaxWidth(QString)", "void"},
    {"setMaxHeight(QString)", "void"},
    {"setMaxSize(QString,QString)", "void"},
    {"setMaxSize(int,int,AutoType)", "void"},
    {"setMaxSize(int,int)", "void"},
    {"resize(int,int)", "void"},
    {"resize(QSize)", "void"},
    {"onScreenChanged()", "void"},
    {"toggleTheme()", "void"},
    {"setStyleSheet(QString)", "void"},
    {"setAcceptMousePress(bool)", "void"},
    {"setAcceptMouseRelease(bool)", "void"},
    {"setAcceptMouseDoubleClick(bool)", "void"},
    {"setAcceptMouseMove(bool)", "void"},
    {"setAcceptWheel(bool)", "void"},
    {"setAcceptKeyPress(bool)", "void"},
    {"setAcceptKeyRelease(bool)", "void"},
    {"setAcceptFocusIn(bool)", "void"},
    {"setAcceptFocusOut(bool)", "void"},
    {"setAcceptEnter(bool)", "void"},
    {"setAcceptLeave(bool)", "void"},
    {"setAcceptContextMenu(bool)", "void"},
    {"setAcceptTablet(bool)", "void"},
    {"setAcceptAction(bool)", "void"},
    {"setAcceptResize(bool)", "void"},
    {"setAcceptEvent(bool)", "void"},
    {"setAcceptMove(bool)", "void"},
    {"setAcceptDragEnter(bool)", "void"},
    {"setAcceptDragLeave(bool)", "void"},
    {"setAcceptDrop(bool)", "void"},
    {"setAcceptDragMove(bool)", "void"},
    {"setAcceptDrops(bool)", "void"},
    {"setProperty(QString,QVariant)", "bool"},
    {"property(QString)", "QVariant"},
    {"mapToGlobal(QPoint)", "QPoint"},
    {"mapFromGlobal(QPoint)", "QPoint"},
    {"mapToParent(QPoint)", "QPoint"},
    {"mapFromParent(QPoint)", "QPoint"},
    {"mapTo(const QWidget*,QPoint)", "QPoint"},
    {"mapFrom(const QWidget*,QPoint)", "QPoint"},
    {"window()", "QWidget*"},
    {"nativeParentWidget()", "QWidget*"},
    {"parentWidget()", "QWidget*"},
    {"childAt(int,int)", "QWidget*"},
    {"childAt(QPoint)", "QWidget*"},
    {"topLevelWidget()", "QWidget*"},
    {"grabMouse()", "void"},
    {"releaseMouse()", "void"},
    {"grabKeyboard()", "void"},
    {"sizeHint()", "QSize"},
    {"releaseKeyboard()", "void"},
    {"adjustSize()", "void"},
    {"findSubViews(QString,Qt::FindChildOptions)", "QList<QObject*>"},
    {"findSubViews(QString)", "QList<QObject*>"},
    {"findSubViews()", "QList<QObject*>"},
    {"findSubView(QString,Qt::FindChildOptions)", "QObject*"},
    {"findSubView(QString)", "QObject*"},
    {"findSubView()", "QObject*"},
    {"setMargins(QString)", "void"},
    {"setMargins(int)", "void"},
    {"setMargins(QString,QString,QString,QString)", "void"},
    {"setMargins(int,int,int,int)", "void"},
    {"setPaddings(QString)", "void"},
    {"setPaddings(int)", "void"},
    {"setPaddings(QString,QString,QString,QString)", "void"},
    {"setPaddings(int,int,int,int)", "void"},
};

const Method viewEventInterface[] = {
    {"type()", "int"},
    {"ignore()", "void"},
    {"accept()", "void"},
    {"timestamp()", "ulong"},
    {"modifiers()", "int"},
    {"x()", "int"},
    {"y()", "int"},
    {"globalX()", "int"},
    {"globalY()", "int"},
    {"pos()", "QPoint"},
    {"oldPos()", "QPoint"},
    {"size()", "QSize"},
    {"oldSize()", "QSize"},
    {"position()", "QPoint"},
    {"globalPos()", "QPoint"},
    {"globalPosition()", "QPoint"},
    {"button()", "int"},
    {"buttons()", "int"},
    {"key()", "int"},
    {"nativeScanCode()", "int"},
    {"nativeVirtualKey()", "int"},
    {"nativeModifiers()", "int"},
    {"text()", "QString"},
    {"html()", "QString"},
    {"image()", "QVariant"},
    {"color()", "QVariant"},
    {"hasText()", "bool"},
    {"hasColor()", "bool"},
    {"hasHtml()", "bool"},
    {"hasImage()", "bool"},
    {"hasUrls()", "bool"},
    {"angleDelta()", "QPoint"},
    {"pixelDelta()", "QPoint"},
    {"urls()", "QList<QUrl>"},
    {"formats()", "QStringList"},
};

// The class's own methods against `expected`, in order: the first
// `signalCount` public signals, the rest public slots.
template <size_t N>
void compareOwnMethods(const QMetaObject* meta, const Method (&expected)[N], size_t signalCount)
{
    QStringList wanted;
    for (size_t i = 0; i < N; ++i)
        wanted << QStringLiteral("public %1 %2 %3")
                      .arg(QLatin1String(i < signalCount ? "signal" : "slot"),
                           QLatin1String(expected[i].returnType),
                           QLatin1String(expected[i].signature));
    QCOMPARE(testsupport::ownMethods(*meta), wanted);
}

const QMetaObject* qtBaseOf(const QMetaObject* bridge)
{
    return bridge->superClass();
}

} // namespace

class TestViewScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bridgeInterface_data();
    void bridgeInterface();
    void viewEventInterface();
    void slotTypesKnownByName();
    void scriptCallsSlots();
    void scriptMapsBetweenViews_data();
    void scriptMapsBetweenViews();
    void viewEventStaysWithTheView();
    void windowsHandedToScriptsSurvive();
};

void TestViewScript::bridgeInterface_data()
{
    QTest::addColumn<const QMetaObject*>("bridge");
    QTest::addColumn<const QMetaObject*>("qtBase");

    const auto row = [](const QMetaObject& bridge, const QMetaObject& qtBase) {
        QTest::newRow(bridge.className()) << &bridge << &qtBase;
    };
    row(BaseWindow::staticMetaObject, QMainWindow::staticMetaObject);
    row(_BaseButton::staticMetaObject, QPushButton::staticMetaObject);
    row(_BaseCheckBox::staticMetaObject, QCheckBox::staticMetaObject);
    row(_BaseComboView::staticMetaObject, QComboBox::staticMetaObject);
    row(_BaseDivider::staticMetaObject, QWidget::staticMetaObject);
    row(_BaseInput::staticMetaObject, QTextEdit::staticMetaObject);
    row(_BaseLabel::staticMetaObject, QLabel::staticMetaObject);
    row(_BaseLineInput::staticMetaObject, QLineEdit::staticMetaObject);
    row(_BasePlainInput::staticMetaObject, QPlainTextEdit::staticMetaObject);
    row(_BasePopupView::staticMetaObject, QDialog::staticMetaObject);
    row(_BaseRadioButton::staticMetaObject, QRadioButton::staticMetaObject);
    row(_BaseSlideView::staticMetaObject, QSlider::staticMetaObject);
    row(_BaseTabView::staticMetaObject, QTabWidget::staticMetaObject);
    row(_BaseWidget::staticMetaObject, QWidget::staticMetaObject);
    row(_DateEdit::staticMetaObject, QDateEdit::staticMetaObject);
    row(_DateTimeEdit::staticMetaObject, QDateTimeEdit::staticMetaObject);
    row(_QProgressBar::staticMetaObject, QProgressBar::staticMetaObject);
    row(_QScrollArea::staticMetaObject, QScrollArea::staticMetaObject);
    row(_StackedView::staticMetaObject, QStackedWidget::staticMetaObject);
    row(_TableView::staticMetaObject, QTableWidget::staticMetaObject);
    row(_TextBrowser::staticMetaObject, QTextBrowser::staticMetaObject);
    row(_TimeEdit::staticMetaObject, QTimeEdit::staticMetaObject);
}

void TestViewScript::bridgeInterface()
{
    QFETCH(const QMetaObject*, bridge);
    QFETCH(const QMetaObject*, qtBase);

    QCOMPARE(qtBaseOf(bridge), qtBase);
    compareOwnMethods(bridge, viewInterface, 21);
    QCOMPARE(bridge->propertyCount(), bridge->propertyOffset());

    const QByteArray name = bridge->className();
    QCOMPARE(bridge->constructorCount(), 2);
    QCOMPARE(bridge->constructor(0).methodSignature(), name + "(QWidget*)");
    QCOMPARE(bridge->constructor(1).methodSignature(), name + "()");

    // Both constructors build a view of this very class, usable through its slots.
    testsupport::ScopedDpi dpi(96);
    QWidget parent;
    std::unique_ptr<QObject> orphan(bridge->newInstance());
    QObject* child = bridge->newInstance(Q_ARG(QWidget*, &parent));
    QVERIFY(orphan && child);
    QCOMPARE(orphan->metaObject(), bridge);
    QCOMPARE(child->parent(), &parent);
    auto* view = static_cast<QWidget*>(child);
    QVERIFY(view->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(view->testAttribute(Qt::WA_StyledBackground));
    QVERIFY(!view->testAttribute(Qt::WA_MacShowFocusRect));
    QCOMPARE(view->contextMenuPolicy(), Qt::PreventContextMenu);
    QVERIFY(QMetaObject::invokeMethod(child, "setMinHeight", Q_ARG(QString, "20pt")));
    QCOMPARE(view->minimumHeight(), 26);
    bool answer = true;
    QVERIFY(QMetaObject::invokeMethod(child, "sendCustomerEvent", Q_RETURN_ARG(bool, answer),
                                      Q_ARG(CustomerEvent*, nullptr)));
    QVERIFY(!answer);
}

void TestViewScript::viewEventInterface()
{
    compareOwnMethods(&ViewEvent::staticMetaObject, ::viewEventInterface, 0);
    QCOMPARE(ViewEvent::staticMetaObject.constructorCount(), 0);
    QCOMPARE(ViewEvent::staticMetaObject.propertyCount(),
             QObject::staticMetaObject.propertyCount());

    const QMetaObject& customer = CustomerEvent::staticMetaObject;
    QCOMPARE(customer.className(), "CustomerEvent");
    QCOMPARE(customer.methodCount(), customer.methodOffset());
    QCOMPARE(customer.propertyCount(), customer.propertyOffset());
    CustomerEvent event(1, nullptr);
    QCOMPARE(event.objectName(), QStringLiteral("CustomerEvent"));
    QCOMPARE(event.type, 1);
}

// Script hosts and queued calls find the slots' argument types by name once
// any view exists.
void TestViewScript::slotTypesKnownByName()
{
    _BaseWidget view;
    for (const char* name :
         {"AutoType", "AutoSize", "QMargins", "QWidget*", "const QWidget*", "Qt::FindChildOptions"})
        QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
}

void TestViewScript::scriptCallsSlots()
{
    testsupport::ScopedDpi dpi(96);
    _BaseLabel view;
    view.QWidget::setWindowTitle(QStringLiteral("view"));
    auto* layout = new QHBoxLayout(&view);
    auto* first = new _BaseLabel(&view);
    first->setObjectName(QStringLiteral("first"));
    layout->addWidget(first);
    layout->addWidget(new _BaseButton(&view));
    new QObject(first); // a grandchild
    view.QWidget::setAttribute(Qt::WA_UnderMouse, true);

    QJSEngine engine;
    QQmlEngine::setObjectOwnership(&view, QQmlEngine::CppOwnership);
    engine.globalObject().setProperty(QStringLiteral("view"), engine.newQObject(&view));
    const QJSValue r = engine.evaluate(QStringLiteral(R"(
        var r = {};
        view.setWidth(100);           r.defaultUnit = view.width;
        view.setWidth(100, 1);        r.points = view.width;
        view.setWidth(100, 0);        r.pixels = view.width;
        view.setWidth("90px");        r.text = view.width;
        r.px = view.getPX(12);
        r.undeclared = view.setProperty("answer", 5);
        r.answer = view.property("answer");
        r.declared = view.setProperty("toolTip", "tip");
        r.never = view.property("neverSet");
        r.all = view.findSubViews().length;
        r.direct = view.findSubViews("", 0).length;
        r.directNamed = view.findSubViews("first", 0).length;
        r.first = view.findSubView("first") !== null;
        r.missing = view.findSubView("missing");
        view.setPaddings("6px");
        view.clearFocus();
        r;
    )"));
    QVERIFY2(!r.isError(), qPrintable(r.toString()));

    QCOMPARE(r.property("defaultUnit").toInt(), 133); // 96 * 100 / 72, truncated
    QCOMPARE(r.property("points").toInt(), 133);
    QCOMPARE(r.property("pixels").toInt(), 100);
    QCOMPARE(r.property("text").toInt(), 90);
    QCOMPARE(r.property("px").toInt(), 16);
    QCOMPARE(r.property("undeclared").toBool(), false);
    QCOMPARE(r.property("answer").toInt(), 5);
    QCOMPARE(r.property("declared").toBool(), true);
    QCOMPARE(view.toolTip(), QStringLiteral("tip"));
    QVERIFY(r.property("never").isUndefined());
    QCOMPARE(r.property("all").toInt(), 4);    // the layout, two views, the grandchild
    QCOMPARE(r.property("direct").toInt(), 3); // options given as a number
    QCOMPARE(r.property("directNamed").toInt(), 1);
    QVERIFY(r.property("first").toBool());
    QVERIFY(r.property("missing").isNull());
    QCOMPARE(view.paddings, QMargins(6, 6, 6, 6));
    QVERIFY(!view.testAttribute(Qt::WA_UnderMouse));
}

void TestViewScript::scriptMapsBetweenViews_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QPoint>("expected");

    // `child` sits at (10, 20) in `window` (at 100, 100), `grandchild` at
    // (3, 4) in it, `sibling` at (50, 60); `other` at (5, 5) in a window at
    // (300, 50). p is (1, 2).
    QTest::newRow("to the parent") << "child.mapTo(window, p)" << QPoint(11, 22);
    QTest::newRow("from the parent") << "child.mapFrom(window, p)" << QPoint(-9, -18);
    QTest::newRow("to the grandparent") << "grandchild.mapTo(window, p)" << QPoint(14, 26);
    QTest::newRow("from the grandparent") << "grandchild.mapFrom(window, p)" << QPoint(-12, -22);
    QTest::newRow("to itself") << "child.mapTo(child, p)" << QPoint(1, 2);
    QTest::newRow("to no view") << "child.mapTo(null, p)" << QPoint(1, 2);
    QTest::newRow("to a sibling") << "child.mapTo(sibling, p)" << QPoint(-39, -38);
    QTest::newRow("from a sibling") << "child.mapFrom(sibling, p)" << QPoint(41, 42);
    QTest::newRow("to a child") << "window.mapTo(child, p)" << QPoint(-9, -18);
    QTest::newRow("to another window") << "child.mapTo(other, p)" << QPoint(-194, 67);
    QTest::newRow("from another window") << "child.mapFrom(other, p)" << QPoint(196, -63);
}

// Scripts hand their view objects to mapTo and mapFrom.
void TestViewScript::scriptMapsBetweenViews()
{
    QFETCH(QString, call);
    QFETCH(QPoint, expected);

    _BaseWidget window;
    window.move(100, 100);
    auto* child = new _BaseLabel(&window);
    child->move(10, 20);
    auto* grandchild = new _BaseWidget(child);
    grandchild->move(3, 4);
    auto* sibling = new _BaseButton(&window);
    sibling->move(50, 60);
    _BaseWidget otherWindow;
    otherWindow.move(300, 50);
    auto* other = new _BaseWidget(&otherWindow);
    other->move(5, 5);

    QJSEngine engine;
    const std::pair<const char*, QWidget*> views[] = {{"window", &window},
                                                      {"child", child},
                                                      {"grandchild", grandchild},
                                                      {"sibling", sibling},
                                                      {"other", other}};
    for (const auto& view : views) {
        QQmlEngine::setObjectOwnership(view.second, QQmlEngine::CppOwnership);
        engine.globalObject().setProperty(QLatin1String(view.first),
                                          engine.newQObject(view.second));
    }
    engine.globalObject().setProperty(QStringLiteral("p"), engine.toScriptValue(QPoint(1, 2)));
    const QJSValue r = engine.evaluate(QStringLiteral("var q = %1; [q.x, q.y]").arg(call));
    QVERIFY2(!r.isError(), qPrintable(r.toString()));
    QCOMPARE(QPoint(r.property(0).toInt(), r.property(1).toInt()), expected);
}

// The event a signal carries stays owned by the handler that built it, even
// after a script kept a reference and the garbage collector ran.
void TestViewScript::viewEventStaysWithTheView()
{
    _BaseWidget view;
    QJSEngine engine;
    QQmlEngine::setObjectOwnership(&view, QQmlEngine::CppOwnership);
    engine.globalObject().setProperty(QStringLiteral("view"), engine.newQObject(&view));
    QJSValue setup = engine.evaluate(QStringLiteral(R"(
        var kept = null;
        var sizes = [];
        view.setAcceptResize(true);
        view.resized.connect(function (e) { sizes.push(e.type()); kept = e; });
    )"));
    QVERIFY2(!setup.isError(), qPrintable(setup.toString()));

    int seen = 0;
    connect(&view, &_BaseWidget::resized, this, [&seen](ViewEvent* e) {
        ++seen;
        QCOMPARE(QQmlEngine::objectOwnership(e), QQmlEngine::CppOwnership);
        QVERIFY(!e->parent());
    });
    QResizeEvent resize(QSize(30, 20), QSize(10, 10));
    QApplication::sendEvent(&view, &resize);
    QCOMPARE(seen, 1);
    QCOMPARE(engine.evaluate(QStringLiteral("sizes.join(',')")).toString(),
             QString::number(QEvent::Resize));

    engine.collectGarbage();
    const QJSValue late = engine.evaluate(QStringLiteral("kept.type()"));
    QVERIFY(late.isError());
}

// An engine deletes parentless objects that slots return to it unless the
// program keeps them; the host's hook does.
void TestViewScript::windowsHandedToScriptsSurvive()
{
    setScriptOwnershipHook(
        [](QObject* object) { QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership); });
    auto window = std::make_unique<_BaseWidget>();
    QPointer<QWidget> alive(window.get());
    auto* child = new _BaseLabel(window.get());
    {
        QJSEngine engine;
        QQmlEngine::setObjectOwnership(child, QQmlEngine::CppOwnership);
        engine.globalObject().setProperty(QStringLiteral("view"), engine.newQObject(child));
        const QJSValue same = engine.evaluate(QStringLiteral(
            "view.window() === view.topLevelWidget() && view.parentWidget() === view.window()"));
        QVERIFY(same.toBool());
        QCOMPARE(QQmlEngine::objectOwnership(window.get()), QQmlEngine::CppOwnership);
        engine.collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive);
    setScriptOwnershipHook(nullptr);
}

BRIMLET_TEST_MAIN(TestViewScript)
#include "tst_viewscript.moc"
