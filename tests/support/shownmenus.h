#pragma once

#include <QMenu>
#include <QWidget>

namespace testsupport {

// The first visible menu among `view`'s descendants, else null: menus that
// were closed linger until their deferred deletion, so "any menu" would find
// an old one.
template <class Menu = QMenu> Menu* shownMenu(const QWidget* view)
{
    for (Menu* menu : view->findChildren<Menu*>()) {
        if (menu->isVisible())
            return menu;
    }
    return nullptr;
}

// The entry of `menu` labelled `text`, else null.
inline QAction* menuEntry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Closes every menu among `view`'s descendants.
template <class Menu = QMenu> void closeMenus(const QWidget* view)
{
    for (Menu* menu : view->findChildren<Menu*>())
        menu->close();
}

} // namespace testsupport
