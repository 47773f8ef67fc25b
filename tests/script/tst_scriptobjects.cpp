#include "script/host/scriptclasses_p.h"
#include "script/objects/dataarray_p.h"
#include "script/objects/image_p.h"
#include "script/objects/settings_p.h"
#include "script/objects/timers_p.h"
#include "scripttools.h"
#include "support/fileconditions.h"
#include "support/imagebytes.h"
#include "support/ownmethods.h"
#include "support/testenvironment.h"
#include "widget/display/imagedata.h"
#include "widget/display/imageview.h"
#include "widget/display/toaster.h"
#include "widget/itemviews/tableview.h"
#include "widget/itemviews/tableviewitem.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

using namespace scripttest;

namespace {

// Scripts hand it the objects a test watches: it notes them without keeping
// them alive.
class Tracker final : public QObject
{
    Q_OBJECT
public:
    QList<QPointer<QObject>> objects;
    int hits = 0;
public slots:
    void track(QObject* object) { objects.append(object); }
    void hit() { ++hits; }
};

// Installs the tracker as the global "probe" of the tool's engine.
void installTracker(RunningTool& tool, Tracker& tracker)
{
    QQmlEngine::setObjectOwnership(&tracker, QQmlEngine::CppOwnership);
    tool.window->engine->globalObject().setProperty(QStringLiteral("probe"),
                                                    tool.window->engine->newQObject(&tracker));
}

// A full collection, and the deletions it asked for.
void collect(RunningTool& tool)
{
    tool.window->engine->collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Evaluates its argument once: a script run twice would act twice.
#define VERIFY_SCRIPT(expression)                                                                  \
    do {                                                                                           \
        const QJSValue verified = (expression);                                                    \
        QVERIFY2(!verified.isError(), qPrintable(verified.toString()));                            \
    } while (false)

class TestScriptObjects final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructorsInstalled();

    void imagePictures();
    void imageFromScript();
    void imageGoesToViews();

    void dataArrayBytes();
    void dataArrayFiles();
    void dataArraySaveKeepsOldFileOnFailure();
    void dataArrayFromScript();

    void elapsedTimer();
    void timerFromScript();
    void timersKeptWhileTheyRunHandlers();

    void settingsFile();
    void settingsFromScript();

    void tableViewItemSlots();
    void tableViewItemsInTables();

    void collectedWhenReleased();
    void oddArgumentsFromScripts();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestScriptObjects::initTestCase()
{
    // Where the build puts the QR code module, which the program finds
    // beside itself.
    QCoreApplication::addLibraryPath(QStringLiteral(BRIMLET_MODULE_DIR));
}

void TestScriptObjects::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestScriptObjects::cleanup()
{
    m_dir.reset();
}

void TestScriptObjects::constructorsInstalled()
{
    const QStringList names = {"Timer",    "ElapsedTimer", "Image",        "File",
                               "Settings", "DataArray",    "TableViewItem"};
    QStringList installed;
    for (const ScriptConstructor& c : scriptConstructors())
        installed << QString::fromLatin1(c.name);
    QCOMPARE(installed.size(), 54);
    // Timers follow Toaster; the value objects stand between Menu and
    // DownloadProgressBar.
    QCOMPARE(installed.mid(installed.indexOf("Toaster") + 1, 2), names.mid(0, 2));
    QCOMPARE(installed.mid(installed.indexOf("Menu") + 1, 6),
             names.mid(2) + QStringList{"DownloadProgressBar"});

    RunningTool tool(2301, "function main() {}");
    QVERIFY(tool.ran);
    for (const QString& name : names) {
        const QJSValue made = tool.eval(
            QStringLiteral("new %1(%2)").arg(name, name == "TableViewItem" ? "null" : ""));
        VERIFY_SCRIPT(made);
        QObject* object = made.toQObject();
        QVERIFY2(object, qPrintable(name));
        QCOMPARE(QString(object->metaObject()->className()), name);
        if (name != QLatin1String("TableViewItem"))
            QCOMPARE(object->objectName(), name);
    }
}

void TestScriptObjects::imagePictures()
{
    const QImage red = filled(QSize(3, 2), Qt::red).toImage();
    Image fromImage(red);
    QVERIFY(!fromImage.isNull());
    QCOMPARE(fromImage.width(), 3);
    QCOMPARE(fromImage.height(), 2);
    QVERIFY(fromImage.data().isEmpty()); // the pixmap is still null
    QCOMPARE(fromImage.objectName(), QStringLiteral("Image"));

    fromImage.setPixmap(filled(QSize(5, 7), Qt::blue));
    QCOMPARE(fromImage.width(), 5); // the pixmap wins once it is there
    QCOMPARE(fromImage.image().size(), QSize(3, 2));

    // PNG bytes load whatever format is named.
    Image loaded;
    QVERIFY(loaded.isNull());
    QVERIFY(loaded.setData(testsupport::pngBytes(QSize(4, 4), Qt::green), QStringLiteral("jpg")));
    QCOMPARE(loaded.pixmap().size(), QSize(4, 4));
    Image back;
    QVERIFY(back.setData(loaded.data()));
    QCOMPARE(back.pixmap().toImage().pixelColor(1, 1), QColor(Qt::green));
    QVERIFY(!loaded.setData(QByteArray("no picture")));
    QVERIFY(!loaded.setData(QByteArray()));

    Image copy(static_cast<QObject*>(&fromImage));
    QCOMPARE(copy.pixmap().size(), QSize(5, 7));
    QCOMPARE(copy.image().size(), QSize(3, 2));
    QCOMPARE(copy.parent(), nullptr);
    QWidget owner;
    auto* owned = new Image(&owner);
    QCOMPARE(owned->parent(), &owner);
    QVERIFY(owned->isNull());
}

void TestScriptObjects::imageFromScript()
{
    const QString png = m_dir->filePath(QStringLiteral("pic.png"));
    QVERIFY(writeBytes(png, testsupport::pngBytes(QSize(6, 4), Qt::red)));

    RunningTool tool(2302, "function main() {}");
    QVERIFY(tool.ran);
    tool.window->engine->globalObject().setProperty(QStringLiteral("png"), png);
    const QJSValue result = tool.eval(R"(
        var a = ViewHelper.getImage(png);
        var b = new Image(a);
        var c = new Image(ViewHelper.getPixmap(png, 3));
        var d = new Image(mainView);
        var e = new Image();
        e.setData(a.data());
        [a.width(), a.height(), b.width(), c.width(), c.height(), d.isNull(), e.width(),
         b.parent === undefined ? "none" : "?"];
    )");
    VERIFY_SCRIPT(result);
    QCOMPARE(result.property(0).toInt(), 6);
    QCOMPARE(result.property(1).toInt(), 4);
    QCOMPARE(result.property(2).toInt(), 6); // a copy of a
    QCOMPARE(result.property(3).toInt(), 3);
    QCOMPARE(result.property(4).toInt(), 2);
    QVERIFY(result.property(5).toBool());
    QCOMPARE(result.property(6).toInt(), 6);
    // new Image(view) takes the view as its parent, new Image(image) copies.
    QCOMPARE(tool.global("d").toQObject()->parent(), tool.window->mainView);
    QCOMPARE(tool.global("b").toQObject()->parent(), nullptr);
}

void TestScriptObjects::imageGoesToViews()
{
    RunningTool tool(2303, "function main() {}");
    QVERIFY(tool.ran);
    // A script's Image where a view takes a picture: the image, then the
    // pixmap once there is one.
    const QJSValue result = tool.eval(R"(
        var view = new ImageView(mainView);
        var picture = new Image(ViewHelper.getQRImage("hello", 40));
        view.setImage(picture);
        view;
    )");
    VERIFY_SCRIPT(result);
    auto* view = qobject_cast<ImageView*>(result.toQObject());
    QVERIFY(view);
    QCOMPARE(view->lastPixmap().size(), QSize(40, 40));
    VERIFY_SCRIPT(tool.eval("picture.setPixmap(ViewHelper.getQRPixmap('x', 24)); "
                            "view.setImage(picture);"));
    QCOMPARE(view->lastPixmap().size(), QSize(24, 24));
    // Anything else leaves the view as it was.
    VERIFY_SCRIPT(tool.eval("view.setImage(mainView);"));
    QCOMPARE(view->lastPixmap().size(), QSize(24, 24));
}

void TestScriptObjects::dataArrayBytes()
{
    DataArray data;
    QCOMPARE(data.objectName(), QStringLiteral("DataArray"));
    QVERIFY(data.isEmpty());
    data.append(QStringLiteral("h\u00E9llo"));
    QCOMPARE(data.size(), 6); // bytes, not characters
    QCOMPARE(data.get(), QByteArray("h\xC3\xA9llo"));
    QCOMPARE(data.at(0), 'h');
    QCOMPARE(data.at(-1), '\0');
    QCOMPARE(data.at(6), '\0');
    QCOMPARE(data.indexOf('l'), 3);
    QCOMPARE(data.indexOf('l', 4), 4);
    QCOMPARE(data.indexOf('z'), -1);
    QCOMPARE(data.lastIndexOf('l'), 4);
    QCOMPARE(data.lastIndexOf('l', 3), 3);
    QCOMPARE(data.lastIndexOf('l', -1), 4);
    QVERIFY(data.contains('o'));
    data.insert(1, QStringLiteral("-"));
    QCOMPARE(data.get(), QByteArray("h-\xC3\xA9llo"));
    // Stray indices insert nothing, rather than padding the buffer.
    data.insert(-1, QStringLiteral("x"));
    data.insert(100000000, QStringLiteral("x"));
    QCOMPARE(data.size(), 7);
    data.insert(7, QStringLiteral("!"));
    QCOMPARE(data.get(), QByteArray("h-\xC3\xA9llo!"));
    data.remove(0, 2);
    data.remove(4);
    QCOMPARE(data.get(), QByteArray("\xC3\xA9ll!"));
    data.remove(-5, 3);
    data.remove(50, 2);
    data.remove(1, -4);
    QCOMPARE(data.size(), 5);

    DataArray copy(&data);
    data.setText(QStringLiteral("new"));
    QCOMPARE(copy.get(), QByteArray("\xC3\xA9ll!"));
    QCOMPARE(data.get(), QByteArray("new"));
    data.clear();
    QVERIFY(data.isEmpty());
}

void TestScriptObjects::dataArrayFiles()
{
    const QString path = m_dir->filePath(QStringLiteral("new/deeper/data.bin"));
    DataArray data;
    data.setText(QStringLiteral("short"));
    QVERIFY(data.save(path)); // the missing folders are made
    QCOMPARE(readBytes(path), QByteArray("short"));
    DataArray longer;
    longer.setText(QStringLiteral("a much longer text"));
    QVERIFY(longer.save(path));
    data.setText(QStringLiteral("x"));
    QVERIFY(data.save(path)); // exactly the new bytes, nothing of the longer file
    QCOMPARE(readBytes(path), QByteArray("x"));

    DataArray read;
    read.setText(QStringLiteral("kept"));
    QVERIFY(!read.readFile(m_dir->filePath(QStringLiteral("missing"))));
    QVERIFY(!read.readFile(m_dir->path())); // a folder
    QVERIFY(!read.readFile(QString()));
    QCOMPARE(read.get(), QByteArray("kept"));
    QVERIFY(read.readFile(path));
    QCOMPARE(read.get(), QByteArray("x"));
    QFile empty(m_dir->filePath(QStringLiteral("empty")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(read.readFile(empty.fileName()));
    QVERIFY(read.isEmpty());
}

void TestScriptObjects::dataArraySaveKeepsOldFileOnFailure()
{
    DataArray data;
    data.setText(QStringLiteral("new"));
    // A folder in the file's place, and a file in a folder's place.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("folder"))));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("folder not open$")));
    QVERIFY(!data.save(m_dir->filePath(QStringLiteral("folder"))));
    const QString plain = m_dir->filePath(QStringLiteral("plain"));
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not open$")));
    QVERIFY(!data.save(plain + QStringLiteral("/below")));

    // A full disk: the old file stays whole.
    QFile keptFile(plain);
    QVERIFY(keptFile.open(QIODevice::WriteOnly));
    keptFile.write("old contents");
    keptFile.close();
    DataArray big;
    big.setText(QString(64 * 1024, QLatin1Char('x')));
    {
        const testsupport::FileSizeLimit full(4096);
        QVERIFY(full.ok());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("plain write failed$")));
        QVERIFY(!big.save(plain));
    }
    QCOMPARE(readBytes(plain), QByteArray("old contents"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"plain"}));
}

void TestScriptObjects::dataArrayFromScript()
{
    RunningTool tool(2304, "function main() {}");
    QVERIFY(tool.ran);
    tool.window->engine->globalObject().setProperty(
        QStringLiteral("target"), m_dir->filePath(QStringLiteral("script/out.txt")));
    const QJSValue result = tool.eval(R"(
        var d = new DataArray();
        d.append("h\u00e9");
        d.insert(0, ">");
        var copy = new DataArray(d);
        copy.append("!");
        var saved = copy.save(target);
        var again = new DataArray();
        var read = again.readFile(target);
        [d.size(), copy.size(), saved, read, again.size(), again.at(0), again.indexOf(33),
         again.contains(62)];
    )");
    VERIFY_SCRIPT(result);
    QCOMPARE(result.property(0).toInt(), 4);
    QCOMPARE(result.property(1).toInt(), 5);
    QVERIFY(result.property(2).toBool());
    QVERIFY(result.property(3).toBool());
    QCOMPARE(result.property(4).toInt(), 5);
    QCOMPARE(result.property(5).toInt(), int('>'));
    QCOMPARE(result.property(6).toInt(), 4);
    QVERIFY(result.property(7).toBool());
    QCOMPARE(readBytes(m_dir->filePath(QStringLiteral("script/out.txt"))),
             QByteArray(">h\xC3\xA9!"));
}

void TestScriptObjects::elapsedTimer()
{
    ElapsedTimer timer;
    QCOMPARE(timer.objectName(), QStringLiteral("ElapsedTimer"));
    // Never started: no nonsense values.
    QVERIFY(!timer.isValid());
    QCOMPARE(timer.elapsed(), -1);
    QCOMPARE(timer.nsecsElapsed(), -1);
    QVERIFY(timer.hasExpired(1000));
    QVERIFY(!timer.hasExpired(-1));
    QCOMPARE(timer.restart(), -1); // and now it runs
    QVERIFY(timer.isValid());
    timer.start();
    QVERIFY(timer.elapsed() >= 0);
    QVERIFY(!timer.hasExpired(60000));
    QTRY_VERIFY_WITH_TIMEOUT(timer.hasExpired(5), 5000);
    QVERIFY(timer.nsecsElapsed() >= 5000000);
    QVERIFY(timer.restart() >= 5);
    QCOMPARE(timer.isMonotonic(), QElapsedTimer::isMonotonic());
    QCOMPARE(timer.clockType(), int(QElapsedTimer::clockType()));
    timer.invalidate();
    QVERIFY(!timer.isValid());

    QWidget owner;
    auto* owned = new ElapsedTimer(&owner);
    QCOMPARE(owned->parent(), &owner);
}

void TestScriptObjects::timerFromScript()
{
    Tracker tracker;
    RunningTool tool(2305, "function main() {}");
    QVERIFY(tool.ran);
    installTracker(tool, tracker);
    const QJSValue result = tool.eval(R"(
        var ticks = 0;
        var once = new Timer(mainView);
        once.singleShot = true;
        once.interval = 5;
        once.timeout.connect(function () { probe.hit(); });
        once.start();
        var watch = new ElapsedTimer();
        watch.start();
        [once.active, once.parent === undefined, watch.isValid(), once.objectName];
    )");
    VERIFY_SCRIPT(result);
    QVERIFY(result.property(0).toBool());
    QVERIFY(result.property(2).toBool());
    QCOMPARE(result.property(3).toString(), QStringLiteral("Timer"));
    QCOMPARE(tool.global("once").toQObject()->parent(), tool.window->mainView);
    QTRY_COMPARE_WITH_TIMEOUT(tracker.hits, 1, 5000);
    QVERIFY(!tool.eval("once.active").toBool());
    QVERIFY(tool.eval("watch.elapsed() >= 0 && !watch.hasExpired(600000)").toBool());
}

void TestScriptObjects::timersKeptWhileTheyRunHandlers()
{
    Tracker tracker;
    RunningTool tool(2306, "function main() {}");
    QVERIFY(tool.ran);
    installTracker(tool, tracker);
    // Neither timer is held by the script; only the first runs a handler.
    VERIFY_SCRIPT(tool.eval(R"(
        (function () {
            var ticking = new Timer();
            ticking.timeout.connect(function () { probe.hit(); });
            ticking.start(5);
            probe.track(ticking);
            var idle = new Timer();
            idle.start(5);
            probe.track(idle);
        })();
    )"));
    QCOMPARE(tracker.objects.size(), 2);
    collect(tool);
    QVERIFY(tracker.objects.at(0));  // still ticking for the tool
    QVERIFY(!tracker.objects.at(1)); // nobody would ever hear it
    const int before = tracker.hits;
    QTRY_VERIFY_WITH_TIMEOUT(tracker.hits > before + 1, 5000);

    // Without a handler it is the script's to drop again.
    VERIFY_SCRIPT(tool.eval(R"(
        (function () {
            var t = new Timer();
            var f = function () {};
            t.timeout.connect(f);
            t.timeout.disconnect(f);
            probe.track(t);
        })();
    )"));
    collect(tool);
    QVERIFY(!tracker.objects.at(2));

    // The ticking timer goes with its window.
    QPointer<QObject> ticking = tracker.objects.at(0);
    tool.window.reset();
    QVERIFY(!ticking);
}

void TestScriptObjects::settingsFile()
{
    const QString path = m_dir->filePath(QStringLiteral("tool.conf"));
    {
        Settings settings(path);
        QCOMPARE(settings.objectName(), QStringLiteral("Settings"));
        QCOMPARE(settings.format(), int(QSettings::IniFormat));
        settings.setValue(QStringLiteral("name"), QStringLiteral("value"));
        settings.beginGroup(QStringLiteral("group"));
        QCOMPARE(settings.group(), QStringLiteral("group"));
        settings.setValue(QStringLiteral("n"), 3);
        settings.endGroup();
        settings.beginWriteArray(QStringLiteral("list"));
        for (int i = 0; i < 3; ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("v"), i * 10);
        }
        settings.endArray();
        settings.sync();
        QCOMPARE(settings.status(), int(QSettings::NoError));
        QVERIFY(settings.isWritable());
    }
    QVERIFY(readBytes(path).contains("[group]\nn=3"));
    Settings settings(path, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("name")).toString(), QStringLiteral("value"));
    QCOMPARE(settings.value(QStringLiteral("missing"), 5).toInt(), 5);
    QVERIFY(!settings.value(QStringLiteral("missing")).isValid());
    QCOMPARE(settings.childGroups(), QStringList({"group", "list"}));
    QCOMPARE(settings.beginReadArray(QStringLiteral("list")), 3);
    settings.setArrayIndex(2);
    QCOMPARE(settings.value(QStringLiteral("v")).toInt(), 20);
    settings.endArray();
    QVERIFY(settings.contains(QStringLiteral("group/n")));
    settings.remove(QStringLiteral("group"));
    QVERIFY(!settings.contains(QStringLiteral("group/n")));
    QCOMPARE(settings.fileName(), path);

    // Format and scope numbers outside QSettings' own read as INI and user.
    Settings odd(path, 99);
    QCOMPARE(odd.format(), int(QSettings::IniFormat));
    Settings byNames(7, QStringLiteral("Org"), QStringLiteral("App"));
    QCOMPARE(byNames.scope(), int(QSettings::UserScope));
    QCOMPARE(byNames.organizationName(), QStringLiteral("Org"));
    Settings ownNames;
    QCOMPARE(ownNames.organizationName(), QCoreApplication::organizationName());
    QCOMPARE(ownNames.applicationName(), QCoreApplication::applicationName());
}

void TestScriptObjects::settingsFromScript()
{
    RunningTool tool(2307, "function main() {}");
    QVERIFY(tool.ran);
    const QString path = m_dir->filePath(QStringLiteral("script.ini"));
    tool.window->engine->globalObject().setProperty(QStringLiteral("path"), path);
    const QJSValue result = tool.eval(R"(
        var s = new Settings(path);
        s.setValue("count", 4);
        s.setValue("words", ["a", "b"]);
        s.sync();
        var t = new Settings(path, 1);
        var org = new Settings("Org", "Tool");
        [t.value("count"), t.value("missing", "fallback"), t.allKeys().length, s.format(),
         org.organizationName(), org.applicationName()];
    )");
    VERIFY_SCRIPT(result);
    QCOMPARE(result.property(0).toInt(), 4);
    QCOMPARE(result.property(1).toString(), QStringLiteral("fallback"));
    QCOMPARE(result.property(2).toInt(), 2);
    QCOMPARE(result.property(3).toInt(), int(QSettings::IniFormat));
    QCOMPARE(result.property(4).toString(), QStringLiteral("Org"));
    QCOMPARE(result.property(5).toString(), QStringLiteral("Tool"));
    QVERIFY(readBytes(path).contains("count=4"));
}

void TestScriptObjects::tableViewItemSlots()
{
    TableViewItem item(nullptr, QStringLiteral("text"));
    QCOMPARE(item.objectName(), QString());
    QCOMPARE(item.row(), -1); // in no table yet
    QCOMPARE(item.column(), -1);
    item.setFlags(Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item.setEditable(false);
    QCOMPARE(item.getFlags(), int(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
    item.setEditable(true);
    QVERIFY(item.getFlags() & Qt::ItemIsEditable);
    item.setItalic(true);
    item.setWeight(75);
    QVERIFY(item.font().italic());
    QCOMPARE(item.font().weight(), 75);
    item.setWeight(1000);
    QCOMPARE(item.font().weight(), 99);
    item.setItalic(false);
    QVERIFY(!item.font().italic());
    QCOMPARE(item.font().weight(), 99);
    item.setForegroundColor(0xF00u);
    QCOMPARE(item.foreground().color(), QColor(255, 0, 0));
    item.setBackgroundColor(QStringLiteral("#8000ff00"));
    QCOMPARE(item.background().color(), QColor(0, 255, 0, 128));
    item.setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(item.textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    item.setToolTip(QStringLiteral("tip"));
    QCOMPARE(item.toolTip(), QStringLiteral("tip"));
    item.setCheckState(Qt::Checked);
    QCOMPARE(item.checkState(), Qt::Checked);
    for (int odd : {-1, 3, 1 << 30}) {
        item.setCheckState(odd);
        QCOMPARE(item.checkState(), Qt::Checked);
    }
    item.setCheckState(Qt::PartiallyChecked);
    QCOMPARE(item.checkState(), Qt::PartiallyChecked);

    TableView table;
    table.setCount(2, 2);
    auto* cell = new TableViewItem(nullptr, QStringLiteral("cell"));
    table.setItem(1, 0, cell);
    QCOMPARE(cell->row(), 1);
    QCOMPARE(cell->column(), 0);
    cell->setSelected(true);
    QVERIFY(cell->isSelected());
    QCOMPARE(table.selectedItems().size(), 1);
    cell->setSelected(false);
    QVERIFY(!cell->isSelected());
}

void TestScriptObjects::tableViewItemsInTables()
{
    Tracker tracker;
    RunningTool tool(2308, "function main() {}");
    QVERIFY(tool.ran);
    installTracker(tool, tracker);
    const QJSValue result = tool.eval(R"(
        var table = new TableView(mainView);
        table.setCount(2, 2);
        (function () {
            var item = new TableViewItem(null, "kept");
            item.setForegroundColor("#f00");
            item.setEditable(false);
            item.setItalic(true);
            table.setItem(0, 1, item);
            probe.track(item);
            var loose = new TableViewItem(null, "loose");
            probe.track(loose);
        })();
        table;
    )");
    VERIFY_SCRIPT(result);
    auto* table = qobject_cast<TableView*>(result.toQObject());
    QVERIFY(table);
    collect(tool);
    // The cell stays in its table; the loose item was the script's to drop.
    QVERIFY(tracker.objects.at(0));
    QVERIFY(!tracker.objects.at(1));
    QCOMPARE(table->QTableWidget::item(0, 1)->text(), QStringLiteral("kept"));
    QCOMPARE(tool.eval("[table.item(0, 1).row(), table.item(0, 1).column()].join()").toString(),
             QStringLiteral("0,1"));
    QCOMPARE(table->QTableWidget::item(0, 1)->foreground().color(), QColor(Qt::red));

    // Taken out of the table it is the script's again.
    VERIFY_SCRIPT(tool.eval("(function () { table.takeItem(0, 1).text(); })();"));
    collect(tool);
    QVERIFY(!tracker.objects.at(0));

    // A cell the table deletes under a script's hold is gone to it, not
    // dangling.
    VERIFY_SCRIPT(tool.eval(R"(
        var held = new TableViewItem(null, "held");
        table.setItem(1, 1, held);
        var replacement = new TableViewItem(null, "new");
    )"));
    QPointer<QObject> held = tool.global("held").toQObject();
    VERIFY_SCRIPT(tool.eval("table.setItem(1, 1, replacement);"));
    QVERIFY(!held);
    const QJSValue afterwards = tool.eval("held.text()");
    QVERIFY(afterwards.isError() || afterwards.isUndefined());
}

void TestScriptObjects::collectedWhenReleased()
{
    const QString png = m_dir->filePath(QStringLiteral("pic.png"));
    QVERIFY(writeBytes(png, testsupport::pngBytes(QSize(2, 2), Qt::red)));

    Tracker tracker;
    RunningTool tool(2309, "function main() {}");
    QVERIFY(tool.ran);
    installTracker(tool, tracker);
    tool.window->engine->globalObject().setProperty(QStringLiteral("png"), png);
    VERIFY_SCRIPT(tool.eval(R"(
        var kept = ViewHelper.getImage(png);
        probe.track(kept);
        (function () {
            probe.track(ViewHelper.getImage(png));
            probe.track(new Image());
            probe.track(new DataArray());
            probe.track(new File("x"));
            probe.track(new Settings("Org", "App"));
            probe.track(new ElapsedTimer());
        })();
    )"));
    collect(tool);
    QVERIFY(tracker.objects.at(0));
    for (int i = 1; i < tracker.objects.size(); ++i)
        QVERIFY2(!tracker.objects.at(i), qPrintable(QString::number(i)));
    // What the script still holds goes with the window.
    tool.window.reset();
    QVERIFY(!tracker.objects.at(0));
}

// Every constructor of these objects and every method a script can reach on
// them and on ViewHelper, called with values of the wrong type, empty,
// negative and huge: each returns (or throws a script error) and the
// sanitizers find nothing. The working folder is a temporary one, so paths
// such as ".." stay inside it. Blocking dialogs, waits, starts of programs
// and of the browser are left out.
void TestScriptObjects::oddArgumentsFromScripts()
{
    const QString work = m_dir->filePath(QStringLiteral("a/b"));
    QVERIFY(QDir().mkpath(work));
    const QString oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work));
    RunningTool tool(2310, "function main() {}");
    QVERIFY(tool.ran);
    // The thousands of calls below take 3 s at rest and over 30 s, the usual
    // limit, in a sanitizer build on a busy machine; no single call is slow.
    // The watchdog is not what this test is about: the limit only bounds a
    // call that never returns.
    const ScopedTimeLimit limit(240000);
    // Thousands of warnings about the values are expected: not shown.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QJSValue result = tool.eval(R"js(
        var skipped = ["getColor", "getSaveFileName", "getSelectFileName", "getSelectFileNames",
                       "getSelectDirName", "getSelectDirNames", "sleep", "sleepAsync",
                       "updateVersion", "startApp", "openUrl", "runAdmin", "deleteLater",
                       "destroyed", "objectNameChanged", "timeout", "setParent"];
        var values = [undefined, null, true, -1, 0, 2147483648, -2147483649, 1e300, NaN, "",
                      "..", "../nope", "#zz", "0x", "\u0000", "9".repeat(3000), [], {}, [1, 2],
                      mainView, new Image(), new DataArray()];
        var objects = [ViewHelper, new File("..", null), new File(), new Image(), new DataArray(),
                       new Settings("odd.ini"), new ElapsedTimer(), new Timer(),
                       new TableViewItem(null, "cell")];
        var calls = 0;
        ["Image", "File", "DataArray", "Timer", "ElapsedTimer", "Settings",
         "TableViewItem"].forEach(function (name) {
            var make = this[name];
            for (var count = 0; count <= 5; ++count) {
                values.forEach(function (value, i) {
                    var args = [];
                    for (var k = 0; k < count; ++k)
                        args.push(values[(i + k * 5) % values.length]);
                    try { Reflect.construct(make, args); } catch (e) {}
                    ++calls;
                });
            }
        }, this);
        objects.forEach(function (object) {
            for (var name in object) {
                if (typeof object[name] !== "function" || skipped.indexOf(name) >= 0)
                    continue;
                for (var count = 0; count <= 4; ++count) {
                    values.forEach(function (value, i) {
                        var args = [];
                        for (var k = 0; k < count; ++k)
                            args.push(values[(i + k * 7) % values.length]);
                        try { object[name].apply(object, args); } catch (e) {}
                        ++calls;
                    });
                }
            }
        });
        calls;
    )js");
    qInstallMessageHandler(previous);
    QDir::setCurrent(oldCurrent);
    // Toasts shown for as long as a huge duration asks are not waited for.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<Toaster*>(window))
            delete window;
    }
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    QVERIFY(result.toInt() > 5000);
}

BRIMLET_TEST_MAIN(TestScriptObjects)
#include "tst_scriptobjects.moc"
