// The start path of downloaded tools with the real package reader and script
// window behind its seams, as the program fills them.
#include "core/data/fileio.h"
#include "core/data/globals.h"
#include "core/runtime/hosts.h"
#include "core/runtime/seams.h"
#include "script/host/jswindow.h"
#include "script/host/toolrunner.h"
#include "shell/appstart.h"
#include "shell/packagedownload_p.h"
#include "shelltesting.h"
#include "support/fixturecatalogue.h"
#include "support/fixturehttpserver.h"
#include "support/showndialogs.h"
#include "support/toolpackages.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/baseinput.h"

#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QPointer>
#include <QtTest>

#include <memory>

using testsupport::DialogAnswerer;
using testsupport::FixtureResponse;
using testsupport::NotesToolFixture;
Q_DECLARE_METATYPE(testsupport::FixtureResponse)

namespace {

constexpr int notesId = 2005;

// A package of the notes tool whose script leaves a mark in its engine.
QByteArray notesPackage(int time = 10, int id = notesId)
{
    return testsupport::toolPackageFile(
        id,
        {{"main.js", "var ran = 0; function main() { ran = " + QByteArray::number(time) + "; }"}},
        "\"time\":" + QByteArray::number(time));
}

QByteArray cutShort(QByteArray file)
{
    // A reply that broke off: the container's end is missing.
    file.chop(file.size() / 3);
    return file;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<JSWindow*> toolWindows()
{
    QList<JSWindow*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<JSWindow*>(widget))
            found << window;
    }
    return found;
}

// The value the script of `window` left in "ran", -1 when it never ran.
int scriptMark(JSWindow* window)
{
    if (!window || !window->engine)
        return -1;
    return window->engine->globalObject().property(QStringLiteral("ran")).toInt();
}

} // namespace

class TestToolStart final : public QObject
{
    Q_OBJECT

    std::unique_ptr<NotesToolFixture> m_tool;

private slots:
    void init()
    {
        setPackageHeaderLookup(&toolPackageHeader);
        setDownloadedToolHook(&startToolWindow);
        m_tool = std::make_unique<NotesToolFixture>();
        QVERIFY(m_tool->server.isListening());
    }

    void cleanup()
    {
        qDeleteAll(toolWindows());
        setPackageHeaderLookup(nullptr);
        setDownloadedToolHook(nullptr);
        m_tool.reset();
    }

    // What the reader tells the download about a reply decides whether it
    // may replace the package file.
    void readerDecidesWhatIsStored_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the tool's package") << notesPackage() << true;
        QTest::newRow("another tool's") << notesPackage(10, 2006) << false;
        QTest::newRow("cut short") << cutShort(notesPackage()) << false;
        QTest::newRow("no entries") << testsupport::toolPackageFile(notesId, {}) << false;
        QTest::newRow("header without id")
            << testsupport::toolPackageFile(R"({"name":"x"})", {{"main.js", ""}}) << false;
        QTest::newRow("an error page") << QByteArray("<html>Not Found</html>") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void readerDecidesWhatIsStored()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, accepted);
        QCOMPARE(acceptsPackage(toolPackageHeader(reply), notesId), accepted);
    }

    void headerFields()
    {
        const PackageHeader header = toolPackageHeader(testsupport::toolPackageFile(
            notesId, {{"main.js", ""}, {"ui.json", "{}"}}, R"("time":1600000,"require":7)"));
        QVERIFY(header.complete);
        QCOMPARE(header.id, notesId);
        QCOMPARE(header.time, 1600000);
        QCOMPARE(header.require, 7);
        QCOMPARE(header.entries, 2);
    }

    void firstStartDownloadsAndRunsTheTool()
    {
        const QByteArray served = notesPackage();
        m_tool->server.setRoute("/app/2005.bpak", FixtureResponse::ok(served).delayed(50));
        DialogAnswerer answerer(AppDialog::Cancel,
                                [](const AppDialog* d) { return !d->message.isEmpty(); });
        QVERIFY(startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false));
        QCOMPARE(fileBytes(m_tool->packagePath()), served);
        const QList<JSWindow*> windows = toolWindows();
        QCOMPARE(windows.size(), 1);
        QCOMPARE(scriptMark(windows.first()), 10);
        QVERIFY(windows.first()->isVisible());
        QCOMPARE(answerer.titles(), QStringList{"Notes"}); // the download's dialog only
    }

    void badRepliesNeitherStoreNorRun_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("cut short") << cutShort(notesPackage());
        QTest::newRow("another tool's") << notesPackage(10, 2006);
    }

    void badRepliesNeitherStoreNorRun()
    {
        QFETCH(QByteArray, reply);
        m_tool->server.setRoute("/app/2005.bpak", FixtureResponse::ok(reply));
        DialogAnswerer answerer(AppDialog::Confirm,
                                [](const AppDialog* d) { return !d->message.isEmpty(); });
        QVERIFY(!startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false));
        QVERIFY(!QFileInfo::exists(m_tool->packagePath()));
        QVERIFY(toolWindows().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(answerer.titles().contains("Start Failed"), 3000);
    }

    // The user is told "Bad network" whatever went wrong; the log says what
    // did, with the status and the path asked for.
    void failedStartIsLogged_data()
    {
        QTest::addColumn<FixtureResponse>("reply");
        QTest::addColumn<QString>("logged");
        QTest::newRow("404") << FixtureResponse::withStatus(404)
                             << "start of app 2005 (Notes) failed: no package: HTTP 404 for "
                                "/app/2005.bpak";
        QTest::newRow("no package in the reply")
            << FixtureResponse::ok(cutShort(notesPackage()))
            << "start of app 2005 (Notes) failed: no package: the reply for app/2005.bpak is no "
               "complete package of app 2005";
    }

    void failedStartIsLogged()
    {
        QFETCH(FixtureResponse, reply);
        QFETCH(QString, logged);
        m_tool->server.setRoute("/app/2005.bpak", reply);
        DialogAnswerer answerer(AppDialog::Confirm,
                                [](const AppDialog* d) { return !d->message.isEmpty(); });
        QTest::ignoreMessage(QtWarningMsg, qPrintable(logged));
        QVERIFY(!startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false));
        QTRY_VERIFY_WITH_TIMEOUT(answerer.titles().contains("Start Failed"), 3000);
        for (const auto& seen : answerer.seen) {
            if (seen.title == QLatin1String("Start Failed"))
                QCOMPARE(seen.message,
                         QStringLiteral("Bad network. Please check network connection."));
        }
    }

    // The demo service's tool opens a working window with a title.
    void demoToolOpensAWindow()
    {
        const QByteArray package =
            testsupport::FixtureCatalogue::files().value(QStringLiteral("v1/app/2001.bpak"));
        QVERIFY(!package.isEmpty());
        m_tool->notes.id = 2001;
        m_tool->notes.name = QStringLiteral("Text Tool");
        m_tool->notes.time = 0;
        QFile::remove(m_tool->packagePath());
        m_tool->server.setRoute("/app/2001.bpak", FixtureResponse::ok(package));
        DialogAnswerer answerer(AppDialog::Cancel,
                                [](const AppDialog* d) { return !d->message.isEmpty(); });
        QVERIFY(startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false));
        QCOMPARE(toolWindows().size(), 1);
        JSWindow* window = toolWindows().first();
        QCOMPARE(window->windowTitle(), QStringLiteral("Text Tool"));
        QVERIFY(window->isVisible());
        BaseButton* upper = nullptr;
        for (BaseButton* button : window->findChildren<BaseButton*>()) {
            if (button->text() == QLatin1String("UPPER CASE"))
                upper = button;
        }
        QVERIFY(upper);
        auto* source = window->findChild<BasePlainInput*>();
        QVERIFY(source);
        QTest::mouseClick(upper, Qt::LeftButton);
        QTRY_COMPARE(source->toPlainText(), QStringLiteral("BANANA\nAPPLE\nCHERRY"));
        QFile::remove(m_tool->packagePath());
    }

    // A package file that holds another tool (copied by hand, say) is
    // refused by the script window; no window is left behind.
    void foreignPackageOnDiskIsRefused()
    {
        QVERIFY(testsupport::writeToolPackage(m_tool->packagePath(), notesPackage(10, 2099)));
        DialogAnswerer answerer;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("belongs to app 2099"));
        QVERIFY(!startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false));
        QTRY_VERIFY_WITH_TIMEOUT(toolWindows().isEmpty(), 3000);
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.at(0).message, QStringLiteral("Invalid Brimlet Application"));
    }

    void outdatedPackageIsReplacedBeforeItRuns()
    {
        QVERIFY(testsupport::writeToolPackage(m_tool->packagePath(), notesPackage(9)));
        m_tool->server.setRoute("/app/2005.bpak", FixtureResponse::ok(notesPackage(10)));
        DialogAnswerer answerer(AppDialog::Cancel,
                                [](const AppDialog* d) { return !d->message.isEmpty(); });
        QVERIFY(startAppWindow(nullptr, &m_tool->notes, LaunchFromView, false));
        QCOMPARE(toolWindows().size(), 1);
        QCOMPARE(scriptMark(toolWindows().first()), 10);
        QCOMPARE(toolWindows().first()->package.time, 10);
    }
};

QObject* createToolStartTest()
{
    return new TestToolStart;
}

#include "tst_toolstart.moc"
