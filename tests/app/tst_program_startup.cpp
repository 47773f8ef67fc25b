// The real program under openbox right after its start, as a user meets it
// who presses a hotkey at once: the windows the start shows by itself come
// after the hotkey's window and must leave it the keyboard. Measured from
// outside: keys through the X server, the windows, the focus and the
// clipboard as the X server has them. BRIMLET_STARTUP_STARTS sets the
// number of fresh starts of each row (2); BRIMLET_STARTUP_SHOTS names a
// folder for a picture of the screen after each start.
#include "core/data/codec.h"
#include "core/data/paths.h"
#include "programfixture.h"
#include "support/testenvironment.h"
#include "support/windowmanager.h"
#include "support/xkeys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

using namespace programdriving;

namespace {

QString firstLine(const QString& text)
{
    return text.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

class TestProgramStartup final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useNoService(); }

    void typingAtTheStartStaysInTheHotkeyWindow_data()
    {
        QTest::addColumn<QString>("hotkey");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("returning");
        QTest::addColumn<bool>("floatIcon");
        QTest::newRow("history") << "ctrl+grave" << false << false << false;
        // The launcher made later still, well after the hotkey's window.
        QTest::newRow("history beside busy loops") << "ctrl+grave" << true << false << false;
        QTest::newRow("quick search") << "ctrl+space" << false << false << false;
        QTest::newRow("quick search beside busy loops") << "ctrl+space" << true << false << false;
        // Settings of an earlier run: the dark theme, start with the system.
        QTest::newRow("history, returning user") << "ctrl+grave" << false << true << false;
        // The launcher's float icon comes after the launcher has painted.
        QTest::newRow("history, returning user with a float icon")
            << "ctrl+grave" << false << true << true;
        // Both hotkeys at once: the text stays whole in the window that the
        // second one shows.
        QTest::newRow("quick search, then history")
            << "ctrl+space ctrl+grave" << false << false << false;
        QTest::newRow("history, then quick search")
            << "ctrl+grave ctrl+space" << false << false << false;
    }

    // Each start a new program and a new user (or one whose settings an
    // earlier run left), who presses the hotkey as the program says it is
    // ready and types "abc" at once, while another program has the
    // keyboard. Once the sticky launcher, which every such start shows, and
    // its float icon are up and managed by the window manager, the hotkey's
    // window is shown, has the keyboard and holds the text, and the other
    // program got none.
    void typingAtTheStartStaysInTheHotkeyWindow()
    {
        QFETCH(QString, hotkey);
        QFETCH(bool, loaded);
        QFETCH(bool, returning);
        QFETCH(bool, floatIcon);
        const int starts = qEnvironmentVariableIsSet("BRIMLET_STARTUP_STARTS")
                               ? qEnvironmentVariableIntValue("BRIMLET_STARTUP_STARTS")
                               : 2;
        const QString shots = qEnvironmentVariable("BRIMLET_STARTUP_SHOTS");
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        TrayStandIn tray;
        QLineEdit other;
        other.setWindowTitle(QStringLiteral("other program"));
        other.resize(300, 40);
        other.move(0, 400);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        std::unique_ptr<CpuHogs> hogs;
        if (loaded)
            hogs = std::make_unique<CpuHogs>(qMax(1, QThread::idealThreadCount() * 3 / 4));

        int kept = 0;
        int unseen = 0; // starts whose hotkey's window was not shown as the launcher came
        QStringList failures;
        for (int start = 0; start < starts; ++start) {
            QDir(dataDirPath()).removeRecursively();
            if (returning)
                QVERIFY(plantReturningUser(floatIcon));
            setClipboardText(QStringLiteral("-"));
            other.clear();
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                               QString::number(other.winId())});
            QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), 15000);

            Brimlet program({QStringLiteral("--mode=startup")});
            QVERIFY2(program.waitFor(QStringLiteral("I/main: ready")),
                     qPrintable(program.output()));
            // The hotkey and the text from one xdotool, as fast as it types.
            QProcess xdotool;
            xdotool.start(QStringLiteral("xdotool"),
                          QStringList{QStringLiteral("key")}
                              << hotkey.split(QLatin1Char(' '))
                              << QStringList{QStringLiteral("type"), QStringLiteral("--delay"),
                                             QStringLiteral("0"), QStringLiteral("abc")});
            QVERIFY(xdotool.waitForFinished(15000));

            const QString pid = QString::number(program.process().processId());
            const auto windowOf = [&pid](const QString& title) {
                return firstLine(
                    xdotoolOutput({QStringLiteral("search"), QStringLiteral("--all"),
                                   QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid,
                                   QStringLiteral("--name"), '^' + title + '$'}));
            };
            // The launcher and its float icon mapped and managed: the window
            // manager has chosen whether they take the focus.
            QString launcher;
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             launcher = windowOf(QStringLiteral("StickyLauncher"));
                             const QStringList started =
                                 managedWindowsOf(pid, QStringLiteral("FloatWindow"));
                             return !launcher.isEmpty() && started.contains(launcher) &&
                                    started.size() == (floatIcon ? 2 : 1);
                         },
                         60000),
                     qPrintable(QStringLiteral("the launcher never came up; the program said:\n") +
                                program.output()));
            // Titled as every float window is; the start shows none itself.
            // On a loaded machine the hotkey may be handled after the
            // launcher came: its window then comes later, and has the
            // keyboard after the window manager's next pass. A window that
            // lost the keyboard to the launcher before this point hid
            // itself and cleared its field, which the copy below tells.
            if (windowOf(QStringLiteral("FloatWindow")).isEmpty())
                ++unseen;
            QString shown;
            QString focus;
            QString active;
            const bool settled = QTest::qWaitFor(
                [&] {
                    focus = xdotoolOutput({QStringLiteral("getwindowfocus")});
                    const QString all = xdotoolOutput(
                        {QStringLiteral("search"), QStringLiteral("--all"),
                         QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid,
                         QStringLiteral("--name"), QStringLiteral("^FloatWindow$")});
                    shown = all.split(QLatin1Char('\n')).contains(focus)
                                ? focus
                                : windowOf(QStringLiteral("FloatWindow"));
                    active = activeWindow();
                    return !shown.isEmpty() && focus == shown && active == shown;
                },
                15000);
            // Copied only from the hotkey's window: keys sent elsewhere
            // prove nothing.
            const QString copied = settled ? copyField(QStringLiteral("-")) : QString();
            if (!shots.isEmpty())
                QProcess::execute(QStringLiteral("import"),
                                  {QStringLiteral("-window"), QStringLiteral("root"),
                                   QStringLiteral("%1/%2-%3.png")
                                       .arg(shots, QString::fromLatin1(QTest::currentDataTag()))
                                       .arg(start)});
            if (settled && copied == QLatin1String("abc") && other.text().isEmpty()) {
                ++kept;
            } else {
                const auto name = [&](const QString& id) {
                    if (id == launcher)
                        return QStringLiteral("the launcher");
                    if (!id.isEmpty() && id == shown)
                        return QStringLiteral("the hotkey's window");
                    if (id == QString::number(other.winId()))
                        return QStringLiteral("the other program");
                    if (id.isEmpty())
                        return QStringLiteral("none");
                    return QStringLiteral("%1 \"%2\" of %3")
                        .arg(id, xdotoolOutput({QStringLiteral("getwindowname"), id}),
                             windowPid(id) == pid ? QStringLiteral("the program")
                                                  : QStringLiteral("another client"));
                };
                failures << QStringLiteral("start %1: hotkey's window %2, focus on %3, active %4, "
                                           "its field copied \"%5\", other program got \"%6\"")
                                .arg(start)
                                .arg(shown.isEmpty() ? QStringLiteral("not shown")
                                                     : QStringLiteral("shown"),
                                     name(focus), name(active), copied, other.text());
            }
            QVERIFY2(program.process().state() == QProcess::Running, qPrintable(program.output()));
        }
        qInfo().noquote() << QStringLiteral("%1: the text kept in %2 of %3 starts (the "
                                            "hotkey's window not shown as the launcher came: "
                                            "%4), load average %5")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()))
                                 .arg(kept)
                                 .arg(starts)
                                 .arg(unseen)
                                 .arg(loadAverage());
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    void cleanup() { QDir(dataDirPath()).removeRecursively(); }
};

BRIMLET_TEST_MAIN(TestProgramStartup)
#include "tst_program_startup.moc"
