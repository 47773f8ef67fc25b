#include "script/host/jswindow.h"

#include "core/data/codec.h"
#include "core/data/fileio.h"
#include "core/data/globals.h"
#include "core/data/translations.h"
#include "core/runtime/logoutput.h"
#include "core/style/svg.h"
#include "core/style/units.h"
#include "script/host/scriptclasses_p.h"
#include "script/host/scriptrun_p.h"
#include "script/host/scriptwatchdog_p.h"
#include "script/layout/inflater.h"
#include "script/objects/viewhelper.h"
#include "widget/containers/popupview.h"
#include "widget/windows/appdialog.h"

#include <QEvent>
#include <QIcon>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QScreen>
#include <QtDebug>

namespace {

const AppInfo& recordOrNone(const AppInfo* app)
{
    static const AppInfo none;
    return app ? *app : none;
}

QJSValue wrapOwned(QJSEngine* engine, QObject* object)
{
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return engine->newQObject(object);
}

} // namespace

ScriptWindow::ScriptWindow(const AppInfo* app, QWidget* parent)
    : ToolbarWindow(recordOrNone(app), parent)
{}

JSWindow::JSWindow(const AppInfo* app, QWidget* parent) : ScriptWindow(app, parent)
{
    setObjectName(QStringLiteral("JSWindow"));
    if (appInfo.icon.startsWith(QLatin1String(":res/"))) {
        setWindowIcon(QIcon(appInfo.icon));
    } else {
        const QByteArray data = readEdbFile(getIconPath(), true);
        if (!data.isEmpty()) {
            SVG svg(data, appInfo.icon.contains(QLatin1String(".svg")));
            setWindowIcon(svg.icon(convertUnit(36, pt, px, this)));
        }
    }
    setWindowTitle(appInfo.name);
    loadPackage();
}

JSWindow::~JSWindow()
{
    stopScripts();
    // The script's views, and the bindings on them, go while the engine
    // still exists; then the engine, before anything else of the window.
    if (mainView) {
        const QObjectList children = mainView->children();
        QList<QPointer<QObject>> guarded(children.begin(), children.end());
        for (const QPointer<QObject>& child : guarded)
            delete child.data();
    }
    viewHelper = QJSValue();
    delete engine;
    engine = nullptr;
}

bool JSWindow::loadPackage()
{
    const bool loaded = loadToolPackage(package, getAppPath(), appInfo.id);
    if (loaded && package.id != 0 && !package.files.isEmpty())
        return true;
    // Nothing of a damaged or foreign package is read, not even by a
    // script that keeps running after a reload.
    if (!loaded)
        package.files.clear();
    markInvalidApp();
    return false;
}

bool JSWindow::reloadPackage()
{
    package.files.clear();
    return loadPackage();
}

bool JSWindow::run()
{
    if (package.id == 0 || package.files.isEmpty() || appInfo.id < 1 || invalidApp()) {
        logDebug(LogContext(), "try run invalid app: %d", package.id);
        return false;
    }
    registerScriptTypes();
    setupEngine();
    const QByteArray main = findPackageFile(package, QStringLiteral(":bpak/main.js"));
    evaluateScript(engine, QString::fromUtf8(main), QStringLiteral("main.js"));
    const QJSValue mainFunction = engine->globalObject().property(QStringLiteral("main"));
    if (mainFunction.isCallable() && !engine->isInterrupted())
        callScript(engine, mainFunction);
    return true;
}

void JSWindow::setupEngine()
{
    if (engine) {
        // A second run: the old engine stays for the views bound to it, but
        // none of its scripts runs again.
        engine->setInterrupted(true);
        unwatchScriptEngine(engine);
    }
    m_stopped = false;
    engine = new QJSEngine(this);
    m_helper = new ViewHelper(engine, this);
    viewHelper = wrapOwned(engine, m_helper);
    setScriptFacts(viewHelper, config.toString());

    QJSValue global = engine->globalObject();
    const QJSValue window = wrapOwned(engine, this);
    global.setProperty(QStringLiteral("mainWindow"), window);
    global.setProperty(QStringLiteral("jsWindow"), window);
    global.setProperty(QStringLiteral("mainView"), wrapOwned(engine, mainView));
    global.setProperty(QStringLiteral("ViewHelper"), viewHelper);
    global.setProperty(QStringLiteral("Native"), viewHelper);
    installScriptConstructors(engine);
    engine->installExtensions(QJSEngine::AllExtensions);

    watchScriptEngine(engine, this, [this] { onScriptStopped(); });
    evaluateScript(engine, readTextFile(QStringLiteral(":res/js/base.js")),
                   QStringLiteral("base.js"));
}

void JSWindow::inflaterLayout(const QString& layout, QWidget* parent)
{
    QString text;
    if (layout.startsWith(QLatin1String(":bpak/")))
        text = QString::fromUtf8(findPackageFile(package, layout));
    else if (layout.contains(QLatin1Char('{')))
        text = layout;
    else
        text = readTextFile(layout);
    if (auto* popup = qobject_cast<PopupView*>(parent))
        parent = popup->mainView();
    inflateNode(engine, parseLayoutText(text), parent, nullptr, nullptr);
}

void JSWindow::setLayout(const QString& layout)
{
    inflateNode(engine, parseLayoutText(layout), mainView, nullptr, nullptr);
}

void JSWindow::syncConfig(const QString& text)
{
    config.setText(text);
    AppWindow::syncConfig();
}

void JSWindow::toggleTheme()
{
    ScriptWindow::toggleTheme();
    if (!viewHelper.isUndefined())
        viewHelper.setProperty(QStringLiteral("isDarkMode"), darkTheme);
    emit themeChanged(darkTheme);
}

QScreen* JSWindow::screen()
{
    QScreen* s = QWidget::screen();
    if (s)
        QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

bool JSWindow::event(QEvent* e)
{
    const bool handled = ScriptWindow::event(e);
    // A closed tool window is deleted soon; nothing queued for its script
    // (a timer, a reply) may run in between.
    if (e->type() == QEvent::Close && e->isAccepted() && testAttribute(Qt::WA_DeleteOnClose))
        stopScripts();
    return handled;
}

void JSWindow::stopScripts()
{
    if (!engine || m_stopped)
        return;
    m_stopped = true;
    engine->setInterrupted(true);
    unwatchScriptEngine(engine);
}

void JSWindow::onScriptStopped()
{
    if (m_stopped)
        return;
    m_stopped = true;
    unwatchScriptEngine(engine);
    qWarning().noquote() << QStringLiteral("script of app %1 (%2) kept the program busy for %3 s "
                                           "and was stopped")
                                .arg(appInfo.id)
                                .arg(appInfo.name)
                                .arg(scriptTimeLimit() / 1000.0);
    AppDialog::create(this, ::tr("Tool Stopped"), ::tr("tip_script_stopped"))
        ->addConfirm()
        ->make(false);
}

JSWindow* createToolWindow(const AppInfo* app)
{
    return new JSWindow(app, nullptr);
}
