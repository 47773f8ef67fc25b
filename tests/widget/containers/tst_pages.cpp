#include "support/ownmethods.h"
#include "support/testenvironment.h"

#include "core/data/apptime.h"
#include "core/data/globals.h"
#include "view/viewevent.h"
#include "widget/containers/appmenu.h"
#include "widget/containers/basewidget.h"
#include "widget/containers/pageview.h"
#include "widget/containers/popupview.h"
#include "widget/windows/appwindow.h"

#include <QAbstractAnimation>
#include <QGraphicsDropShadowEffect>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

namespace {

// A view that records the program events handed to it.
class RecordingView final : public BaseWidget
{
public:
    using BaseWidget::BaseWidget;
    QVector<int> events;
    int presses = 0;
    bool sendCustomerEvent(CustomerEvent* e) override
    {
        events << e->type;
        return false;
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        ++presses;
        BaseWidget::mousePressEvent(e);
    }
};

// A window whose content area holds the page; the window keeps a minimum
// size of its own, the content area has none.
struct PageFixture
{
    PageFixture()
    {
        window.setMinimumSize(300, 200);
        window.setGeometry(100, 100, 400, 500);
        content = new BaseWidget(&window);
        content->setGeometry(0, 0, 400, 500);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    // A page whose content wants 350 x 250.
    PageView* makePage()
    {
        auto* page = new PageView(content);
        auto* inner = new QWidget(page);
        inner->setMinimumSize(350, 250);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(inner);
        return page;
    }

    QWidget window;
    BaseWidget* content;
    bool exposed = false;
};

} // namespace

class TestPages : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        popupClosedPending = false;
        darkTheme = false;
    }

    void slideOffset_data();
    void slideOffset();
    void pageSlidesInAndDeletesItselfAfterClosing();
    void pageFollowsParentSize();
    void pageGoesWithItsWindow();
    void popupSitsUnderItsAnchor();
    void popupWithoutShadow();
    void popupShadowFollowsTheme_data();
    void popupShadowFollowsTheme();
    void popupClosesOnOutsideClick();
    void popupWithoutParentStampsNothing();
    void fontKeptOnScreenChange_data();
    void fontKeptOnScreenChange();
    void scriptInterface_data();
    void scriptInterface();
};

void TestPages::slideOffset_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("offset");
    QTest::newRow("500 px") << 500 << 191;
    QTest::newRow("2000 px: at most 640") << 2000 << 640;
    QTest::newRow("1675 px: just under") << 1675 << 639;
    QTest::newRow("empty") << 0 << 0;
}

void TestPages::slideOffset()
{
    QFETCH(int, height);
    QTEST(pageSlideOffset(height), "offset");
}

void TestPages::pageSlidesInAndDeletesItselfAfterClosing()
{
    PageFixture fixture;
    QVERIFY(fixture.exposed);
    QPointer<PageView> page = fixture.makePage();
    QCOMPARE(page->size(), QSize(400, 500));
    QCOMPARE(page->savedMinimumSize, QSize(300, 200));

    page->show();
    QVERIFY(page->showAnimated);
    QCOMPARE(page->pos(), QPoint(0, 191)); // starts 0.382 x 500 below its place
    QCOMPARE(fixture.window.minimumSize(), page->sizeHint());
    QCOMPARE(fixture.window.minimumSize(), QSize(350, 250));
    QTRY_COMPARE_WITH_TIMEOUT(page->pos(), QPoint(0, 0), 1000);
    QTRY_VERIFY(page->findChildren<QAbstractAnimation*>().isEmpty());

    // Shown again, it does not slide a second time.
    page->hide();
    page->show();
    QCOMPARE(page->pos(), QPoint(0, 0));
    QVERIFY(page->findChildren<QAbstractAnimation*>().isEmpty());

    page->close();
    QVERIFY(page->closing);
    QVERIFY(page->isVisible()); // stays while it slides down and fades
    QTRY_VERIFY_WITH_TIMEOUT(page && page->pos().y() > 0, 1000);
    QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 2000);
    // The window gets back its own minimum, not the content area's.
    QCOMPARE(fixture.window.minimumSize(), QSize(300, 200));
}

void TestPages::pageFollowsParentSize()
{
    PageFixture fixture;
    QVERIFY(fixture.exposed);
    QPointer<PageView> page = fixture.makePage();
    QVERIFY(fixture.content->acceptResize);
    fixture.content->resize(420, 480);
    QCOMPARE(page->size(), QSize(420, 480));

    // A close while the close animation runs deletes the page at once.
    page->show();
    page->close();
    QVERIFY(page);
    page->close();
    QVERIFY(page && !page->isVisible());
    QTRY_VERIFY(page.isNull());
}

void TestPages::pageGoesWithItsWindow()
{
    auto* window = new QWidget;
    window->setMinimumSize(300, 200);
    auto* content = new BaseWidget(window);
    content->resize(400, 500);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QPointer<PageView> page = new PageView(content);
    page->show();
    delete window; // the page dies with it, without touching the dying window
    QVERIFY(page.isNull());
}

void TestPages::popupSitsUnderItsAnchor()
{
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto* anchor = new RecordingView(&window);
    anchor->setGeometry(20, 30, 80, 24);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* popup = new PopupView(anchor);
    QCOMPARE(popup->objectName(), QStringLiteral("PopupView"));
    QVERIFY(popup->windowFlags().testFlag(Qt::Popup));
    QVERIFY(popup->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    QVERIFY(popup->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(popup->contentsMargins(), QMargins(16, 16, 16, 16));
    QWidget* panel = popup->mainView();
    QVERIFY(panel != popup);
    QCOMPARE(panel->objectName(), QStringLiteral("popupMainView"));
    QCOMPARE(popup->rootWidget(), panel);
    QVERIFY(panel->styleSheet().startsWith(QStringLiteral("QWidget#popupMainView{background:")));
    panel->setMinimumSize(120, 60);

    popup->show(anchor);
    QVERIFY(popup->isVisible());
    const QPoint anchorBottomLeft = anchor->mapToGlobal(anchor->rect().bottomLeft());
    QCOMPARE(popup->pos(), anchorBottomLeft - QPoint(16, 8));
    // The panel's left edge lines up with the anchor, half a margin below it.
    QCOMPARE(panel->mapToGlobal(QPoint(0, 0)), anchorBottomLeft + QPoint(0, 8));
    popup->close();
}

void TestPages::popupWithoutShadow()
{
    QWidget window;
    auto* anchor = new BaseWidget(&window);
    auto* popup = new PopupView(anchor, false, true);
    QCOMPARE(popup->mainView(), popup);
    QVERIFY(!popup->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(popup->contentsMargins(), QMargins());
    QVERIFY(!popup->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    delete popup;
}

void TestPages::popupShadowFollowsTheme_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("color");
    QTest::newRow("light") << false << QColor(128, 128, 128);
    QTest::newRow("dark") << true << QColor(51, 51, 51);
}

void TestPages::popupShadowFollowsTheme()
{
    QFETCH(bool, dark);
    darkTheme = dark;
    PopupView popup;
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(popup.mainView()->graphicsEffect());
    QVERIFY(shadow);
    QTEST(shadow->color(), "color");
    QCOMPARE(shadow->blurRadius(), 16.0);
    QCOMPARE(shadow->offset(), QPointF(0, 0));
}

void TestPages::popupClosesOnOutsideClick()
{
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto* anchor = new RecordingView(&window);
    anchor->setGeometry(20, 30, 80, 24);
    auto* under = new RecordingView(&window);
    under->setGeometry(200, 200, 100, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QPointer<PopupView> popup = new PopupView(anchor);
    popup->mainView()->setMinimumSize(100, 50);
    popup->show(anchor);
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    QCOMPARE(QApplication::activePopupWidget(), popup.data());

    // A press on the view under the popup, outside the popup.
    const QPoint outside = popup->mapFromGlobal(under->mapToGlobal(QPoint(50, 30)));
    QVERIFY(!popup->rect().contains(outside));
    const qint64 before = currentMSecsSinceEpoch();
    QTest::mousePress(popup->windowHandle(), Qt::LeftButton, {}, outside);
    QTRY_VERIFY(popup.isNull());
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {},
                        window.mapFromGlobal(under->mapToGlobal(QPoint(50, 30))));
    QCOMPARE(under->presses, 0); // the closing click reaches nothing else
    QCOMPARE(anchor->events, QVector<int>{1});
    QVERIFY(popupClosedPending);
    QVERIFY(popupClosedAt >= before);
}

void TestPages::popupWithoutParentStampsNothing()
{
    popupClosedAt = 0;
    auto* popup = new PopupView;
    popup->show(nullptr);
    QVERIFY(popup->isVisible());
    delete popup;
    QVERIFY(!popupClosedPending);
    QCOMPARE(popupClosedAt, 0);
}

void TestPages::scriptInterface_data()
{
    QTest::addColumn<const QMetaObject*>("meta");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QStringList>("constructors");
    QTest::newRow("PageView") << &PageView::staticMetaObject
                              << QStringList{"public slot void toggleTheme()",
                                             "public slot void onResize(ViewEvent*)"}
                              << QStringList{};
    QTest::newRow("PopupView") << &PopupView::staticMetaObject
                               << QStringList{"public slot QWidget* mainView()",
                                              "public slot QWidget* rootWidget()",
                                              "public slot void show(QWidget*)"}
                               << QStringList{"PopupView(QWidget*,bool,bool)",
                                              "PopupView(QWidget*,bool)", "PopupView(QWidget*)",
                                              "PopupView()"};
}

void TestPages::scriptInterface()
{
    QFETCH(const QMetaObject*, meta);
    QTEST(testsupport::ownMethods(*meta), "methods");
    QTEST(testsupport::constructors(*meta), "constructors");
}

void TestPages::fontKeptOnScreenChange_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("BaseWidget") << "BaseWidget";
    QTest::newRow("PopupView") << "PopupView";
    QTest::newRow("AppWindow") << "AppWindow";
}

// These views keep their font through a DPI change: a style sheet set on
// them is not set again (which would re-polish the view and its children).
void TestPages::fontKeptOnScreenChange()
{
    QFETCH(QString, kind);
    std::unique_ptr<QWidget> view;
    AbsWidget* abs = nullptr;
    if (kind == QLatin1String("BaseWidget")) {
        auto* made = new BaseWidget;
        view.reset(made);
        abs = made;
    } else if (kind == QLatin1String("PopupView")) {
        auto* made = new PopupView;
        view.reset(made);
        abs = made;
    } else {
        auto* made = new AppWindow(AppInfo());
        view.reset(made);
        abs = made;
    }
    QVERIFY(!abs->rescaleFont);

    QFont font = view->font();
    font.setPointSize(10);
    view->setFont(font);
    view->setStyleSheet(QStringLiteral("QWidget{color:red}"));
    view->ensurePolished();
    int styleChanges = 0;
    abs->eventCallback = [&styleChanges](QEvent* e) {
        if (e->type() == QEvent::StyleChange)
            ++styleChanges;
    };
    abs->onScreenChanged();
    QCOMPARE(styleChanges, 0);
}

QObject* createPagesTest()
{
    return new TestPages;
}

#include "tst_pages.moc"
