#pragma once

#include <QString>

class QMenu;
class QObject;
class QSystemTrayIcon;
class QWidget;

// The tray icon (with the program's icon and name) and its menu: Show, the
// three hotkey tools with their current hotkeys, Quit. The menu is an
// AppMenu owned by `menuParent` and filled afresh each time it opens, so a
// changed hotkey shows at once. A plain click on the icon shows the main
// window. The icon is shown, even where no tray takes it.
QSystemTrayIcon* createTrayIcon(QObject* parent, QWidget* menuParent);
// createTrayIcon's two steps, for a start that shows the icon (and sends
// its dock request at once) before the menu's window exists.
QSystemTrayIcon* showTrayIcon(QObject* parent);
void attachTrayMenu(QSystemTrayIcon* tray, QWidget* menuParent);

// The program's own name of a built-in hotkey tool (quick search, clipboard
// history, snipping tool), translated; empty for any other app.
QString builtInToolName(int appId);

// Clears `menu` and adds the entries.
void buildTrayMenu(QMenu* menu);

// The entry that starts `appId` from the tray, tr(name) as its text and the
// tool's hotkey beside it (none without one). The menu only shows the key:
// the global hotkey does the work.
void addToolAction(QMenu* menu, const QString& name, int appId);

// Quit from the tray: with `askFirst` a blocking dialog must confirm first.
// Ends the run loop, hides the tray icon and exits the event loop.
void quitFromTray(bool askFirst);
