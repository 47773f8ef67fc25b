#include "core/data/codec.h"
#include "core/data/fileio.h"
#include "core/data/paths.h"
#include "core/runtime/seams.h"
#include "shell/mainapplication.h"
#include "shell/startup.h"
#include "shell/update.h"
#include "support/showndialogs.h"
#include "widget/windows/appdialog.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// What an install stopped by a kill leaves: the record of the updater in
// the installation's ".brimlet-update" folder. The update replaces "a" and
// adds "lib/b".
QString installRecord(const QString& state)
{
    return ".brimlet-update/record=brimlet install record 1\n" + state +
           "\nfolder lib\nfile 1 a\nfile 0 lib/b\nend\n";
}

// "path=content" for each file, "path/" for each folder, sorted.
QStringList installationEntries(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            entries << name + "/";
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            entries << name + "=" + QString::fromUtf8(file.readAll());
        }
    }
    entries.sort();
    return entries;
}

// The entries with the folders they are in.
QStringList withFolders(const QStringList& files)
{
    QStringList entries = files;
    for (const QString& file : files) {
        const QString path = file.section('=', 0, 0);
        for (int slash = path.indexOf('/'); slash > 0; slash = path.indexOf('/', slash + 1))
            if (!entries.contains(path.left(slash) + "/"))
                entries << path.left(slash) + "/";
    }
    entries.sort();
    return entries;
}

// Writes `entries` ("path=content") under `folder`.
bool writeEntries(const QString& folder, const QStringList& entries)
{
    for (const QString& entry : entries) {
        const QString path = folder + "/" + entry.section('=', 0, 0);
        if (!QDir().mkpath(QFileInfo(path).path()) ||
            !writeFile(entry.section('=', 1).toUtf8(), path))
            return false;
    }
    return true;
}

const QStringList newInstall{"a=new", "brimlet=program", "lib/b=added"};
// Half way through the install of installRecord: "a" replaced, "lib/b"
// still to come.
const QStringList halfInstalled{"a=new", "brimlet=program", ".brimlet-update/old/a=old",
                                ".brimlet-update/new/lib/b=added", installRecord("installing")};

// An install that runs in `folder`: it holds the installation's lock as the
// updater does, until it ends.
class RunningInstall final
{
public:
    explicit RunningInstall(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~RunningInstall()
    {
        if (m_thread.joinable())
            m_thread.join();
        end();
    }
    RunningInstall(const RunningInstall&) = delete;
    RunningInstall& operator=(const RunningInstall&) = delete;

    bool held() const { return m_held; }
    // Whether it let go of the installation.
    bool ended() const { return m_ended; }

    // Ends after `ms` on a thread of its own, having done `work` there.
    void endAfter(int ms, std::function<void()> work)
    {
        m_thread = std::thread([this, ms, work] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            if (work)
                work();
            end();
        });
    }

    void end()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_ended = true;
    }

private:
    int m_fd;
    bool m_held = false;
    std::atomic<bool> m_ended{false};
    std::thread m_thread;
};

// Stands in for the desktop's URL handlers: what a browser was asked to open.
class OpenedUrls final : public QObject
{
    Q_OBJECT

public:
    OpenedUrls()
    {
        for (const char* scheme : {"https", "http"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedUrls() override
    {
        for (const char* scheme : {"https", "http"})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

class TestStartup final : public QObject
{
    Q_OBJECT

    QString updateDir() const { return dataDirPath() + "/update"; }

    void writeUpdate(const QByteArray& config, int patchSize)
    {
        QVERIFY(QDir().mkpath(updateDir()));
        if (!config.isNull())
            QVERIFY(writeEdbFile(config, updateDir() + "/config.edb", false));
        if (patchSize >= 0)
            QVERIFY(writeFile(QByteArray(patchSize, 'p'), updateDir() + "/patch.zip"));
    }

private slots:
    void cleanup()
    {
        updateProgramPath.clear();
        setPendingUpdateHook(nullptr);
        QDir(updateDir()).removeRecursively();
    }

    void pendingUpdate_data()
    {
        QTest::addColumn<QByteArray>("config"); // null: no file
        QTest::addColumn<int>("patchSize");     // -1: no file
        QTest::addColumn<int>("handedOver");    // -1: never asked, else the updater's answer
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("folderStays");
        QTest::newRow("complete, updater runs")
            << QByteArray(R"({"type":2,"size":4096})") << 4096 << 1 << true << true;
        QTest::newRow("complete, updater failed: kept for a retry")
            << QByteArray(R"({"type":2,"size":4096})") << 4096 << 0 << false << true;
        QTest::newRow("patch of 100 bytes")
            << QByteArray(R"({"type":2,"size":100})") << 100 << -1 << false << false;
        QTest::newRow("size differs")
            << QByteArray(R"({"type":2,"size":5000})") << 4096 << -1 << false << false;
        QTest::newRow("no size") << QByteArray(R"({"type":2})") << 4096 << -1 << false << false;
        QTest::newRow("other type")
            << QByteArray(R"({"type":1,"size":4096})") << 4096 << -1 << false << false;
        QTest::newRow("no patch") << QByteArray(R"({"type":2,"size":4096})") << -1 << -1 << false
                                  << false;
        QTest::newRow("no config") << QByteArray() << 4096 << -1 << false << false;
        QTest::newRow("config not JSON") << QByteArray("garbage") << 4096 << -1 << false << false;
    }

    void pendingUpdate()
    {
        QFETCH(QByteArray, config);
        QFETCH(int, patchSize);
        QFETCH(int, handedOver);
        QFETCH(bool, ends);
        QFETCH(bool, folderStays);
        writeUpdate(config.isEmpty() ? QByteArray() : config, patchSize);
        int asked = 0;
        setPendingUpdateHook([&asked, handedOver](bool retry) {
            ++asked;
            return !retry && handedOver == 1;
        });
        QCOMPARE(handlePendingUpdate(), ends);
        QCOMPARE(asked, handedOver >= 0 ? 1 : 0);
        QCOMPARE(QFileInfo::exists(updateDir()), folderStays);
    }

    // An install the updater did not finish is completed or undone at the
    // start; the program starts again when files under it moved.
    void interruptedUpdate_data()
    {
        QTest::addColumn<QStringList>("found"); // the installation's files
        QTest::addColumn<QStringList>("left");  // its files after the start's recovery
        QTest::addColumn<bool>("restarts");
        const QStringList oldFiles{"a=old", "brimlet=program"};
        const QStringList newFiles{"a=new", "brimlet=program", "lib/b=added"};
        QTest::newRow("none") << oldFiles << oldFiles << false;
        QTest::newRow("stopped while copying")
            << (oldFiles + QStringList{".brimlet-update/new/a=ne"}) << oldFiles << false;
        QTest::newRow("stopped half way: completed")
            << QStringList{"a=new", "brimlet=program", ".brimlet-update/old/a=old",
                           ".brimlet-update/new/lib/b=added", installRecord("installing")}
            << newFiles << true;
        QTest::newRow("all moved, not committed")
            << QStringList{"a=new", "brimlet=program", "lib/b=added", ".brimlet-update/old/a=old",
                           installRecord("installing")}
            << newFiles << false;
        QTest::newRow("stopped while undoing: undone")
            << QStringList{"a=new", "brimlet=program", "lib/b=added", ".brimlet-update/old/a=old",
                           installRecord("undoing")}
            << oldFiles << true;
        QTest::newRow("committed: kept files removed")
            << QStringList{"a=new", "brimlet=program", "lib/b=added", ".brimlet-update/old/a=old",
                           installRecord("committed")}
            << newFiles << false;
        // A record cut short, in a folder that does not show how far the
        // install got, goes aside with the folder; nothing kept in it is lost.
        const QString cut = "record=brimlet install record 1\ninstalling\nfile 1 a";
        QTest::newRow("record cut short: kept aside, the rest as found")
            << QStringList{"a=new", "brimlet=program", ".brimlet-update/old/a=old",
                           ".brimlet-update/new/lib/b=added", ".brimlet-update/" + cut}
            << QStringList{"a=new", "brimlet=program", ".brimlet-update.damaged/old/a=old",
                           ".brimlet-update.damaged/new/lib/b=added",
                           ".brimlet-update.damaged/" + cut}
            << false;
    }
    void interruptedUpdate()
    {
        QFETCH(QStringList, found);
        QFETCH(QStringList, left);
        QFETCH(bool, restarts);
        QTemporaryDir install;
        for (const QString& entry : found) {
            const QString path = install.path() + "/" + entry.section('=', 0, 0);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY(writeFile(entry.section('=', 1).toUtf8(), path));
        }
        updateProgramPath = install.path() + "/brimlet";
        QCOMPARE(recoverInterruptedUpdate(), restarts);
        // What is kept aside is named by the time it was.
        QStringList entries = installationEntries(install.path());
        entries.replaceInStrings(QRegularExpression("^(\\.brimlet-update\\.damaged)-[0-9-]+"),
                                 "\\1");
        QCOMPARE(entries, withFolders(left));
    }

    // An install that still runs holds the installation: the start waits
    // for its end and then recovers as usual. One that has not ended in
    // time is left to run, and the program does not run on its files.
    void installStillRunning_data()
    {
        QTest::addColumn<bool>("endsInTime");
        QTest::addColumn<bool>("completes"); // its work, before it ends
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("ends in time, done") << true << true << newInstall << false;
        QTest::newRow("ends in time, cut off: completed") << true << false << newInstall << true;
        QTest::newRow("runs on") << false << false << halfInstalled << false;
    }
    void installStillRunning()
    {
        QFETCH(bool, endsInTime);
        QFETCH(bool, completes);
        QFETCH(QStringList, left);
        QFETCH(bool, restarts);
        QTemporaryDir install;
        QVERIFY(writeEntries(install.path(), halfInstalled));
        updateProgramPath = install.path() + "/brimlet";
        RunningInstall running(install.path());
        QVERIFY(running.held());
        const QString folder = install.path();
        if (endsInTime) {
            running.endAfter(200, [completes, folder] {
                if (!completes)
                    return;
                QDir().mkpath(folder + "/lib");
                QFile::rename(folder + "/.brimlet-update/new/lib/b", folder + "/lib/b");
                QDir(folder + "/.brimlet-update").removeRecursively();
            });
        }
        // Bounds a loaded machine keeps: the end comes long before the one,
        // and the other is waited for in full.
        const int waitMs = endsInTime ? 120000 : 300;
        bool unfinished = false;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(recoverInterruptedUpdate(&unfinished, waitMs), restarts);
        const qint64 took = clock.elapsed();
        QCOMPARE(unfinished, !endsInTime);
        if (endsInTime)
            QVERIFY(running.ended());
        else
            QVERIFY2(took >= waitMs, qPrintable(QString::number(took)));
        QCOMPARE(installationEntries(install.path()), withFolders(left));
    }

    // The start's "Update Failed" over an install that still runs: Retry
    // tries again; closing it in any way, or "Visit Homepage", ends the
    // start (no browser but for the latter).
    void unfinishedInstallDialog_data()
    {
        QTest::addColumn<QStringList>("answers"); // to each dialog in turn
        QTest::addColumn<bool>("restarts");
        QTest::addColumn<bool>("browser");
        QTest::newRow("closed by the window manager") << QStringList{"close"} << false << false;
        QTest::newRow("Escape") << QStringList{"Escape"} << false << false;
        QTest::newRow("Visit Homepage") << QStringList{"Visit Homepage"} << false << true;
        QTest::newRow("Retry while it runs, then closed")
            << QStringList{"Retry", "close"} << false << false;
        QTest::newRow("Retry once it ended: completed")
            << QStringList{"end, Retry"} << true << false;
    }
    void unfinishedInstallDialog()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, restarts);
        QFETCH(bool, browser);
        QTemporaryDir install;
        QVERIFY(writeEntries(install.path(), halfInstalled));
        updateProgramPath = install.path() + "/brimlet";
        RunningInstall running(install.path());
        QVERIFY(running.held());
        bool unfinished = false;
        QVERIFY(!recoverInterruptedUpdate(&unfinished, 0));
        QVERIFY(unfinished);

        OpenedUrls opened;
        QStringList done; // each answer, and whether it ended its dialog
        QStringList titles;
        QList<QPointer<AppDialog>> answered;
        QTimer answering;
        connect(&answering, &QTimer::timeout, [&] {
            AppDialog* dialog = testsupport::shownDialog();
            if (!dialog || answered.contains(dialog))
                return;
            answered << dialog;
            titles << dialog->title;
            const QString answer = answers.value(done.size(), "unasked");
            if (answer == "close") {
                // As the window manager's close comes to the window.
                QCloseEvent close;
                QCoreApplication::sendEvent(dialog->windowHandle(), &close);
            } else if (answer == "Escape") {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else if (answer.endsWith("Retry") || answer == "Visit Homepage") {
                if (answer.startsWith("end"))
                    running.end();
                testsupport::clickDialogButton(dialog, answer.section(", ", -1));
            }
            done << answer + (dialog->finished ? "" : " left it open");
            if (!dialog->finished)
                dialog->finish(AppDialog::Confirm);
        });
        answering.start(10);
        QCOMPARE(retryInterruptedUpdate(100), restarts);
        QCOMPARE(done, answers);
        QCOMPARE(titles.size(), answers.size());
        QCOMPARE(titles.filter("Update Failed").size(), answers.size());
        QCOMPARE(opened.urls, browser ? QList<QUrl>{QUrl(homePageUrl)} : QList<QUrl>{});
        QCOMPARE(QFileInfo::exists(install.path() + "/.brimlet-update"), !restarts);
    }

    // A later start of the program while the dialog is up brings it back to
    // the user.
    void laterStartRaisesTheDialog()
    {
        QTemporaryDir install;
        QVERIFY(writeEntries(install.path(), halfInstalled));
        updateProgramPath = install.path() + "/brimlet";
        RunningInstall running(install.path());
        QVERIFY(running.held());
        QWidget other;
        other.resize(200, 100);
        enum Step
        {
            Shown,
            Covered,
            Sent,
            Raised
        };
        Step step = Shown;
        QPointer<AppDialog> dialog;
        QElapsedTimer clock;
        QTimer watching;
        connect(&watching, &QTimer::timeout, [&] {
            if (!dialog) {
                dialog = testsupport::shownDialog();
                if (!dialog)
                    return;
                clock.start();
                other.show();
                other.activateWindow();
                step = Covered;
            } else if (step == Covered && QApplication::activeWindow() == &other) {
                emit qobject_cast<MainApplication*>(qApp)->receivedMessage(1,
                                                                           "brimlet -secondary=1");
                step = Sent;
            } else if (step == Sent && QApplication::activeWindow() == dialog) {
                step = Raised;
            }
            // A bound for a dialog that never comes back, which a loaded
            // machine keeps.
            if (step == Raised || clock.elapsed() > 30000)
                dialog->finish(AppDialog::Confirm);
        });
        watching.start(10);
        QVERIFY(!retryInterruptedUpdate(100));
        QCOMPARE(step, Raised);
    }

    void nothingPendingIsQuiet()
    {
        QVERIFY(!QFileInfo::exists(updateDir()));
        QVERIFY(!handlePendingUpdate());
    }

    void mainWindowAtStart_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("shown");
        QTest::newRow("normal start") << "/usr/bin/brimlet" << true << true;
        QTest::newRow("start with the session")
            << "/usr/bin/brimlet --mode=startup" << true << false;
        QTest::newRow("restart") << "/usr/bin/brimlet --mode=reboot" << true << true;
        QTest::newRow("no tray: never invisible")
            << "/usr/bin/brimlet --mode=startup" << false << true;
    }

    void mainWindowAtStart()
    {
        QFETCH(QString, args);
        QFETCH(bool, tray);
        QFETCH(bool, shown);
        QCOMPARE(showMainWindowAtStart(args, tray), shown);
    }
};

QObject* createStartupTest()
{
    return new TestStartup;
}

#include "tst_startup.moc"
