#pragma once

#include "widget/containers/pageview.h"

#include <QString>

// "Ver: 1.2 (Build 6) #20211027 x86_64": the about page's version line.
QString aboutVersionLine();

// The main window's about page: the version line, the state of the update
// check, the offer of a newer build and the maker's statement. Opening it
// starts an update check unless one runs; it looks for the result every
// 300 ms until one is known or the page closes.
class AboutPage final : public PageView
{
    Q_OBJECT

public:
    explicit AboutPage(QWidget* parent);

    void updateVersionState();
    bool promptNewVersion();
};

// The main window's settings page: start with the system, stay on top, the
// theme and the global hotkeys; every change is applied and saved at once.
class SettingsPage final : public PageView
{
    Q_OBJECT

public:
    explicit SettingsPage(QWidget* parent);
};

// The page called `name` ("AboutPage", "SettingsPage") over `parent`; null
// for any other name.
QWidget* createShellPage(const QString& name, QWidget* parent);
