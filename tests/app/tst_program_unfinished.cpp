// The real program under openbox, started on an installation that an install
// still holds: it waits for the install, runs when that ended in time, and
// otherwise never runs but shows "Update Failed", which every way of
// closing ends, with no browser; a later start brings the dialog back.
#include "support/filebytes.h"
#include "support/fileconditions.h"
#include "support/testenvironment.h"
#include "support/windowmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// After Qt: X11 defines names Qt uses.
#include "programfixture.h"

using namespace programdriving;

namespace {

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
    ~RunningInstall() { end(); }
    RunningInstall(const RunningInstall&) = delete;
    RunningInstall& operator=(const RunningInstall&) = delete;

    bool held() const { return m_held; }

    void end()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_held = false;
};

// Asks the window manager to close `window`, as its close button or a pager
// does: it then sends the window WM_DELETE_WINDOW.
void closeThroughWindowManager(const QString& window)
{
    Display* display = XOpenDisplay(nullptr);
    QVERIFY(display);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.toULong();
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // a pager's: the user's own request
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XCloseDisplay(display);
}

} // namespace

class TestProgramUnfinished final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_base;
    QString m_install; // a copy of the program, which an install holds
    QString m_opened;  // what the browser was asked to open
    std::unique_ptr<testsupport::ScopedPath> m_path;

    // The installation half way through an install that replaces "a" and
    // adds "lib/b".
    void startInstall()
    {
        QDir(m_install + "/.brimlet-update").removeRecursively();
        QDir(m_install + "/lib").removeRecursively();
        const QList<QPair<QString, QByteArray>> files{
            {"a", "new"},
            {".brimlet-update/old/a", "old"},
            {".brimlet-update/new/lib/b", "added"},
            {".brimlet-update/record", "brimlet install record 1\ninstalling\nfolder lib\n"
                                       "file 1 a\nfile 0 lib/b\nend\n"}};
        for (const auto& file : files) {
            QVERIFY(QDir().mkpath(QFileInfo(m_install + "/" + file.first).path()));
            QVERIFY(testsupport::writeBytes(m_install + "/" + file.first, file.second));
        }
    }

    // The install's own end: every file in place, its folder gone.
    void completeInstall()
    {
        QVERIFY(QDir().mkpath(m_install + "/lib"));
        QVERIFY(QFile::rename(m_install + "/.brimlet-update/new/lib/b", m_install + "/lib/b"));
        QVERIFY(QDir(m_install + "/.brimlet-update").removeRecursively());
    }

    // The "Update Failed" window of `program`, once it shows.
    QString dialogOf(Brimlet& program)
    {
        if (!program.waitFor(QStringLiteral("the program does not run on it")))
            return {};
        const QString pid = QString::number(program.process().processId());
        QString found;
        const bool shown = QTest::qWaitFor(
            [&] {
                for (const QString& id : visibleWindows(QStringLiteral("Update Failed"))) {
                    if (windowPid(id) == pid)
                        found = id;
                }
                return !found.isEmpty();
            },
            30000);
        return shown ? found : QString();
    }

private slots:
    void initTestCase()
    {
        useNoService();
        QVERIFY(m_base.isValid());
        m_install = m_base.filePath(QStringLiteral("install"));
        QVERIFY(QDir().mkpath(m_install));
        QVERIFY(QFile::copy(program, m_install + QStringLiteral("/brimlet")));
        QVERIFY(QFile::copy(QStringLiteral(BRIMLET_RESIDENT_PROGRAM),
                            m_install + QStringLiteral("/brimlet-resident")));
        // The desktop's opener, recording what it was asked to open.
        const QString bin = m_base.filePath(QStringLiteral("bin"));
        m_opened = m_base.filePath(QStringLiteral("opened.txt"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(testsupport::writeScript(bin + QStringLiteral("/xdg-open"),
                                         "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" +
                                             QFile::encodeName(m_opened) + "\"\n"));
        m_path = std::make_unique<testsupport::ScopedPath>(bin);
        // The program gives up on the install after half a second.
        qputenv("BRIMLET_INSTALL_WAIT_MS", "500");
    }

    void init() { startInstall(); }

    void cleanup()
    {
        forgetTheRun();
        QFile::remove(m_opened);
    }

    // Each way of closing the dialog ends the program, which never ran, and
    // starts no browser; the install is left as it was.
    void closingEndsTheProgram_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("window manager's close") << "close";
        QTest::newRow("Alt+F4") << "alt+F4";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("window destroyed") << "destroy";
    }
    void closingEndsTheProgram()
    {
        QFETCH(QString, how);
        RunningInstall running(m_install);
        QVERIFY(running.held());
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        Brimlet started(QStringList{}, m_install + QStringLiteral("/brimlet"));
        const QString dialog = dialogOf(started);
        QVERIFY2(!dialog.isEmpty(), qPrintable(started.output()));

        if (how == QLatin1String("close")) {
            closeThroughWindowManager(dialog);
        } else if (how == QLatin1String("destroy")) {
            QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                       {QStringLiteral("windowclose"), dialog}),
                     0);
        } else {
            // Keys go to the window that has the focus, which openbox gives
            // a new window.
            QVERIFY2(QTest::qWaitFor([&] { return activeWindow() == dialog; }, 30000),
                     qPrintable(activeWindow()));
            testsupport::pressKeys({how});
        }
        // A loaded machine's end of a sanitized program, not a timing rule.
        QVERIFY2(started.process().waitForFinished(60000), qPrintable(started.output()));
        QCOMPARE(started.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(started.process().exitCode(), 1);
        QCOMPARE(started.count(QStringLiteral("I/main: ready")), 0);
        QVERIFY2(!QFileInfo::exists(m_opened), testsupport::readBytes(m_opened).constData());
        QVERIFY(QFileInfo::exists(m_install + QStringLiteral("/.brimlet-update/record")));
    }

    // A later start while the dialog is up hands its command line over, and
    // the dialog, minimized before, is back and has the keyboard.
    void laterStartRaisesTheDialog()
    {
        RunningInstall running(m_install);
        QVERIFY(running.held());
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        Brimlet started(QStringList{}, m_install + QStringLiteral("/brimlet"));
        const QString dialog = dialogOf(started);
        QVERIFY2(!dialog.isEmpty(), qPrintable(started.output()));
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   {QStringLiteral("windowminimize"), dialog}),
                 0);
        QVERIFY(QTest::qWaitFor([&] { return !xWindowState(dialog).viewable; }, 30000));

        QProcess second;
        second.start(m_install + QStringLiteral("/brimlet"), QStringList{});
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 0);
        // Polled by the clock: each look runs two programs.
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return xWindowState(dialog).viewable && activeWindow() == dialog; }, 30000),
            qPrintable(QStringLiteral("viewable %1, active %2")
                           .arg(xWindowState(dialog).viewable)
                           .arg(activeWindow())));
        QCOMPARE(started.process().state(), QProcess::Running);
        testsupport::pressKeys({QStringLiteral("Escape")});
        QVERIFY2(started.process().waitForFinished(60000), qPrintable(started.output()));
        QCOMPARE(started.count(QStringLiteral("I/main: ready")), 0);
    }

    // An install that ends while the start waits for it: the program runs
    // on the installation it left, and no dialog shows.
    void runsOnceTheInstallEnded()
    {
        RunningInstall running(m_install);
        QVERIFY(running.held());
        qputenv("BRIMLET_INSTALL_WAIT_MS", "120000");
        Brimlet started(QStringList{}, m_install + QStringLiteral("/brimlet"));
        qputenv("BRIMLET_INSTALL_WAIT_MS", "500");
        QVERIFY2(started.waitFor(QStringLiteral("waiting up to 120000 ms for its end")),
                 qPrintable(started.output()));
        completeInstall();
        running.end();
        QVERIFY2(started.waitFor(QStringLiteral("I/main: ready")), qPrintable(started.output()));
        QCOMPARE(started.count(QStringLiteral("does not run on it")), 0);
        QVERIFY(visibleWindows(QStringLiteral("Update Failed")).isEmpty());
    }
};

BRIMLET_TEST_MAIN(TestProgramUnfinished)
#include "tst_program_unfinished.moc"
