#include "widget/windows/toolbar_p.h"

#include "core/data/globals.h"
#include "core/data/translations.h"
#include "core/runtime/seams.h"
#include "core/style/stylesheet.h"
#include "core/style/svg.h"
#include "core/style/units.h"
#include "view/clickstate.h"
#include "widget/containers/appmenu.h"
#include "widget/layouts/hlayout.h"
#include "widget/windows/appwindow.h"
#include "widget/windows/baseaction.h"

#include <QMouseEvent>

namespace {

void toggleMaximized(QWidget* window)
{
    if (window->isMaximized() || window->isFullScreen())
        window->showNormal();
    else
        window->showMaximized();
}

} // namespace

Toolbar::Toolbar(QWidget* window, int height) : BaseWidget(window), m_window(window)
{
    setObjectName(QStringLiteral("Toolbar"));
    setContentsMargins(0, 0, 0, 0);
    auto* layout = new HLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->QHBoxLayout::setSpacing(0);

    const int buttonWidth = height * 8 / 5;
    // Downloaded tools above the first id open more windows, as in the
    // main window and the launcher.
    if (appId() > firstDownloadedAppId) {
        auto* menu = new BaseAction(window, BaseAction::Menu, true, true);
        menu->setSize(buttonWidth, height, pt);
        layout->addWidget(menu);
        menu->setClickCallback([this, menu](QMouseEvent*, bool) {
            showNewWindowMenu(menu, false);
            return true;
        });
    }
    layout->addStretch();
    for (auto action :
         {BaseAction::Top, BaseAction::Minimize, BaseAction::Maximize, BaseAction::Close}) {
        auto* button = new BaseAction(window, action);
        button->setSize(buttonWidth, height, pt);
        layout->addWidget(button);
    }

    setClickCallback([this](QMouseEvent* event, bool) { return onClick(event); });
    setFixedHeight(height);
    if (auto* appWindow = qobject_cast<AppWindow*>(window))
        connect(appWindow, &AppWindow::activeStateChanged, this, &Toolbar::toggleTheme);
}

BaseAction* Toolbar::button(int action) const
{
    for (BaseAction* b : findChildren<BaseAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (b->action() == action)
            return b;
    }
    return nullptr;
}

int Toolbar::appId() const
{
    const auto* appWindow = qobject_cast<const AppWindow*>(m_window);
    return appWindow ? appWindow->appInfo.id : 0;
}

bool Toolbar::onClick(QMouseEvent* event)
{
    // Drags over the bar are no clicks.
    if (clickDistance2 >= maxClickDistance2)
        return false;
    switch (event->button()) {
    case Qt::MiddleButton:
        toggleMaximized(m_window);
        return true;
    case Qt::LeftButton:
        if (!isDoubleClick)
            return false;
        toggleMaximized(m_window);
        return true;
    case Qt::RightButton:
        if (appId() <= firstDownloadedAppId)
            return false;
        showNewWindowMenu(this, true);
        return true;
    default:
        return false;
    }
}

void Toolbar::showNewWindowMenu(QWidget* parent, bool followMouse)
{
    auto* menu = new AppMenu(parent);
    SVG icon(QStringLiteral(":res/svg/add.svg"));
    const int iconSize = convertUnit(12, pt, px, this);
    const QString color = darkTheme ? QStringLiteral("#ddd") : QStringLiteral("#333");
    QAction* open = menu->addAction(icon.icon(iconSize, color), ::tr("Open New Window"));
    QWidget* window = m_window;
    const int id = appId();
    connect(open, &QAction::triggered, window, [window, id] { startAppById(window, id, 0, true); });
    menu->popup(followMouse);
}

void Toolbar::toggleTheme()
{
    if (m_customStyle)
        return;
    applyStyleSheet(this,
                    QStringLiteral("QWidget#Toolbar{background:%1;}")
                        .arg(darkTheme ? QStringLiteral("#121212") : QStringLiteral("#ffffff")));
}

void Toolbar::setCustomerStyle(const QString& style)
{
    m_customStyle = !style.isEmpty();
    applyStyleSheet(this, style);
}
