#include "core/data/globals.h"
#include "support/loopwatchdog.h"
#include "support/scopeddpi.h"
#include "support/scopedtheme.h"
#include "support/testenvironment.h"
#include "view/bridges.h"
#include "widget/containers/appmenu.h"
#include "widget/display/toaster.h"
#include "widget/style/appproxystyle_p.h"

#include "support/ownmethods.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <climits>
#include <functional>

namespace {

// A view that records the customer events it is handed, and whether its
// menu was still its child then.
class EventRecorder final : public _BaseWidget
{
public:
    using _BaseWidget::_BaseWidget;

    QList<int> types;
    QList<QObject*> eventParents;

    bool sendCustomerEvent(CustomerEvent* e) override
    {
        types << e->type;
        eventParents << e->parent();
        return false;
    }
};

// Text-coloured pixels of a menu: grey (not the green of icons and check
// marks) and far from the row's own background.
bool isInk(const QColor& pixel, const QColor& background)
{
    const bool grey =
        qAbs(pixel.red() - pixel.green()) < 24 && qAbs(pixel.green() - pixel.blue()) < 24;
    return grey && qAbs(pixel.lightness() - background.lightness()) > 90;
}

// The first and the last ink column of a menu row, -1 without ink; the
// row's outer lines may be the menu's frame.
QPair<int, int> inkSpan(const QImage& image, const QRect& row)
{
    int first = -1;
    int last = -1;
    for (int x = row.left(); x <= row.right(); ++x) {
        const QColor background = image.pixelColor(x, row.top() + 2);
        for (int y = row.top() + 2; y <= row.bottom() - 2; ++y) {
            if (isInk(image.pixelColor(x, y), background)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// The width of the last run of ink in a menu row, the shortcut where the row
// has one: runs of ink less than 12 px apart count as one.
int lastInkRunWidth(const QImage& image, const QRect& row)
{
    const int inkEnd = inkSpan(image, row).second;
    int start = inkEnd;
    for (int gap = 0; start > row.left() && gap < 12; --start)
        gap = inkSpan(image, QRect(start - 1, row.top(), 1, row.height())).first < 0 ? gap + 1 : 0;
    return inkEnd - (start + 12) + 1;
}

// The width of "Ctrl+C" drawn in `font`.
int shortcutWidth(const QFont& font)
{
    return QFontMetrics(font)
        .boundingRect(QKeySequence("Ctrl+C").toString(QKeySequence::NativeText))
        .width();
}

// The colour `overlay` at `alpha` gives over `under`.
QColor blended(const QColor& under, const QColor& overlay, int alpha)
{
    const auto mix = [alpha](int a, int b) { return (a * (255 - alpha) + b * alpha) / 255; };
    return QColor(mix(under.red(), overlay.red()), mix(under.green(), overlay.green()),
                  mix(under.blue(), overlay.blue()));
}

bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 1 && qAbs(a.green() - b.green()) <= 1 &&
           qAbs(a.blue() - b.blue()) <= 1;
}

enum class Answer
{
    KeyPick,    // Down n+1 times, then Return
    MouseClick, // press and release on entry n
    Escape,
    ClickOutside,
    DeleteMenu, // the menu goes away while it waits
};

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestMenus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void scriptInterface_data();
    void scriptInterface();

    void prompt_data();
    void prompt();

    void shortcutRule_data();
    void shortcutRule();

    void rootMenus_data();
    void rootMenus();
    void submenuAddedLater();
    void menuDiesWithItsView();

    void popupThemeAndIcons_data();
    void popupThemeAndIcons();
    void popupPlacement();
    void showClearsHover();
    void menuLook_data();
    void menuLook();
    void popupSubmenuShortcutFits();

    void toastPosition_data();
    void toastPosition();
    void toastOverWindow();
    void toastWithoutParent();
    void toastPill_data();
    void toastPill();
    void toastDeletesItself_data();
    void toastDeletesItself();
};

void TestMenus::init()
{
    darkTheme = false;
    popupClosedAt = 0;
    popupClosedPending = false;
}

void TestMenus::scriptInterface_data()
{
    QTest::addColumn<const QMetaObject*>("meta");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QStringList>("ctors");

    QTest::newRow("AppMenu") << &AppMenu::staticMetaObject
                             << QStringList{
                                    "public slot int prompt(QStringList,int)",
                                    "public slot int prompt(QStringList)",
                                    "public slot QAction* addAction(QString,QKeySequence)",
                                    "public slot QAction* addAction(QString)",
                                    "public slot QAction* addAction(QIcon,QString,QKeySequence)",
                                    "public slot QAction* addAction(QIcon,QString)",
                                    "public slot QAction* addAction(QString,const QObject*,const "
                                    "char*,QKeySequence)",
                                    "public slot QAction* addAction(QString,const QObject*,const "
                                    "char*)",
                                    "public slot QAction* addAction(QIcon,QString,const "
                                    "QObject*,const char*,QKeySequence)",
                                    "public slot QAction* addAction(QIcon,QString,const "
                                    "QObject*,const char*)",
                                    "public slot QAction* addMenu(AppMenu*)",
                                    "public slot QAction* addMenu(QIcon,QString)",
                                    "public slot QAction* addSeparator()",
                                    "public slot QAction* addSection(QString)",
                                    "public slot QAction* addSection(QIcon,QString)",
                                    "public slot void show(bool,bool)",
                                    "public slot void show(bool)",
                                    "public slot void show()",
                                    "public slot void popup(bool)",
                                    "public slot void popup()",
                                }
                             << QStringList{"AppMenu(QWidget*)", "AppMenu()"};
    QTest::newRow("AppProxyStyle")
        << &AppProxyStyle::staticMetaObject << QStringList() << QStringList();
    QTest::newRow("Toaster") << &Toaster::staticMetaObject
                             << QStringList{
                                    "public slot void make(QString,QWidget*,int)",
                                    "public slot void make(QString,QWidget*)",
                                    "public slot void make(QString)",
                                    "public slot void show(int)",
                                    "public slot void show()",
                                }
                             << QStringList{"Toaster(QString,QWidget*)", "Toaster(QString)"};
}

void TestMenus::scriptInterface()
{
    QFETCH(const QMetaObject*, meta);
    QFETCH(QStringList, methods);
    QFETCH(QStringList, ctors);

    QCOMPARE(testsupport::ownMethods(*meta), methods);
    QCOMPARE(testsupport::constructors(*meta), ctors);
    QCOMPARE(meta->propertyCount(), meta->propertyOffset());
}

void TestMenus::prompt_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("section");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("expected");

    const QStringList three{"First", "Second", "Third"};
    QTest::newRow("empty list, escape") << QStringList() << -1 << Answer::Escape << 0 << -1;
    QTest::newRow("first by keys") << three << -1 << Answer::KeyPick << 0 << 0;
    QTest::newRow("third by keys, third checked") << three << 2 << Answer::KeyPick << 2 << 2;
    QTest::newRow("second by mouse") << three << 0 << Answer::MouseClick << 1 << 1;
    QTest::newRow("escape") << three << 1 << Answer::Escape << 0 << -1;
    QTest::newRow("click outside") << three << -1 << Answer::ClickOutside << 0 << -1;
    QTest::newRow("menu deleted meanwhile") << three << -1 << Answer::DeleteMenu << 0 << -1;
}

void TestMenus::prompt()
{
    QFETCH(QStringList, list);
    QFETCH(int, section);
    QFETCH(Answer, answer);
    QFETCH(int, entry);
    QFETCH(int, expected);

    QCursor::setPos(200, 200);
    QPointer<AppMenu> menu = new AppMenu;
    QList<int> checked;
    bool acted = false;
    QTimer::singleShot(0, menu, [&] {
        acted = true;
        QVERIFY(menu->isVisible());
        const QList<QAction*> actions = menu->actions();
        for (int i = 0; i < actions.size(); ++i) {
            if (actions.at(i)->isChecked())
                checked << i;
        }
        switch (answer) {
        case Answer::KeyPick:
            for (int i = 0; i <= entry; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
            break;
        case Answer::MouseClick: {
            const QPoint at = menu->actionGeometry(actions.at(entry)).center();
            QTest::mousePress(menu, Qt::LeftButton, {}, at);
            QTest::mouseRelease(menu, Qt::LeftButton, {}, at);
            break;
        }
        case Answer::Escape:
            QTest::keyClick(menu, Qt::Key_Escape);
            break;
        case Answer::ClickOutside:
            QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(-20, -20));
            break;
        case Answer::DeleteMenu:
            delete menu;
            break;
        }
    });

    const testsupport::LoopWatchdog watchdog;
    const int result = menu->prompt(list, section);
    QVERIFY(acted);
    QCOMPARE(result, expected);
    QCOMPARE(checked, section >= 0 ? QList<int>{section} : QList<int>());
    // A root menu deletes itself once closed.
    QTRY_VERIFY(menu.isNull());
}

void TestMenus::shortcutRule_data()
{
    QTest::addColumn<bool>("withIcon");
    QTest::addColumn<QKeySequence>("given");
    QTest::addColumn<QKeySequence>("expected");

    const QKeySequence copy(QKeySequence::Copy);
    const QKeySequence ctrlK(Qt::CTRL | Qt::Key_K);
    for (const bool icon : {false, true}) {
        const char* form = icon ? "icon" : "text";
        QTest::addRow("%s, standard copy by negated key", form)
            << icon << QKeySequence(-int(QKeySequence::Copy)) << copy;
        QTest::addRow("%s, standard select all", form)
            << icon << QKeySequence(-int(QKeySequence::SelectAll))
            << QKeySequence(QKeySequence::SelectAll);
        QTest::addRow("%s, Ctrl+K unchanged", form) << icon << ctrlK << ctrlK;
        QTest::addRow("%s, none", form) << icon << QKeySequence() << QKeySequence();
    }
}

void TestMenus::shortcutRule()
{
    QFETCH(bool, withIcon);
    QFETCH(QKeySequence, given);
    QFETCH(QKeySequence, expected);

    AppMenu menu;
    QAction* action =
        withIcon ? menu.addAction(QIcon(), "Entry", given) : menu.addAction("Entry", given);
    QCOMPARE(action->text(), QString("Entry"));
    QCOMPARE(action->shortcut(), expected);
    QCOMPARE(menu.actions(), QList<QAction*>{action});
}

void TestMenus::rootMenus_data()
{
    QTest::addColumn<QString>("parentKind");
    QTest::addColumn<bool>("root");
    QTest::addColumn<bool>("eventSent");

    QTest::newRow("no parent") << "none" << true << false;
    QTest::newRow("plain widget") << "widget" << true << false;
    QTest::newRow("view") << "view" << true << true;
    QTest::newRow("inside an AppMenu") << "appmenu" << false << false;
    QTest::newRow("inside a QMenu") << "qmenu" << false << false;
}

void TestMenus::rootMenus()
{
    QFETCH(QString, parentKind);
    QFETCH(bool, root);
    QFETCH(bool, eventSent);

    QWidget plain;
    EventRecorder view;
    AppMenu appMenu(&view);
    QMenu qmenu;
    QWidget* parent = nullptr;
    if (parentKind == "widget")
        parent = &plain;
    else if (parentKind == "view")
        parent = &view;
    else if (parentKind == "appmenu")
        parent = &appMenu;
    else if (parentKind == "qmenu")
        parent = &qmenu;
    if (parent)
        parent->setAttribute(Qt::WA_UnderMouse, true);

    auto* menu = new AppMenu(parent);
    QCOMPARE(menu->objectName(), QString("AppMenu"));
    QCOMPARE(menu->isRoot(), root);
    QCOMPARE(menu->testAttribute(Qt::WA_DeleteOnClose), root);

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    delete menu;
    if (root) {
        QVERIFY(popupClosedPending);
        QVERIFY(popupClosedAt >= before);
        QVERIFY(popupClosedAt <= QDateTime::currentMSecsSinceEpoch());
    } else {
        QVERIFY(!popupClosedPending);
        QCOMPARE(popupClosedAt, 0);
    }
    if (parent)
        QCOMPARE(parent->testAttribute(Qt::WA_UnderMouse), !root);
    QCOMPARE(view.types, eventSent ? QList<int>{1} : QList<int>());
    if (eventSent)
        QCOMPARE(view.eventParents, QList<QObject*>{menu});
}

void TestMenus::submenuAddedLater()
{
    EventRecorder view;
    AppMenu top(&view);
    auto* sub = new AppMenu(&view);
    QVERIFY(sub->isRoot());
    QAction* entry = top.addMenu(sub);
    QCOMPARE(entry->menu(), sub);
    QVERIFY(!sub->isRoot());
    QVERIFY(!sub->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!top.addMenu(nullptr));

    // Scripts hand one menu to another through the meta-object.
    QVERIFY(QMetaType::type("AppMenu*") != QMetaType::UnknownType);
    auto* scripted = new AppMenu(&view);
    QAction* byScript = nullptr;
    QVERIFY(QMetaObject::invokeMethod(&top, "addMenu", Q_RETURN_ARG(QAction*, byScript),
                                      Q_ARG(AppMenu*, scripted)));
    QCOMPARE(byScript->menu(), scripted);
    QVERIFY(!scripted->isRoot());

    QAction* made = top.addMenu(QIcon(), "More");
    auto* madeMenu = qobject_cast<AppMenu*>(made->menu());
    QVERIFY(madeMenu);
    QCOMPARE(madeMenu->title(), QString("More"));
    QVERIFY(!madeMenu->isRoot());
    QCOMPARE(madeMenu->parent(), &top);

    delete sub;
    QVERIFY(view.types.isEmpty());
    QVERIFY(!popupClosedPending);
}

void TestMenus::menuDiesWithItsView()
{
    // The view's own parts are gone when its QWidget part deletes the menu:
    // the menu must neither hand it an event nor repaint it then (a repaint
    // queued for the dead view would be processed below).
    QWidget window;
    window.resize(300, 200);
    auto* view = new EventRecorder(&window);
    view->setGeometry(0, 0, 200, 100);
    QPointer<AppMenu> menu = new AppMenu(view);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    menu->show(false, false);
    QVERIFY(menu->isVisible());
    delete view;
    QVERIFY(menu.isNull());
    QVERIFY(popupClosedPending);
    window.repaint();
    QCoreApplication::processEvents();
}

void TestMenus::popupThemeAndIcons_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<int>("iconSize");

    const QColor light("#ffffff");
    const QColor dark("#30808080");
    QTest::newRow("light, 96 dpi") << false << 96.0 << light << QColor(Qt::black) << 29;
    QTest::newRow("dark, 96 dpi") << true << 96.0 << dark << QColor(Qt::white) << 29;
    QTest::newRow("light, 144 dpi") << false << 144.0 << light << QColor(Qt::black) << 44;
    QTest::newRow("dark, 120 dpi") << true << 120.0 << dark << QColor(Qt::white) << 36;
}

void TestMenus::popupThemeAndIcons()
{
    QFETCH(bool, dark);
    QFETCH(double, dpi);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    QFETCH(int, iconSize);

    testsupport::ScopedDpi scopedDpi(dpi);
    darkTheme = dark;
    QWidget host;
    host.show();
    auto* menu = new AppMenu(&host);
    menu->addAction("Entry");
    menu->popup(true);
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->palette().color(QPalette::Window), background);
    QCOMPARE(menu->palette().color(QPalette::WindowText), text);
    QCOMPARE(menu->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu), iconSize);
    QCOMPARE(menuIconSize(dpi), iconSize);
    // Entries are at least 32 pt high.
    QVERIFY(menu->actionGeometry(menu->actions().first()).height() >= int(dpi * 32 / 72));

    // Each popup adds one more icon style; all die with the menu.
    menu->close();
    QCOMPARE(menu->findChildren<AppProxyStyle*>().size(), 1);
}

void TestMenus::popupPlacement()
{
    QWidget window;
    window.setGeometry(300, 300, 400, 300);
    auto* button = new QWidget(&window);
    button->setGeometry(40, 50, 80, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* under = new AppMenu(button);
    under->addAction("Entry");
    under->popup();
    QCOMPARE(under->pos(), button->mapToGlobal(button->rect().bottomLeft()));
    under->close();

    QCursor::setPos(500, 400);
    auto* atCursor = new AppMenu(button);
    atCursor->addAction("Entry");
    atCursor->popup(true);
    QCOMPARE(atCursor->pos(), QPoint(500, 400));
    atCursor->close();

    // A menu that would leave the screen is moved back onto it.
    QCursor::setPos(1275, 1020);
    auto* edge = new AppMenu;
    edge->addAction("A long entry that needs room");
    edge->show();
    QVERIFY(edge->geometry().right() < 1280);
    QVERIFY(edge->geometry().bottom() < 1024);
    edge->close();
}

void TestMenus::showClearsHover()
{
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    auto* hovered = new QWidget(&window);
    hovered->setGeometry(0, 0, 300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCursor::setPos(250, 200);

    hovered->setAttribute(Qt::WA_UnderMouse, true);
    auto* keep = new AppMenu(&window);
    keep->show(true, false);
    QVERIFY(hovered->testAttribute(Qt::WA_UnderMouse));
    QCOMPARE(keep->pos(), QPoint(250, 200));
    keep->close();

    hovered->setAttribute(Qt::WA_UnderMouse, true);
    auto* clear = new AppMenu(&window);
    clear->move(10, 10);
    clear->show(false, true);
    QCOMPARE(clear->pos(), QPoint(10, 10));
    QVERIFY(!hovered->testAttribute(Qt::WA_UnderMouse));
    clear->close();
}

void TestMenus::menuLook_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("ownSheet");      // popup() rather than show()
    QTest::addColumn<bool>("themeHover");    // hovered rows use #30808080
    QTest::addColumn<QStringList>("column"); // entries whose labels share one x
    const QStringList plain = {"Copy", "Choice with an icon", "Choice", "Choices"};
    // The popup's own sheet takes the padding of checkable entries away and
    // gives icons their margin, so its labels keep their own columns.
    QTest::newRow("popup, light") << false << true << true << QStringList();
    QTest::newRow("popup, dark") << true << true << true << QStringList();
    // The desktop style draws the light theme's menus, with the palette's
    // highlight; it puts check boxes in the label column's margin.
    QTest::newRow("theme, light") << false << false << false << plain;
    QTest::newRow("theme, dark") << true << false << true
                                 << (QStringList{"Checkable, off", "Checkable, on"} + plain);
}

// Rows of one height, a shortcut that is not cut at the right edge, labels in
// one column and the hover colour of the popup's sheet.
void TestMenus::menuLook()
{
    QFETCH(bool, dark);
    QFETCH(bool, ownSheet);
    QFETCH(bool, themeHover);
    QFETCH(QStringList, column);

    const testsupport::ScopedTheme theme(dark);

    QWidget host;
    host.show();
    auto* menu = new AppMenu(&host);
    QAction* off = menu->addAction("Checkable, off");
    off->setCheckable(true);
    QAction* on = menu->addAction("Checkable, on");
    on->setCheckable(true);
    on->setChecked(true);
    menu->addAction("Copy", QKeySequence("Ctrl+C"));
    menu->addAction(QIcon(":res/svg/img.svg"), "Choice with an icon");
    menu->addSeparator();
    QAction* plainEntry = menu->addAction("Choice");
    menu->addMenu(QIcon(), "Choices");
    if (ownSheet)
        menu->popup(true);
    else
        menu->show(true);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(on);
    const QImage image = menu->grab().toImage();

    QHash<QString, QRect> rows;
    int height = -1;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const QRect row = menu->actionGeometry(action);
        rows.insert(action->text(), row);
        if (height < 0)
            height = row.height();
        QVERIFY2(row.height() == height, qPrintable(action->text()));
    }

    // The shortcut is the last run of ink in its row; cut, it would be
    // narrower than the font draws it.
    QFont drawn = menu->font();
    if (ownSheet)
        drawn.setPointSize(11); // the sheet's entry font
    const int shown = lastInkRunWidth(image, rows.value("Copy"));
    QVERIFY2(shown >= shortcutWidth(drawn) - 2,
             qPrintable(QString("%1, not %2").arg(shown).arg(shortcutWidth(drawn))));

    // Every label starts with the same letter, so their ink starts alike.
    int labelX = -1;
    for (const QString& text : column) {
        const int x = inkSpan(image, rows.value(text)).first;
        if (labelX < 0)
            labelX = x;
        QVERIFY2(x == labelX, qPrintable(QString("%1 at %2, not %3").arg(text).arg(x).arg(labelX)));
    }

    if (themeHover) {
        const QRect hovered = rows.value(on->text());
        const QRect other = menu->actionGeometry(plainEntry);
        const int x = hovered.right() - 3;
        const QColor under = image.pixelColor(x, other.center().y());
        const QColor shown = image.pixelColor(x, hovered.center().y());
        QVERIFY2(near(shown, blended(under, QColor(0x80, 0x80, 0x80), 0x30)),
                 qPrintable(shown.name() + " over " + under.name()));
    }
    menu->close();
}

// A submenu of a popup menu takes the popup's sheet, and its shortcuts fit
// as the popup's own do.
void TestMenus::popupSubmenuShortcutFits()
{
    QWidget host;
    host.show();
    auto* menu = new AppMenu(&host);
    menu->addAction("Open");
    AppMenu* submenu = qobject_cast<AppMenu*>(menu->addMenu(QIcon(), "Edit")->menu());
    QVERIFY(submenu);
    QAction* copy = submenu->addAction("Copy", QKeySequence("Ctrl+C"));
    menu->popup(true);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    submenu->QMenu::popup(menu->geometry().topRight());
    QVERIFY(QTest::qWaitForWindowExposed(submenu));

    const QImage image = submenu->grab().toImage();
    QFont drawn = submenu->font();
    drawn.setPointSize(11); // the sheet's entry font
    const int shown = lastInkRunWidth(image, submenu->actionGeometry(copy));
    QVERIFY2(shown >= shortcutWidth(drawn) - 2,
             qPrintable(QString("%1, not %2").arg(shown).arg(shortcutWidth(drawn))));
    menu->close();
}

void TestMenus::toastPosition_data()
{
    QTest::addColumn<QSize>("parent");
    QTest::addColumn<QSize>("own");
    QTest::addColumn<QPoint>("expected");

    QTest::newRow("600 high, 40 high toast")
        << QSize(400, 600) << QSize(100, 40) << QPoint(150, 465);
    QTest::newRow("odd widths truncate") << QSize(301, 600) << QSize(101, 41) << QPoint(100, 465);
    QTest::newRow("toast wider than parent") << QSize(50, 100) << QSize(100, 30) << QPoint(-25, 65);
    // 1000 x (1 - 0.191) is just below 809 in double precision.
    QTest::newRow("1000 high") << QSize(800, 1000) << QSize(200, 50) << QPoint(300, 783);
}

void TestMenus::toastPosition()
{
    QFETCH(QSize, parent);
    QFETCH(QSize, own);
    QFETCH(QPoint, expected);
    QCOMPARE(::toastPosition(parent, own), expected);
}

void TestMenus::toastOverWindow()
{
    QWidget window;
    window.resize(400, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QString text = "Copied to the clipboard, with a text long enough to be wide";
    Toaster::make(text, &window, 3000);
    auto* toast = window.findChild<Toaster*>();
    QVERIFY(toast);
    QCOMPARE(toast->objectName(), QString("Toaster"));
    QVERIFY(toast->isVisible());
    QCOMPARE(toast->text(), text);
    QCOMPARE(toast->pos(), ::toastPosition(window.size(), toast->size()));
    QCOMPARE(toast->minimumSize(), toast->maximumSize());
    // One line, 8 px of room on each side.
    QVERIFY(!toast->wordWrap());
    const QFontMetrics metrics(toast->font());
    QVERIFY(toast->width() >= metrics.horizontalAdvance(text) + 16);
    QVERIFY(toast->height() < 2 * metrics.height() + 16);

    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(toast->graphicsEffect());
    QVERIFY(effect);
    QTRY_COMPARE(effect->opacity(), 1.0);
}

void TestMenus::toastWithoutParent()
{
    QPointer<Toaster> toast = new Toaster("Saved");
    QVERIFY(toast->isWindow());
    const Qt::WindowFlags flags = toast->windowFlags();
    QVERIFY(flags.testFlag(Qt::Tool));
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(toast->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(toast->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    toast->show(600);
    QVERIFY(toast->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), 5000);
}

void TestMenus::toastPill_data()
{
    QTest::addColumn<bool>("withParent");
    QTest::addColumn<bool>("dark");
    QTest::newRow("own window, light") << false << false;
    QTest::newRow("own window, dark") << false << true;
    QTest::newRow("in a window, light") << true << false;
    QTest::newRow("in a window, dark") << true << true;
}

// The text sits on the dark pill wherever the toast is, and in the dark
// theme the pill has a light edge that sets it off from a dark window.
void TestMenus::toastPill()
{
    QFETCH(bool, withParent);
    QFETCH(bool, dark);
    darkTheme = dark;
    QWidget window;
    window.resize(400, 300);
    if (withParent) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Shown without the fade, which would draw it transparent at first.
    auto* toast = new Toaster("WWWW", withParent ? &window : nullptr);
    QScopedPointer<Toaster> owned(withParent ? nullptr : toast);
    toast->QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(toast->window()));

    const QImage image = toast->grab().toImage();
    const int middle = image.height() / 2;
    const QColor behind = image.pixelColor(4, middle); // in the room left of the text
    QVERIFY2(behind.alpha() >= 0xd0 && behind.red() <= 0x20,
             qPrintable(behind.name(QColor::HexArgb)));
    int brightest = 0;
    for (int x = 0; x < image.width(); ++x)
        brightest = qMax(brightest, image.pixelColor(x, middle).red());
    QVERIFY(brightest >= 0xc0); // the white text over the pill

    const QColor edge = image.pixelColor(0, middle);
    if (dark)
        QVERIFY2(edge.red() >= behind.red() + 0x30, qPrintable(edge.name(QColor::HexArgb)));
    else
        QVERIFY2(qAbs(edge.red() - behind.red()) <= 8, qPrintable(edge.name(QColor::HexArgb)));
}

void TestMenus::toastDeletesItself_data()
{
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("fadeOutAt"); // the fade-out timer's interval
    QTest::addColumn<int>("earliest");  // ms after the call

    // Fade-out starts at timeout - 560 (at once for shorter times) and
    // lasts 280 ms.
    QTest::newRow("default") << 1500 << 940 << 1220;
    QTest::newRow("just the two fades") << 560 << 0 << 280;
    QTest::newRow("shorter than the fades") << 100 << 0 << 280;
    QTest::newRow("zero") << 0 << 0 << 280;
    QTest::newRow("negative") << -500 << 0 << 280;
    QTest::newRow("most negative") << INT_MIN << 0 << 280;
}

void TestMenus::toastDeletesItself()
{
    QFETCH(int, timeout);
    QFETCH(int, fadeOutAt);
    QFETCH(int, earliest);

    QWidget window;
    window.resize(300, 300);
    window.show();
    QElapsedTimer clock;
    clock.start();
    QPointer<Toaster> toast = new Toaster("Done", &window);
    toast->show(timeout);
    const QList<QTimer*> timers =
        toast->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(timers.size(), 1);
    QCOMPARE(timers.first()->interval(), fadeOutAt);
    QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), 5000);
    // Slack for the timers' coarseness.
    QVERIFY2(clock.elapsed() >= earliest - 30, qPrintable(QString::number(clock.elapsed())));
}

BRIMLET_TEST_MAIN(TestMenus)
#include "tst_menus.moc"
