#include "platform/keysimulation.h"
#include "support/windowmanager.h"
#include "support/xkeymap.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <time.h>

using platform::PasteKeys;

Q_DECLARE_METATYPE(PasteKeys)

namespace {

QString xdotool(const QStringList& args)
{
    QProcess run;
    run.start(QStringLiteral("xdotool"), args);
    if (!run.waitForFinished(10000)) {
        run.kill();
        run.waitForFinished(5000);
    }
    return QString::fromLocal8Bit(run.readAllStandardOutput()).trimmed();
}

// The paste keys sent from a worker thread, as the clipboard history sends
// them, while this thread goes on answering for the clipboard it owns.
class PasteOnWorker final
{
public:
    PasteOnWorker()
    {
        std::thread([state = m_state] {
            state->store(platform::keySimulation()->sendPaste() ? 1 : 0);
        }).detach();
    }
    // A worker stuck on the X server is left behind, not waited for: the
    // test fails on its result instead of hanging.
    ~PasteOnWorker()
    {
        (void)QTest::qWaitFor([this] { return result() >= 0; }, 10000);
    }
    PasteOnWorker(const PasteOnWorker&) = delete;
    PasteOnWorker& operator=(const PasteOnWorker&) = delete;

    // -1 while running, then 1 when the keys were sent.
    int result() const { return m_state->load(); }

private:
    std::shared_ptr<std::atomic<int>> m_state = std::make_shared<std::atomic<int>>(-1);
};

// Openbox, a text field with the focus and a clipboard text for it, and a
// connection of the test's own that sees which keys the X server has down.
class PasteTarget final
{
public:
    ~PasteTarget()
    {
        if (m_watch)
            xcb_disconnect(m_watch);
    }

    // Fails the calling test when the field does not get the focus.
    void setUp(const QString& clipboardText)
    {
        QVERIFY2(m_wm.isRunning(), "openbox did not start");
        QGuiApplication::clipboard()->setText(clipboardText);
        m_field.setWindowTitle(QStringLiteral("field-target"));
        m_field.resize(300, 40);
        m_field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_field));
        xdotool({"windowactivate", "--sync", QString::number(m_field.winId())});
        QTRY_VERIFY_WITH_TIMEOUT(m_field.hasFocus(), 10000);
        m_watch = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(m_watch));
        m_v = testsupport::keycodeOf(m_watch, 'v');
        QVERIFY(m_v != 0);
    }

    QLineEdit& field() { return m_field; }
    bool vIsDown() const { return testsupport::keyIsDown(m_watch, m_v); }

    // Types a "!" that marks the end of what the field gets from a paste,
    // then fails the calling test unless the field holds one of `texts`
    // and V is up. With Ctrl left down the "!" is no character.
    void checkAfterPaste(const QStringList& texts)
    {
        xdotool({"type", "!"});
        QTRY_VERIFY2_WITH_TIMEOUT(
            m_field.text().endsWith(QLatin1Char('!')),
            qPrintable(QStringLiteral("no \"!\" after %1 characters").arg(m_field.text().size())),
            10000);
        QVERIFY(!vIsDown());
        QVERIFY2(texts.contains(m_field.text()), qPrintable(m_field.text()));
    }

private:
    testsupport::WindowManager m_wm;
    QLineEdit m_field;
    xcb_connection_t* m_watch = nullptr;
    xcb_keycode_t m_v = 0;
};

// A thread held up as on a busy machine, or as a stopped program is: a
// signal whose handler sleeps for 1.5 s, far past the X server's repeat
// delay.
void stallThisThread(int)
{
    timespec left{1, 500 * 1000 * 1000};
    while (nanosleep(&left, &left) != 0) {
    }
}

} // namespace

class TestKeySimulation final : public QObject
{
    Q_OBJECT

private slots:
    void pasteKeys_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("className");
        QTest::addColumn<PasteKeys>("keys");
        const PasteKeys shifted = PasteKeys::ControlShiftV;
        const PasteKeys plain = PasteKeys::ControlV;
        QTest::newRow("gnome-terminal") << "gnome-terminal-server"
                                        << "Gnome-terminal" << shifted;
        QTest::newRow("xfce4-terminal") << "xfce4-terminal"
                                        << "Xfce4-terminal" << shifted;
        QTest::newRow("tilix") << "tilix"
                               << "Tilix" << shifted;
        QTest::newRow("terminator") << "terminator"
                                    << "Terminator" << shifted;
        QTest::newRow("mate-terminal") << "mate-terminal"
                                       << "Mate-terminal" << shifted;
        QTest::newRow("lxterminal") << "lxterminal"
                                    << "Lxterminal" << shifted;
        QTest::newRow("konsole") << "konsole"
                                 << "konsole" << shifted;
        QTest::newRow("alacritty") << "Alacritty"
                                   << "Alacritty" << shifted;
        QTest::newRow("kitty") << "kitty"
                               << "kitty" << shifted;
        QTest::newRow("st") << "st"
                            << "st-256color" << shifted;
        QTest::newRow("class name alone") << ""
                                          << "St-256color" << shifted;
        QTest::newRow("instance alone") << "Konsole"
                                        << "" << shifted;
        // The xterm family pastes only PRIMARY: no key helps there.
        QTest::newRow("xterm") << "xterm"
                               << "XTerm" << plain;
        QTest::newRow("editor") << "mousepad"
                                << "Mousepad" << plain;
        QTest::newRow("browser") << "Navigator"
                                 << "firefox-esr" << plain;
        QTest::newRow("a name that begins like one") << "stylus"
                                                     << "Stylus" << plain;
        QTest::newRow("unknown window") << ""
                                        << "" << plain;
    }
    void pasteKeys()
    {
        QFETCH(QString, instance);
        QFETCH(QString, className);
        QFETCH(PasteKeys, keys);
        QCOMPARE(platform::pasteKeysFor(instance, className), keys);
    }

    // st, focused by the window manager, pastes what the clipboard holds,
    // not the PRIMARY selection, which stays as it was.
    void terminalGetsTheClipboard()
    {
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pasted.txt"));
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("from the clipboard\n"), QClipboard::Clipboard);
        clipboard->setText(QStringLiteral("from primary\n"), QClipboard::Selection);

        QProcess terminal;
        terminal.start(QStringLiteral("st"),
                       {QStringLiteral("-t"), QStringLiteral("paste-target"), QStringLiteral("-e"),
                        QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("touch \"$0\"; exec cat > \"$0\""), file});
        QVERIFY2(terminal.waitForStarted(10000), "st did not start");
        QString window;
        // A terminal's start is bound by a loaded machine's, not by this test.
        // The waits count the clock: a QTRY macro counts only its own pauses,
        // and is three times as long when it fails; with a process started
        // for every look, its minute took over four on a loaded machine.
        QVERIFY2(QTest::qWaitFor(
                     [&window] {
                         window = xdotool({"search", "--onlyvisible", "--name", "^paste-target$"});
                         return !window.isEmpty();
                     },
                     60000),
                 "no window of st shown");
        // The shell is reading once the file is there.
        QVERIFY2(QTest::qWaitFor([&file] { return QFileInfo::exists(file); }, 60000),
                 "the shell in st did not start");
        xdotool({"windowactivate", "--sync", window});
        QVERIFY2(
            QTest::qWaitFor([&window] { return xdotool({"getactivewindow"}) == window; }, 10000),
            "st is not the active window");

        {
            PasteOnWorker paste;
            QTRY_COMPARE_WITH_TIMEOUT(paste.result(), 1, 10000);
        }
        const auto written = [&file] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QTRY_COMPARE_WITH_TIMEOUT(written(), QByteArray("from the clipboard\n"), 10000);
        QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("from primary\n"));
        terminal.kill();
        terminal.waitForFinished(5000);
    }

    // A Qt text field pastes with Ctrl+V.
    void textFieldGetsControlV()
    {
        PasteTarget target;
        target.setUp(QStringLiteral("into the field"));
        if (QTest::currentTestFailed())
            return;

        PasteOnWorker paste;
        QTRY_COMPARE_WITH_TIMEOUT(paste.result(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(target.field().text(), QStringLiteral("into the field"), 10000);
    }

    // The paste's thread held up while the server has V down (by a busy
    // machine, or the program stopped then) leaves no key down: the field
    // gets one paste, not the server's repeats of Ctrl+V. A paste that
    // never leaves V down for another client to see is never held up here,
    // and passes as it should.
    void aStalledPasteRepeatsNothing()
    {
        PasteTarget target;
        target.setUp(QStringLiteral("once"));
        if (QTest::currentTestFailed())
            return;
        struct sigaction stall = {};
        stall.sa_handler = &stallThisThread;
        stall.sa_flags = SA_RESTART;
        struct sigaction before = {};
        QCOMPARE(sigaction(SIGUSR1, &stall, &before), 0);
        const auto restore = qScopeGuard([&before] { sigaction(SIGUSR1, &before, nullptr); });

        // A loaded machine may look too late: a few pastes.
        for (int attempt = 0; attempt < 5 && !QTest::currentTestFailed(); ++attempt) {
            target.field().clear();
            std::atomic<bool> done{false};
            std::thread worker([&done] {
                platform::keySimulation()->sendPaste();
                done = true;
            });
            while (!done) {
                if (target.vIsDown()) {
                    // Valid until the thread is joined, whether it ended or not.
                    pthread_kill(worker.native_handle(), SIGUSR1);
                    break;
                }
            }
            worker.join();
            target.checkAfterPaste({QStringLiteral("once!")});
        }
    }

    // A program killed while it pastes leaves no key down: the field gets
    // the paste once or not at all, never the server's repeats of Ctrl+V.
    void aKilledPasteLeavesNoKeyDown()
    {
        PasteTarget target;
        target.setUp(QStringLiteral("once"));
        if (QTest::currentTestFailed())
            return;
        // Nothing left down for the tests after this one.
        const auto letGo = qScopeGuard([] { xdotool({"keyup", "v", "ctrl"}); });

        // A loaded machine may look too late: a few pastes.
        for (int attempt = 0; attempt < 5 && !QTest::currentTestFailed(); ++attempt) {
            target.field().clear();
            QProcess paste;
            paste.start(QStringLiteral(BRIMLET_PASTE_ONCE), QStringList());
            QVERIFY(paste.waitForStarted(10000));
            bool killed = false;
            bool finished = false;
            while (!killed && !(finished = paste.waitForFinished(1))) {
                if (target.vIsDown()) {
                    ::kill(pid_t(paste.processId()), SIGKILL);
                    killed = true;
                }
            }
            QVERIFY(finished || paste.waitForFinished(10000));
            QVERIFY(killed || paste.exitCode() == 0);
            target.checkAfterPaste({QStringLiteral("once!"), QStringLiteral("!")});
        }
    }
};

QObject* createKeySimulationTest()
{
    return new TestKeySimulation;
}

#include "tst_keysimulation.moc"
