#pragma once

#include "core/data/appinfo.h"

#include <QString>

#include <functional>

class QWidget;

// What the shell reaches in libraries beside it, through seams that the
// composition root (src/app/main.cpp) fills; until then each call does
// nothing and logs "seam Xxx is not filled" once.

// Puts a tool on the sticky launcher: as an item, or as a float icon on the
// desktop. False when nothing was added.
using AddToLauncherHookFn =
    std::function<bool(QWidget* parent, const AppInfo& info, bool floatIcon)>;
void setAddToLauncherHook(AddToLauncherHookFn hook);
bool addToLauncher(QWidget* parent, const AppInfo& info, bool floatIcon);

// Makes the main window's page `name` ("SettingsPage", "AboutPage") as a
// child of `parent`, not shown yet; null when there is no such page.
using MainPageHookFn = std::function<QWidget*(const QString& name, QWidget* parent)>;
void setMainPageHook(MainPageHookFn hook);
QWidget* createMainPage(const QString& name, QWidget* parent);
