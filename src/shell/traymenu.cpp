#include "shell/traymenu.h"

#include "core/data/appinfo.h"
#include "core/data/globals.h"
#include "core/data/translations.h"
#include "core/data/windowhelpers.h"
#include "core/runtime/appshortcut.h"
#include "core/runtime/seams.h"
#include "platform/windowlayer.h"
#include "shell/mainapplication.h"
#include "widget/containers/appmenu.h"
#include "widget/windows/appdialog.h"

#include <QIcon>
#include <QPointer>
#include <QSystemTrayIcon>

namespace {

QPointer<QSystemTrayIcon> trayIcon;

} // namespace

QSystemTrayIcon* showTrayIcon(QObject* parent)
{
    auto* tray = new QSystemTrayIcon(QIcon(QStringLiteral(":res/img/brimlet.ico")), parent);
    tray->setToolTip(tr("app_name"));
    QObject::connect(tray, &QSystemTrayIcon::activated, tray,
                     [](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger)
                             showWindow(mainWindowWidget(), true, true);
                     });
    tray->show();
    // Its dock request goes out now, not after the rest of the start.
    platform::flushWindowSystem();
    trayIcon = tray;
    return tray;
}

void attachTrayMenu(QSystemTrayIcon* tray, QWidget* menuParent)
{
    auto* menu = new AppMenu(menuParent);
    // The one menu of the tray lives as long as its window, closed or not.
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    buildTrayMenu(menu);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { buildTrayMenu(menu); });
    tray->setContextMenu(menu);
}

QSystemTrayIcon* createTrayIcon(QObject* parent, QWidget* menuParent)
{
    QSystemTrayIcon* tray = showTrayIcon(parent);
    attachTrayMenu(tray, menuParent);
    return tray;
}

namespace {

struct BuiltInTool
{
    int appId;
    const char* name;
};
constexpr BuiltInTool builtInTools[] = {{QuickSearchAppId, "Quick Search"},
                                        {ClipboardAppId, "Clipboard History"},
                                        {SnippingToolAppId, "Snipping Tool"}};

} // namespace

QString builtInToolName(int appId)
{
    for (const BuiltInTool& tool : builtInTools)
        if (tool.appId == appId)
            return tr(tool.name);
    return {};
}

void addToolAction(QMenu* menu, const QString& name, int appId)
{
    QAction* action = menu->addAction(tr(name));
    const AppShortcut* hotkey = findAppShortcut(appId);
    action->setShortcut(hotkey ? hotkey->shortcut() : QKeySequence());
    QObject::connect(action, &QAction::triggered, menu,
                     [appId] { startAppById(mainWindowWidget(), appId, LaunchFromTray, false); });
}

void buildTrayMenu(QMenu* menu)
{
    menu->clear();
    QAction* show = menu->addAction(tr("Show"));
    QObject::connect(show, &QAction::triggered, menu,
                     [] { showWindow(mainWindowWidget(), true, true); });
    menu->addSeparator();
    for (const BuiltInTool& tool : builtInTools)
        addToolAction(menu, QString::fromLatin1(tool.name), tool.appId);
    menu->addSeparator();
    QAction* quit = menu->addAction(tr("Quit"));
    // Queued: the menu closes before a confirmation or the end.
    QObject::connect(
        quit, &QAction::triggered, menu, [] { quitFromTray(isQuitGuardActive()); },
        Qt::QueuedConnection);
}

void quitFromTray(bool askFirst)
{
    if (askFirst) {
        AppDialog* dialog =
            AppDialog::create(mainWindowWidget(), tr("Operation Confirm"),
                              trWithArg(QStringLiteral("reg_tip_quit_app"), appName));
        dialog->addConfirm(tr("Quit"));
        dialog->addCancel();
        if (dialog->make(true) != AppDialog::Confirm)
            return;
    }
    runFlag = false;
    if (trayIcon)
        trayIcon->hide();
    QCoreApplication::exit(0);
}
