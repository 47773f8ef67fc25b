// The composition root: the one place that knows every library. It fills
// the seams of core/runtime/seams.h and runs the program's start, in this order.
#include "catalog/catalogue.h"
#include "catalog/servicereport.h"
#include "core/data/appidentity.h"
#include "core/data/filenames.h"
#include "core/data/paths.h"
#include "core/runtime/globalconfig.h"
#include "core/runtime/logoutput.h"
#include "core/runtime/programpath.h"
#include "core/runtime/seams.h"
#include "core/style/units.h"
#include "platform/activation.h"
#include "platform/instanceprotocol.h"
#include "script/host/toolrunner.h"
#include "search/run/searchseams.h"
#include "search/window/quicksearchwindow.h"
#include "shell/appstart.h"
#include "shell/commandline.h"
#include "shell/mainapplication.h"
#include "shell/mainpages.h"
#include "shell/mainwindow.h"
#include "shell/shellseams.h"
#include "shell/startup.h"
#include "shell/traymenu.h"
#include "shell/update.h"
#include "tools/clipboard/clipboardwindow.h"
// snipping tool
#include "tools/snip/snippingtool.h"
// sticky launcher
#include "tools/launcher/stickylauncher.h"

#include <QHash>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtDebug>

#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>

namespace {

// The windows of the built-in tools, by app id; the search and tools
// libraries add theirs.
using WindowFactory = std::function<QWidget*()>;
const QHash<int, WindowFactory>& builtInWindows()
{
    static const QHash<int, WindowFactory> factories{
        {QuickSearchWindow::appId, [] { return new QuickSearchWindow; }},
        // clipboard history
        {Clipboard::appId, [] { return new Clipboard; }},
        // snipping tool
        {SnippingTool::appId, [] { return new SnippingTool; }},
        // sticky launcher
        {StickyLauncher::appId, [] { return new StickyLauncher; }},
    };
    return factories;
}

// The catalogue as the quick search reads it: a copy, in catalogue order.
QVector<InstalledTool> catalogueTools()
{
    const AppSnapshot apps = currentApps();
    QVector<InstalledTool> tools;
    tools.reserve(apps->size());
    for (const AppInfo& info : *apps)
        tools.append(InstalledTool{info.id, info.name, info.pinyin, info.desc, info.keys});
    return tools;
}

void fillCatalogueSeams()
{
    setAppInfoLookup(&catalogueAppInfo);
    setReportHook(&sendToolStartReport);
    setInstalledToolsLookup(&catalogueTools);
}

// The sticky launcher's seams: its item paths for the search (a copy taken
// on the GUI thread), and adding a tool from the main window, which builds
// the launcher first when it is not there yet.
void fillLauncherSeams()
{
    setLauncherItemsLookup([] {
        const StickyLauncher* launcher = StickyLauncher::instance();
        return launcher ? launcher->itemPaths() : QStringList();
    });
    setAddToLauncherHook([](QWidget* parent, const AppInfo& info, bool floatIcon) {
        if (!StickyLauncher::instance())
            startAppById(parent, StickyLauncher::appId, LaunchFromView, false);
        StickyLauncher* launcher = StickyLauncher::instance();
        return launcher && launcher->addApp(&info, floatIcon, parent, -1);
    });
}

void fillSeams()
{
    fillLauncherSeams();
    fillCatalogueSeams();
    setStartAppHook(&startAppWindow);
    setPackageHeaderLookup(&toolPackageHeader);
    setDownloadedToolHook(&startToolWindow);
    setScriptOwnershipHook(&keepFromScriptEngines);
    setBuiltInWindowHook([](int appId) -> QWidget* {
        const WindowFactory factory = builtInWindows().value(appId);
        if (!factory) {
            qInfo("no window for built-in tool %d in this build", appId);
            return nullptr;
        }
        return factory();
    });
}

// Program updates (the check, the download, the hand-over to the updater)
// and the main window's about and settings pages.
void fillUpdateSeams()
{
    setUpdateCheckHook([] {
        auto* window = qobject_cast<MainWindow*>(mainWindowWidget());
        return window && window->checkUpdate();
    });
    setUpdateDownloadHook([](QWidget* parent) { return startUpdateDownload(parent); });
    setPendingUpdateHook(&applyUpdateOrRetry);
    setMainPageHook(&createShellPage);
}

// The tools made at start, one a turn of the event loop, each queued behind
// what came meanwhile: a hotkey pressed as the start comes waits for one
// window, not all of them (seconds on a busy machine), while the keyboard
// hold keeps what the user types for the window it shows.
constexpr int preloadedTools[] = {StickyLauncherAppId, QuickSearchAppId, ClipboardAppId};

void preloadTool(size_t index)
{
    if (index == std::size(preloadedTools)) {
        qInfo("tools preloaded");
        return;
    }
    startAppById(mainWindowWidget(), preloadedTools[index], LaunchPreload, false);
    QMetaObject::invokeMethod(
        qApp, [index] { preloadTool(index + 1); }, Qt::QueuedConnection);
}

void preloadTools()
{
    QMetaObject::invokeMethod(
        qApp, [] { preloadTool(0); }, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char* argv[])
{
    qInstallMessageHandler(messageHandler);
    QCoreApplication::setOrganizationDomain(QStringLiteral("brimlet.example"));
    // All before the application object, which reads them.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    // No window of ours draws with OpenGL: without this every widget window
    // asks for a GL-capable surface, and the first one loads the GL driver
    // stack (Mesa, LLVM) during the start.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Floor);

    auto app = std::make_unique<MainApplication>(argc, argv);
    useReversibleFileNames();
    setAppIdentity();
    const QString args = QCoreApplication::arguments().join(QLatin1Char(' '));
    if (app->isSecondary()) {
        // A command line that did not arrive did nothing: the user is told.
        const QByteArray message = (args + QStringLiteral(" -secondary=1")).toUtf8();
        if (app->sendMessage(message, 100))
            return 0;
        std::fprintf(stderr,
                     "brimlet: the command line was not handed over to the running instance%s\n",
                     message.size() > platform::instanceprotocol::maxMessageBytes
                         ? ": it is longer than it takes"
                         : "");
        return 1;
    }

    // First, so that the start's own lines (a refused URL scheme entry, the
    // configuration read) are in the file too.
    setLogFile(dataDirPath() + QStringLiteral("/log/brimlet.log"));
    // Before anything else reads the installation.
    bool unfinished = false;
    if (recoverInterruptedUpdate(&unfinished)) {
        const QString program = programFilePath();
        app.reset();
        restartProgram(program);
        return 0;
    }
    registerUrlScheme();
    initGlobalConfig();
    followPrimaryScreenDpi();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":res/img/brimlet.ico")));
    fillSeams();
    fillUpdateSeams();
    // Never on the files of an install that was cut off.
    if (unfinished) {
        if (!retryInterruptedUpdate())
            return 1;
        const QString program = programFilePath();
        app.reset();
        restartProgram(program);
        return 0;
    }
    if (handlePendingUpdate())
        return 0;

    // The tray icon first: a start at login is over for the user once it is
    // there. The font choice (a scan of the installed fonts) and the main
    // window follow; nothing reaches the icon before the event loop runs.
    QSystemTrayIcon* tray = showTrayIcon(app.get());
    applyApplicationFont();
    auto* window = new MainWindow;
    placeMainWindow(window);
    attachTrayMenu(tray, window);
    if (showMainWindowAtStart(args, QSystemTrayIcon::isSystemTrayAvailable())) {
        // At login only for want of a tray: the user is at work elsewhere.
        if (isLoginStart(args))
            platform::showWithoutActivation(window);
        else
            window->show();
    }
    QTimer::singleShot(180, app.get(), &preloadTools);
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(app.get(), &MainApplication::receivedMessage, app.get(),
                     [](quint32 instanceId, const QByteArray& message) {
                         handleCommandLine(instanceId, QString::fromUtf8(message));
                     });
    handleCommandLine(app->instanceId(), args);
    QTimer::singleShot(0, app.get(), [] { qInfo("ready"); });

    runMainLoop();

    tray->hide();
    const QString program = programFilePath();
    delete window;
    app.reset();
    if (rebootFlag)
        restartProgram(program);
    return 0;
}
