#pragma once

#include "script/host/toolpackage.h"
#include "widget/windows/toolbarwindow.h"

#include <QJSValue>

class QJSEngine;
class QScreen;
class ViewHelper;

// The window class of script tools; it adds nothing to the title-bar window.
class ScriptWindow : public ToolbarWindow
{
    Q_OBJECT

public:
    ScriptWindow(const AppInfo* app, QWidget* parent);
};

// A downloaded tool: its package, read when the window is made, and a
// script engine that runs the package's "main.js" after the prelude, with
// the window, its main view, the ViewHelper object and the program's
// classes as globals. Everything the script makes lives in the window.
class JSWindow final : public ScriptWindow
{
    Q_OBJECT

public:
    JSWindow(const AppInfo* app, QWidget* parent);
    ~JSWindow() override;

    ToolPackage package;
    QJSEngine* engine = nullptr;
    QJSValue viewHelper;

    // Builds the engine and starts the script; false for an invalid tool.
    bool run();
    // Loads the package file again (after an update was downloaded); false
    // when it is no valid package for this tool. A running script goes on.
    bool reloadPackage();
    void setupEngine();

    // The watchdog stopped the script, or the window closed.
    bool scriptStopped() const { return m_stopped; }

    using AppWindow::syncConfig;

Q_SIGNALS:
    void themeChanged(bool dark);

public Q_SLOTS:
    void inflaterLayout(const QString& layout, QWidget* parent);
    void setLayout(const QString& layout);
    void syncConfig(const QString& text);
    void toggleTheme() override;
    QScreen* screen();

protected:
    bool event(QEvent* e) override;

private:
    // Marks the window invalid when the package is no whole one of its tool.
    bool loadPackage();
    // No script of this window runs from now on.
    void stopScripts();
    void onScriptStopped();

    ViewHelper* m_helper = nullptr;
    bool m_stopped = false;
};

// Opens the package of the downloaded tool `app` in a new JSWindow without
// running it; the caller checks invalidApp() and the package's require and
// time, then calls run(). The window is top-level and deletes itself when
// closed.
JSWindow* createToolWindow(const AppInfo* app);
