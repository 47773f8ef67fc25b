#pragma once

#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QString>
#include <QStringList>

// When the last root menu was destroyed (ms since the epoch), and whether a
// toolbar window has yet to look at it: a click that closes a menu must not
// also act on the window underneath.
extern qint64 popupClosedAt;
extern bool popupClosedPending;

// What a root menu or a popup does as it is destroyed: the view it belongs
// to (`parent`; null when that is being destroyed too) gets a CustomerEvent
// of type 1 and loses its hover look, and popupClosedAt is stamped.
void notePopupClosed(QObject* popup, QWidget* parent);

// The one popup menu of the program: tray menu, view context menus, window
// menus and the menus scripts build. A root menu (parent not a menu) deletes
// itself when closed and tells its view on destruction; a menu can also be a
// blocking single-choice prompt.
class AppMenu final : public QMenu
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit AppMenu(QWidget* parent = nullptr);
    ~AppMenu() override;

    // Not a root menu once it became a submenu (or was built inside one).
    bool isRoot() const { return m_isRoot; }

    // QWidget's form, hidden by the slots of the same name.
    void addAction(QAction* action) { QWidget::addAction(action); }

public Q_SLOTS:
    // Shows the list at the cursor, `section` checked; the chosen index, or
    // -1 when the menu closed without a choice.
    int prompt(const QStringList& list, int section = -1);

    // A shortcut whose first key is negative names a standard key:
    // -QKeySequence::Copy gives the platform's copy shortcut.
    QAction* addAction(const QString& text, const QKeySequence& shortcut = QKeySequence());
    QAction* addAction(const QIcon& icon, const QString& text,
                       const QKeySequence& shortcut = QKeySequence());
    QAction* addAction(const QString& text, const QObject* receiver, const char* member,
                       const QKeySequence& shortcut = QKeySequence());
    QAction* addAction(const QIcon& icon, const QString& text, const QObject* receiver,
                       const char* member, const QKeySequence& shortcut = QKeySequence());
    // Makes `menu` a submenu for good.
    QAction* addMenu(AppMenu* menu);
    QAction* addMenu(const QIcon& icon, const QString& title);
    QAction* addSeparator();
    QAction* addSection(const QString& text);
    QAction* addSection(const QIcon& icon, const QString& text);

    // Shows the menu (at the cursor when `move`), kept on screen, with the
    // theme's look. `clearHover` drops the hover look of the view under the
    // cursor.
    void show(bool move = true, bool clearHover = false);
    // Shows the menu in its own light or dark style under its parent view,
    // or at the cursor when `followMouse` or when it has no parent view.
    void popup(bool followMouse = false);

private:
    bool m_isRoot;
    // Set when the parent widget starts being destroyed: its children die
    // after its own parts, so the menu must not call back into it then.
    bool m_parentDying = false;
};

// The light or dark style sheet of popup(), before its units are expanded.
QString appMenuStyleSheet(bool dark);
