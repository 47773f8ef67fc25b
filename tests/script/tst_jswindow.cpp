#include "core/data/codec.h"
#include "core/data/globals.h"
#include "core/data/paths.h"
#include "core/runtime/logoutput.h"
#include "script/host/jsfunction_p.h"
#include "script/host/scriptclasses_p.h"
#include "script/host/scriptwatchdog_p.h"
#include "script/objects/viewhelper.h"
#include "scripttools.h"
#include "support/capturedmessages.h"
#include "support/testenvironment.h"
#include "widget/inputs/basebutton.h"
#include "widget/text/baselabel.h"
#include "widget/windows/appdialog.h"
#include "widget/windows/baseaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlEngine>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace scripttest;

namespace {

// Counts calls from scripts; a script reaches it as the global "probe".
class Probe final : public QObject
{
    Q_OBJECT
public:
    int hits = 0;
public slots:
    void hit() { ++hits; }
    // Holds the GUI thread in the program's own code, where no interrupt
    // reaches: a slow native call.
    void busy(int ms) { QThread::msleep(ulong(ms)); }
};

const QByteArray buttonLayout = R"({"type":"VLayout","ui":[
    {"type":"Button","id":"okButton","text":"OK","click":"onOk"}]})";

} // namespace

class TestJSWindow final : public QObject
{
    Q_OBJECT

private slots:
    void buttonClickRunsHandler();
    void globalsAndFacts();
    void constructorGlobals();
    void constructorCallsNoClassCanTake();
    void missingMainDoesNothing();
    void invalidPackagesNeverRun_data();
    void invalidPackagesNeverRun();
    void reloadPackage();
    void scriptErrorsAreLogged();
    void runawayMainIsStopped_data();
    void runawayMainIsStopped();
    void runawayHandlerIsStopped_data();
    void runawayHandlerIsStopped();
    void sleepsCountTowardTheLimit_data();
    void sleepsCountTowardTheLimit();
    void oneSleepIsCappedAtTheLimit();
    void sleepWithinTheLimitRuns();
    void otherToolsKeepRunning();
    void callbacks();
    void closedWindowRunsNothing();
    void teardownDeletesBindingsBeforeEngine();
    void themeChange();
    void layoutsFromThePackageOnly();
    void marginsReadable();
    void objectsHandedOutStayOwned();
    void syncConfigSaves();
};

void TestJSWindow::buttonClickRunsHandler()
{
    const QByteArray ui = R"({"type":"VLayout","ui":[
        {"type":"Button","id":"okButton","text":"OK","click":"onOk"}]})";
    RunningTool tool(2001, R"(
        var clicks = 0;
        var sender = null;
        function onOk(button) { clicks++; sender = button; }
        function main() { jsWindow.inflaterLayout(":bpak/ui.json", mainView); }
    )",
                     {{"ui.json", ui}});
    QVERIFY(tool.ran);
    auto* button = tool.window->mainView->findChild<BaseButton*>(QStringLiteral("okButton"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("OK"));
    QVERIFY(tool.global(QStringLiteral("okButton")).isQObject());
    button->click();
    button->click();
    QCOMPARE(tool.global(QStringLiteral("clicks")).toInt(), 2);
    QCOMPARE(tool.global(QStringLiteral("sender")).toQObject(), button);
}

void TestJSWindow::globalsAndFacts()
{
    AppInfo info = toolRecord(2002);
    storePackage(info, {{"main.js", "function main() {}"}});
    JSWindow window(&info, nullptr);
    window.config.put("answer", 42);
    QVERIFY(window.run());
    auto eval = [&](const char* program) { return window.engine->evaluate(program); };
    QVERIFY(eval("mainWindow === jsWindow").toBool());
    QVERIFY(eval("Native === ViewHelper").toBool());
    QCOMPARE(eval("jsWindow").toQObject(), &window);
    QCOMPARE(eval("mainView").toQObject(), window.mainView);
    QCOMPARE(eval("ViewHelper.objectName").toString(), QStringLiteral("ViewHelper"));
    // The truth about this system: a tool's Linux branch runs.
    QVERIFY(eval("Native.isLinux").toBool());
    QVERIFY(!eval("Native.isWindows").toBool());
    QVERIFY(!eval("Native.isMac").toBool());
    QVERIFY(!eval("Native.isDebug").toBool());
    QVERIFY(!eval("Native.isSandbox").toBool());
    QCOMPARE(eval("Native.is32Ver").toBool(), QSysInfo::WordSize == 32);
    QCOMPARE(eval("Native.isDarkMode").toBool(), darkTheme);
    QCOMPARE(eval("Native.userName").toString(), homeDirName());
    QCOMPARE(eval("Native.langName").toString(), localeName);
    QCOMPARE(eval("Native.langBase").toString(), languageCode);
    QCOMPARE(eval("Native.verCode").toInt(), 6);
    QCOMPARE(eval("Native.verTime").toInt(), 20211027);
    QCOMPARE(eval("Native.verName").toString(), QStringLiteral("1.2"));
    // The prelude turned the configuration text into an object.
    QCOMPARE(eval("typeof Native.config").toString(), QStringLiteral("object"));
    QCOMPARE(eval("Native.config.answer").toInt(), 42);
    QCOMPARE(eval("Native.optConfig('answer', 1)").toInt(), 42);
    QCOMPARE(eval("Native.optConfig('missing', 'fallback')").toString(),
             QStringLiteral("fallback"));
    QVERIFY(eval("typeof console.log === 'function' && typeof gc === 'function'").toBool());
    QCOMPARE(window.windowTitle(), info.name);
    QVERIFY(!window.windowIcon().isNull());
}

void TestJSWindow::constructorGlobals()
{
    RunningTool tool(2003, "function main() {}");
    QVERIFY(tool.ran);
    const auto& table = scriptConstructors();
    QCOMPARE(table.size(), 54);
    QCOMPARE(QString(table.first().name), QStringLiteral("BaseLabel"));
    QCOMPARE(QString(table.last().name), QStringLiteral("DownloadProgressBar"));
    for (const ScriptConstructor& c : table)
        QVERIFY2(tool.global(c.name).isCallable(), c.name);
    for (const char* notGlobal :
         {"GridLayout", "BaseComboView", "BaseAction", "BaseWidget", "BaseInput", "BasePlainInput"})
        QVERIFY2(tool.global(notGlobal).isUndefined(), notGlobal);

    const QJSValue made = tool.eval(R"(
        var button = new Button(mainView);
        var row = new GLayout();
        var input = new Input(mainView);
        var plain = new PlainInput(mainView);
        var dialog = new Dialog(mainView, "t", "m");
        [button, row, input, plain, dialog];
    )");
    QVERIFY2(!made.isError(), qPrintable(made.toString()));
    QCOMPARE(QString(made.property(0).toQObject()->metaObject()->className()),
             QStringLiteral("BaseButton"));
    QCOMPARE(made.property(0).toQObject()->parent(), tool.window->mainView);
    QCOMPARE(QString(made.property(1).toQObject()->metaObject()->className()),
             QStringLiteral("GridLayout"));
    // The script name "Input" is the rich input, the layout type "Input" the plain one.
    QCOMPARE(QString(made.property(2).toQObject()->metaObject()->className()),
             QStringLiteral("BaseInput"));
    QCOMPARE(QString(made.property(3).toQObject()->metaObject()->className()),
             QStringLiteral("BasePlainInput"));
    QCOMPARE(QString(made.property(4).toQObject()->metaObject()->className()),
             QStringLiteral("AppDialog"));
}

// Calls that no invokable constructor takes (too few arguments) are a
// tool's mistake: a TypeError for it, never a crash of the program.
void TestJSWindow::constructorCallsNoClassCanTake()
{
    RunningTool tool(2005, "function main() {}");
    QVERIFY(tool.ran);
    for (const ScriptConstructor& c : scriptConstructors()) {
        const int fewest = fewestConstructorArguments(*c.metaObject);
        QVERIFY2(fewest <= 2, c.name);
        if (fewest == 0)
            continue;
        const QJSValue refused = tool.eval(QStringLiteral("new %1()").arg(c.name));
        QVERIFY2(refused.isError(), c.name);
        QCOMPARE(refused.property("name").toString(), QStringLiteral("TypeError"));
    }
    QCOMPARE(fewestConstructorArguments(BaseAction::staticMetaObject), 2);
    QCOMPARE(fewestConstructorArguments(BaseButton::staticMetaObject), 0);

    // Everything else reaches the class as before, enumerations and
    // instanceof included.
    const QJSValue made = tool.eval(R"(
        var caught = "";
        try { new Toaster(); } catch (e) { caught = e.message; }
        var action = new Action(mainView, 1);
        var dialog = new Dialog(mainView);
        [caught, action instanceof Action, dialog instanceof Dialog, action instanceof Dialog,
         AppDialog.Cancel, typeof action.objectName];
    )");
    QVERIFY2(!made.isError(), qPrintable(made.toString()));
    QVERIFY(made.property(0).toString().startsWith(QLatin1String("Toaster:")));
    QVERIFY(made.property(1).toBool());
    QVERIFY(made.property(2).toBool());
    QVERIFY(!made.property(3).toBool());
    QCOMPARE(made.property(4).toInt(), int(AppDialog::Cancel));
    QCOMPARE(made.property(5).toString(), QStringLiteral("string"));
    QVERIFY(qobject_cast<BaseAction*>(tool.global("action").toQObject()));
}

void TestJSWindow::missingMainDoesNothing()
{
    AppInfo info = toolRecord(2004);
    storePackage(info, {{"other.js", "var x = 1;"}});
    JSWindow window(&info, nullptr);
    QTest::ignoreMessage(QtCriticalMsg, ":bpak/main.js not fount");
    QVERIFY(window.run());
    QVERIFY(window.engine->globalObject().property("main").isUndefined());
}

void TestJSWindow::invalidPackagesNeverRun_data()
{
    QTest::addColumn<int>("recordId");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("log");

    const QList<testsupport::PackageEntry> entries = {{"main.js", "var ran = true;"}};
    QTest::newRow("header id 0") << 2010 << testsupport::toolPackageFile(R"({"name":"x"})", entries)
                                 << "try run invalid app: 0";
    QTest::newRow("another tool's package")
        << 2011 << testsupport::toolPackageFile(2099, entries) << "try run invalid app: 2099";
    QByteArray payload = testsupport::toolPackagePayload(
        R"({"id":2012})", entries + QList<testsupport::PackageEntry>{{"b", "yy"}});
    payload.chop(1);
    encodeEdb(payload, false);
    QTest::newRow("entries cut short") << 2012 << payload << "try run invalid app: 2012";
    QTest::newRow("no entries") << 2013 << testsupport::toolPackageFile(R"({"id":2013})", {})
                                << "try run invalid app: 0";
    QTest::newRow("missing file") << 2014 << QByteArray() << "try run invalid app: 0";
    QTest::newRow("record id 0") << 0 << testsupport::toolPackageFile(0, entries)
                                 << "try run invalid app: 0";
}

void TestJSWindow::invalidPackagesNeverRun()
{
    QFETCH(int, recordId);
    QFETCH(QByteArray, file);
    QFETCH(QString, log);
    AppInfo info = toolRecord(recordId);
    QFile::remove(AppWindow::getAppPath(&info));
    if (!file.isEmpty())
        storePackage(info, file);
    QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    JSWindow window(&info, nullptr);
    qInstallMessageHandler(previous);
    QVERIFY(window.invalidApp());
    // A debug line of the program's log in its short form, not a Qt warning.
    QTemporaryDir logDir;
    QVERIFY(setLogFile(logDir.filePath("run.log")));
    {
        testsupport::CapturedMessages messages;
        QVERIFY(!window.run());
        QCOMPARE(messages.lines(), QStringList());
    }
    setLogFile(QString());
    QFile logFile(logDir.filePath("run.log"));
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QByteArray logged = logFile.readAll();
    QVERIFY2(logged.endsWith(" [N/A] D/: " + log.toUtf8() + '\n'), logged.constData());
    QVERIFY(!window.engine);
}

void TestJSWindow::reloadPackage()
{
    RunningTool tool(2020, "var version = 1;");
    QVERIFY(tool.ran);
    storePackage(tool.info, {{"main.js", "var version = 2;"}, {"extra.js", ""}});
    QVERIFY(tool.window->reloadPackage());
    QCOMPARE(tool.window->package.files.size(), 2);
    // The running script goes on with what it loaded.
    QCOMPARE(tool.global("version").toInt(), 1);

    storePackage(tool.info, testsupport::toolPackageFile(2021, {{"main.js", ""}}));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("belongs to app 2021 not 2020"));
    QVERIFY(!tool.window->reloadPackage());
    QVERIFY(tool.window->invalidApp());
    QVERIFY(tool.window->package.files.isEmpty());
}

void TestJSWindow::scriptErrorsAreLogged()
{
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^main.js:3: SyntaxError"));
        RunningTool broken(2030, "var a = 1;\nvar b = 2;\nvar c = ;\n");
        QVERIFY(broken.ran);
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^main.js:11: Error: boom in main"));
    RunningTool tool(2031, R"(var calls = 0;
        function onOk(button) {
            calls++;
            null.property;
        }
        function main() {
            jsWindow.inflaterLayout(":bpak/ui.json", mainView);
            okButton.clicked.connect(function () {
                throw new Error("in a connected handler");
            });
            throw new Error("boom in main");
        })",
                     {{"ui.json", buttonLayout}});
    QVERIFY(tool.ran);
    auto* button = tool.window->findChild<BaseButton*>("okButton");
    for (int i = 0; i < 2; ++i) {
        // The tool goes on: each click calls the handlers again.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^main.js:4: TypeError"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("main.js:9: Error: in a connected handler"));
        button->click();
    }
    QCOMPARE(tool.global("calls").toInt(), 2);
}

void TestJSWindow::runawayMainIsStopped_data()
{
    QTest::addColumn<QByteArray>("mainJs");
    QTest::newRow("main()") << QByteArray("function main() { for (;;) {} }");
    QTest::newRow("top level") << QByteArray("while (true) {}");
}

// An endless loop never returns on its own; the test still ends.
void TestJSWindow::runawayMainIsStopped()
{
    QFETCH(QByteArray, mainJs);
    const ScopedTimeLimit limit(1000);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept the program busy for 1 s"));
    RunningTool tool(2040, mainJs + "\nfunction onOk() { probe.hit(); }",
                     {{"ui.json", buttonLayout}});
    QVERIFY(tool.ran);
    QTRY_VERIFY_WITH_TIMEOUT(tool.window->scriptStopped(), 5000);
    // The window says so.
    QTRY_VERIFY_WITH_TIMEOUT(tool.window->findChild<AppDialog*>(), 5000);
    QCOMPARE(tool.window->findChild<AppDialog*>()->message, tr("tip_script_stopped"));
    QVERIFY(tool.window->engine->isInterrupted());
}

void TestJSWindow::runawayHandlerIsStopped_data()
{
    QTest::addColumn<QByteArray>("mainJs");
    QTest::newRow("layout click") << QByteArray(R"(function onOk() { probe.hit(); for (;;) {} }
                         function main() { jsWindow.inflaterLayout(":bpak/ui.json", mainView); })");
    QTest::newRow("connected by the script") << QByteArray(R"(function onOk() {}
                         function main() {
                             jsWindow.inflaterLayout(":bpak/ui.json", mainView);
                             okButton.clicked.connect(function () { probe.hit(); while (true) {} });
                         })");
    // Past the limit in the program's own code no script is to blame; the
    // loop after it is. It ends by itself after a minute, with a second hit.
    QTest::newRow("after slow program code") << QByteArray(R"(function onOk() {
                             probe.hit();
                             probe.busy(4000);
                             var until = Date.now() + 60000;
                             while (Date.now() < until) {}
                             probe.hit();
                         }
                         function main() { jsWindow.inflaterLayout(":bpak/ui.json", mainView); })");
}

void TestJSWindow::runawayHandlerIsStopped()
{
    QFETCH(QByteArray, mainJs);
    Probe probe;
    AppInfo info = toolRecord(2041);
    storePackage(info, {{"main.js", mainJs}, {"ui.json", buttonLayout}});
    JSWindow window(&info, nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // Built under the usual limit: on a loaded machine building the window
    // alone can take longer than the short one.
    QVERIFY(window.run());
    window.engine->globalObject().setProperty("probe", window.engine->newQObject(&probe));
    QQmlEngine::setObjectOwnership(&probe, QQmlEngine::CppOwnership);
    auto* button = window.findChild<BaseButton*>("okButton");
    QVERIFY(button);
    const ScopedTimeLimit limit(1000);
    const testsupport::CapturedMessages messages;
    button->click(); // returns once the watchdog stopped the loop
    QCOMPARE(probe.hits, 1);
    QTRY_VERIFY_WITH_TIMEOUT(window.scriptStopped(), 5000);
    QVERIFY2(messages.lines().filter("kept the program busy for 1 s").size() == 1,
             qPrintable(messages.lines().join('\n')));
    // A stopped script runs no more.
    button->click();
    QCOMPARE(probe.hits, 1);
}

void TestJSWindow::sleepsCountTowardTheLimit_data()
{
    QTest::addColumn<QByteArray>("mainJs");
    QTest::newRow("short sleeps, endless")
        << QByteArray("var n = 0; function main() { for (;;) { ViewHelper.sleep(100); ++n; } }");
    QTest::newRow("one endless sleep")
        << QByteArray("var n = 0; function main() { ViewHelper.sleep(2147483647); ++n; }");
}

// A tool that sleeps is stopped like one that loops: nothing it does keeps
// the program from its hotkeys, capture and search past the limit.
void TestJSWindow::sleepsCountTowardTheLimit()
{
    QFETCH(QByteArray, mainJs);
    const ScopedTimeLimit limit(1000);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept the program busy for 1 s"));
    RunningTool tool(2050, mainJs);
    QVERIFY(tool.ran);
    QTRY_VERIFY_WITH_TIMEOUT(tool.window->scriptStopped(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(tool.window->findChild<AppDialog*>(), 5000);
    QVERIFY(tool.window->engine->isInterrupted());
}

// Without a watchdog running (no tool open), a sleep still ends at the limit.
void TestJSWindow::oneSleepIsCappedAtTheLimit()
{
    const ScopedTimeLimit limit(300);
    QElapsedTimer elapsed;
    elapsed.start();
    ViewHelper::sleep(60000);
    QVERIFY(elapsed.elapsed() >= 300);
    QVERIFY2(elapsed.elapsed() < 30000, qPrintable(QString::number(elapsed.elapsed())));
}

// The limit leaves room for a slow sanitizer build on a busy machine: the
// start of a tool must not count as a runaway.
void TestJSWindow::sleepWithinTheLimitRuns()
{
    const ScopedTimeLimit limit(10000);
    QElapsedTimer elapsed;
    elapsed.start();
    RunningTool tool(2051,
                     "var done = false; function main() { ViewHelper.sleep(300); done = true; }");
    QVERIFY(tool.ran);
    QVERIFY(elapsed.elapsed() >= 300);
    QVERIFY(tool.global("done").toBool());
    QTest::qWait(0);
    QVERIFY(!tool.window->scriptStopped());
    QVERIFY(!tool.window->findChild<AppDialog*>());
}

// The watchdog stops the tool that loops, not the others.
void TestJSWindow::otherToolsKeepRunning()
{
    const ScopedTimeLimit limit(3000);
    RunningTool calm(2060, "var n = 0; function bump() { return ++n; }");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept the program busy"));
    RunningTool looping(2061, "function main() { for (;;) {} }");
    QTRY_VERIFY_WITH_TIMEOUT(looping.window->scriptStopped(), 5000);
    QVERIFY(!calm.window->scriptStopped());
    QVERIFY(!calm.window->engine->isInterrupted());
    QCOMPARE(calm.eval("bump()").toInt(), 1);
}

// A JSFunction calls the function bound when it was made, with its view;
// bindings add up; a plain-text input takes no change handler.
void TestJSWindow::callbacks()
{
    RunningTool tool(2070, R"(
        var log = [];
        function first(view) { log.push("first:" + view.objectName); }
        function second(view) { log.push("second:" + view.objectName); }
        function clicked(view) { log.push("click:" + view.objectName); }
        function main() {
            var line = new Input1(mainView);
            line.objectName = "line";
            ViewHelper.setOnChange(line, "first");
            ViewHelper.setOnChange(line, "second");
            var plain = new PlainInput(mainView);
            plain.objectName = "plain";
            ViewHelper.setOnChange(plain, "first");
            var button = new Button(mainView);
            button.objectName = "button";
            ViewHelper.setOnClick(button, "clicked");
            ViewHelper.setOnClick(line, "clicked");
        })");
    QVERIFY(tool.ran);
    tool.window->findChild<QLineEdit*>("line")->setText("typed");
    tool.window->findChild<QPlainTextEdit*>("plain")->setPlainText("typed");
    tool.window->findChild<BaseButton*>("button")->click();
    // Rebinding the name later changes no binding.
    tool.eval("first = function () { log.push('replaced'); };");
    tool.window->findChild<QLineEdit*>("line")->setText("again");
    QCOMPARE(tool.eval("log.join(',')").toString(),
             QStringLiteral("first:line,second:line,click:button,first:line,second:line"));
}

// A closed window is deleted soon; until then nothing of its script runs.
void TestJSWindow::closedWindowRunsNothing()
{
    Probe probe;
    AppInfo info = toolRecord(2080);
    storePackage(info, {{"main.js", R"(
        function onOk() { probe.hit(); }
        function tick() { probe.hit(); }
        function main() {
            jsWindow.inflaterLayout(":bpak/ui.json", mainView);
            okButton.clicked.connect(function () { probe.hit(); });
        })"},
                        {"ui.json", buttonLayout}});
    QPointer<JSWindow> window = new JSWindow(&info, nullptr);
    QVERIFY(window->run());
    window->engine->globalObject().setProperty("probe", window->engine->newQObject(&probe));
    QQmlEngine::setObjectOwnership(&probe, QQmlEngine::CppOwnership);
    auto* timer = new QTimer(window->mainView);
    bindScriptFunction(timer, &QTimer::timeout, window->engine, "tick");
    timer->start(0);
    QPointer<BaseButton> button = window->findChild<BaseButton*>("okButton");
    button->click();
    QCOMPARE(probe.hits, 2); // the layout's handler and the script's own

    window->show();
    QVERIFY(window->close());
    QVERIFY(window->scriptStopped());
    button->click();
    QTRY_VERIFY(window.isNull()); // the timer had its chances meanwhile
    QCOMPARE(probe.hits, 2);
}

// Teardown: the script's views and their bindings go first, the engine after.
void TestJSWindow::teardownDeletesBindingsBeforeEngine()
{
    QStringList order;
    {
        RunningTool tool(2090, R"(function onOk() {}
            function main() { jsWindow.inflaterLayout(":bpak/ui.json", mainView); })",
                         {{"ui.json", buttonLayout}});
        auto* binding = tool.window->findChild<JSFunction*>();
        QVERIFY(binding);
        connect(binding, &QObject::destroyed, [&order] { order << "binding"; });
        connect(tool.window->engine, &QObject::destroyed, [&order] { order << "engine"; });
        connect(tool.window->mainView, &QObject::destroyed, [&order] { order << "mainView"; });
    }
    QCOMPARE(order, QStringList({"binding", "engine", "mainView"}));
}

void TestJSWindow::themeChange()
{
    AppInfo info = toolRecord(2100);
    storePackage(info, {{"main.js", R"(
        var seen = [];
        function main() { jsWindow.themeChanged.connect(function (dark) { seen.push(dark); }); })"}});
    JSWindow window(&info, nullptr);
    QSignalSpy spy(&window, &JSWindow::themeChanged);
    // Before run there is no engine: only the signal.
    window.toggleTheme();
    QCOMPARE(spy.count(), 1);
    QVERIFY(window.run());
    const bool before = darkTheme;
    darkTheme = true;
    window.toggleTheme();
    QVERIFY(window.engine->evaluate("Native.isDarkMode").toBool());
    QCOMPARE(spy.last().first().toBool(), true);
    darkTheme = false;
    // The view foundation runs it at the first paint after a change.
    window.resize(300, 200);
    window.grab();
    QVERIFY(!window.engine->evaluate("Native.isDarkMode").toBool());
    QCOMPARE(window.engine->evaluate("seen.join(',')").toString(), QStringLiteral("true,false"));
    darkTheme = before;
}

// ":bpak/" names an entry of the package and never a file: a name that
// climbs out of the package finds nothing, even when such a file exists.
void TestJSWindow::layoutsFromThePackageOnly()
{
    RunningTool tool(2110, "", {{"ui.json", R"({"type":"Text","id":"fromPackage","text":"in"})"}});
    QVERIFY(tool.ran);
    tool.window->inflaterLayout(":bpak/ui.json", tool.window->mainView);
    QVERIFY(tool.window->findChild<BaseLabel*>("fromPackage"));

    QDir::setCurrent(QDir::tempPath());
    QFile outside(QDir::temp().filePath("outside.json"));
    QVERIFY(outside.open(QIODevice::WriteOnly | QIODevice::Truncate));
    outside.write(R"({"type":"Text","id":"leaked"})");
    outside.close();
    QTest::ignoreMessage(QtCriticalMsg, ":bpak/../outside.json not fount");
    tool.window->inflaterLayout(":bpak/../outside.json", tool.window->mainView);
    QVERIFY(!tool.window->findChild<BaseLabel*>("leaked"));
    outside.remove();

    tool.window->setLayout(R"({"type":"Text","id":"fromText"})");
    QCOMPARE(tool.window->findChild<BaseLabel*>("fromText")->parentWidget(), tool.window->mainView);
}

void TestJSWindow::marginsReadable()
{
    RunningTool tool(2120, "mainView.setPaddings(3);");
    QVERIFY(tool.ran);
    const QJSValue m = tool.eval("JSON.parse(mainView.contentsPaddings())");
    QCOMPARE(m.property("left").toInt(), 4);
    QCOMPARE(m.property("bottom").toInt(), 4);
    QVERIFY(QVariant::fromValue(QVariantMap{{"left", 1}, {"top", 2}, {"right", 3}, {"bottom", 4}})
                .value<QMargins>() == QMargins(1, 2, 3, 4));
}

// Objects the program hands to a script are never collected by it.
void TestJSWindow::objectsHandedOutStayOwned()
{
    RunningTool tool(2130, R"(
        var net = ViewHelper.getNetHelper(null);
        function drop() { mainView.window(); jsWindow.screen(); net = null; gc(); })");
    QVERIFY(tool.ran);
    QPointer<QObject> net = tool.global("net").toQObject();
    QVERIFY(net);
    QCOMPARE(QQmlEngine::objectOwnership(net), QQmlEngine::CppOwnership);
    QCOMPARE(QQmlEngine::objectOwnership(tool.window.get()), QQmlEngine::CppOwnership);
    tool.eval("drop()");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(net);
    QVERIFY(tool.window->screen());
    QCOMPARE(QQmlEngine::objectOwnership(tool.window->screen()), QQmlEngine::CppOwnership);
    delete net.data();
}

void TestJSWindow::syncConfigSaves()
{
    RunningTool tool(2140, "function main() { Native.config.volume = 7; syncConfig(); }");
    QVERIFY(tool.ran);
    QCOMPARE(tool.window->config.getInt("volume", 0), 7);
    QVERIFY(QFileInfo::exists(appConfigPath(2140)));
    AppInfo again = toolRecord(2140);
    JSWindow reopened(&again, nullptr);
    QCOMPARE(reopened.config.getInt("volume", 0), 7);
}

BRIMLET_TEST_MAIN(TestJSWindow)
#include "tst_jswindow.moc"
