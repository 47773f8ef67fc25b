#include "shell/shellseams.h"

#include "core/runtime/seam.h"

namespace {

Seam<AddToLauncherHookFn> addToLauncherHook("AddToLauncherHook");
Seam<MainPageHookFn> mainPageHook("MainPageHook");

} // namespace

void setAddToLauncherHook(AddToLauncherHookFn hook)
{
    addToLauncherHook.set(std::move(hook));
}

bool addToLauncher(QWidget* parent, const AppInfo& info, bool floatIcon)
{
    return addToLauncherHook(parent, info, floatIcon);
}

void setMainPageHook(MainPageHookFn hook)
{
    mainPageHook.set(std::move(hook));
}

QWidget* createMainPage(const QString& name, QWidget* parent)
{
    return mainPageHook(name, parent);
}
