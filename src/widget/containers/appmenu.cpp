#include "widget/containers/appmenu.h"

#include "core/data/globals.h"
#include "core/runtime/screens.h"
#include "core/style/stylesheet.h"
#include "view/abswidget.h"
#include "view/viewevent.h"
#include "widget/style/appproxystyle_p.h"

#include <QCursor>
#include <QDateTime>
#include <QEventLoop>
#include <QSet>

#include <climits>
#include <memory>

qint64 popupClosedAt = 0;
bool popupClosedPending = false;

namespace {

const int kAppMenuPtrType = qRegisterMetaType<AppMenu*>("AppMenu*");

// A negative first key names a standard key (-QKeySequence::Copy).
void applyShortcut(QAction* action, const QKeySequence& shortcut)
{
    const int first = shortcut.isEmpty() ? 0 : shortcut[0];
    if (first < 0) {
        const qint64 standard = -qint64(first);
        action->setShortcut(standard <= INT_MAX ? QKeySequence(QKeySequence::StandardKey(standard))
                                                : QKeySequence());
    } else {
        action->setShortcut(shortcut);
    }
}

// The font size of the entries in appMenuStyleSheet().
constexpr int kItemPointSize = 11;

// `font` for `menu` and, through its entries, every submenu below it.
void setMenuFont(QMenu* menu, const QFont& font, QSet<QMenu*>* done = nullptr)
{
    QSet<QMenu*> seen;
    if (!done)
        done = &seen;
    if (done->contains(menu))
        return;
    done->insert(menu);
    menu->setFont(font);
    for (QAction* action : menu->actions()) {
        if (QMenu* submenu = action->menu())
            setMenuFont(submenu, font, done);
    }
}

void clearHoverLook(QWidget* widget)
{
    widget->setAttribute(Qt::WA_UnderMouse, false);
    widget->update();
}

} // namespace

void notePopupClosed(QObject* popup, QWidget* parent)
{
    if (parent) {
        // A view's AbsWidget part is gone once its QWidget part deletes its
        // children; dynamic_cast then finds no view.
        if (auto* view = dynamic_cast<AbsWidget*>(parent)) {
            CustomerEvent event(1, popup);
            view->sendCustomerEvent(&event);
        }
        clearHoverLook(parent);
    }
    popupClosedAt = QDateTime::currentMSecsSinceEpoch();
    popupClosedPending = true;
}

QString appMenuStyleSheet(bool dark)
{
    const QString sheet = QStringLiteral(R"(
QMenu {
    border: 1px solid #30808080;
    background-color: %1;
    color: %2;
}
QMenu::separator {
    background: #30808080;
    height: 2px;
    margin: 4px 8px;
}
QMenu::item {
    font-size: 11pt;
    min-height: 32ptx;
    min-width: 168ptx;
    padding-left:8ptx;
}
QMenu::item:selected {
    background: #30808080;
    color: %2;
}
QMenu::item:checked, QMenu::item:unchecked {
    padding: 0;
}
QMenu::item:disabled {
    color: #a0a0a0;
}
QMenu::item:pressed {
    background: #50303030;
}
QMenu::indicator {
    margin: 8ptx;
    width: 16ptx;
    height: 16ptx;
}
QMenu::indicator:checked {
    image: url(:res/svg/check.svg)
}
QMenu::right-arrow {
    width: 16ptx;
    height: 16ptx;
    image: url(:res/svg/arrow_right.svg)
}
QMenu::icon {
    margin: 8ptx;
        })");
    if (dark)
        return sheet.arg(QStringLiteral("#30808080"), QStringLiteral("white"));
    return sheet.arg(QStringLiteral("#ffffff"), QStringLiteral("black"));
}

AppMenu::AppMenu(QWidget* parent) : QMenu(parent), m_isRoot(!qobject_cast<QMenu*>(parent))
{
    Q_UNUSED(kAppMenuPtrType)
    if (m_isRoot)
        setAttribute(Qt::WA_DeleteOnClose, true);
    setObjectName(QStringLiteral("AppMenu"));
    if (parent) {
        // QWidget announces its destruction before it deletes its children.
        connect(parent, &QObject::destroyed, this, [this, parent] {
            if (parentWidget() == parent)
                m_parentDying = true;
        });
    }
}

AppMenu::~AppMenu()
{
    if (m_isRoot)
        notePopupClosed(this, m_parentDying ? nullptr : parentWidget());
}

int AppMenu::prompt(const QStringList& list, int section)
{
    // Shared with the actions, which live on with the menu after the call.
    const auto result = std::make_shared<int>(-1);
    for (int i = 0; i < list.size(); ++i) {
        QAction* action = addAction(list.at(i), QKeySequence());
        connect(
            action, &QAction::triggered, action, [result, i] { *result = i; },
            Qt::DirectConnection);
        action->setCheckable(true);
        action->setChecked(i == section);
    }

    // Qt hides a menu before it triggers the chosen action, within the same
    // event; exit() only takes effect once that event was delivered, so the
    // answer is stored by the time exec() returns. The loop lives on this
    // stack rather than in the menu: a menu deleted while it waits must not
    // take the running loop with it.
    QEventLoop loop;
    connect(this, &QMenu::aboutToHide, &loop, [&loop] { loop.exit(0); });
    connect(this, &QObject::destroyed, &loop, [&loop] { loop.exit(0); });

    move(QCursor::pos());
    QWidget::show();
    fitWindowToScreen(this, 0, 0);
    loop.exec(QEventLoop::AllEvents);
    return *result;
}

QAction* AppMenu::addAction(const QString& text, const QKeySequence& shortcut)
{
    QAction* action = QMenu::addAction(text);
    applyShortcut(action, shortcut);
    return action;
}

QAction* AppMenu::addAction(const QIcon& icon, const QString& text, const QKeySequence& shortcut)
{
    QAction* action = QMenu::addAction(icon, text);
    applyShortcut(action, shortcut);
    return action;
}

QAction* AppMenu::addAction(const QString& text, const QObject* receiver, const char* member,
                            const QKeySequence& shortcut)
{
    return QMenu::addAction(text, receiver, member, shortcut);
}

QAction* AppMenu::addAction(const QIcon& icon, const QString& text, const QObject* receiver,
                            const char* member, const QKeySequence& shortcut)
{
    return QMenu::addAction(icon, text, receiver, member, shortcut);
}

QAction* AppMenu::addMenu(AppMenu* menu)
{
    if (!menu)
        return nullptr;
    menu->m_isRoot = false;
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    return QMenu::addMenu(menu);
}

QAction* AppMenu::addMenu(const QIcon& icon, const QString& title)
{
    auto* menu = new AppMenu(this);
    menu->setIcon(icon);
    menu->setTitle(title);
    return QMenu::addMenu(menu);
}

QAction* AppMenu::addSeparator()
{
    return QMenu::addSeparator();
}

QAction* AppMenu::addSection(const QString& text)
{
    return QMenu::addSection(text);
}

QAction* AppMenu::addSection(const QIcon& icon, const QString& text)
{
    return QMenu::addSection(icon, text);
}

void AppMenu::show(bool move, bool clearHover)
{
    if (move)
        QWidget::move(QCursor::pos());
    QWidget::show();
    fitWindowToScreen(this, 0, 0);

    QWidget* parent = parentWidget();
    if (!clearHover || !parent)
        return;
    if (QWidget* focus = parent->focusWidget())
        clearHoverLook(focus);
    if (QWidget* hovered = parent->childAt(parent->mapFromGlobal(QCursor::pos())))
        clearHoverLook(hovered);
}

void AppMenu::popup(bool followMouse)
{
    auto* iconStyle = new AppProxyStyle;
    iconStyle->setParent(this);
    setStyle(iconStyle);
    applyStyleSheet(this, appMenuStyleSheet(darkTheme));
    // WORKAROUND: the sheet's entry font reaches the labels but not Qt's
    // measure of the shortcut column, which uses the menu's own font and so
    // cut the shortcut at the right edge: give the menu and its submenus,
    // which the sheet reaches too, the entries' size.
    QFont entries = font();
    entries.setPointSize(kItemPointSize);
    setMenuFont(this, entries);

    QWidget* parent = parentWidget();
    const QPoint at =
        followMouse || !parent ? QCursor::pos() : parent->mapToGlobal(parent->rect().bottomLeft());
    move(at);
    QWidget::show();
    fitWindowToScreen(this, 0, 0);
}
