// Keys typed right after a hotkey of the real program under openbox reach
// the window it shows whole, while every core is busy; keys typed at the
// edge of the keyboard hold reach the program that has the keyboard whole.
#include "support/focusedclient.h"
#include "support/testenvironment.h"
#include "support/xkeymap.h"
#include "support/xkeys.h"

#include <QLineEdit>
#include <QProcess>
#include <QtTest>

#include <memory>

// After Qt: X11 defines names Qt uses.
#include "programfixture.h"

using namespace programdriving;

class TestProgramTyping final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useNoService(); }

    void cleanup() { forgetTheRun(); }

    // Typed right after the hotkey, with no delay, while another program has
    // the keyboard and every core is busy: the window maps hundreds of ms
    // later, yet the text lands whole in it and nothing in the other program.
    // BRIMLET_HOLD_TRIES sets the number of tries (10).
    void keysTypedRightAfterTheHotkeyReachItsWindow_data() { addHotkeyRows(); }
    void keysTypedRightAfterTheHotkeyReachItsWindow()
    {
        QFETCH(QString, hotkey);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        const int tries = qEnvironmentVariableIsSet("BRIMLET_HOLD_TRIES")
                              ? qEnvironmentVariableIntValue("BRIMLET_HOLD_TRIES")
                              : 10;
        HotkeyWindowRun run;
        const QString failed = run.start(hotkey);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        testsupport::FocusWatcher& watcher = run.watcher;

        // The other program: a window of this test's own X connection.
        QLineEdit other;
        other.setWindowTitle(QStringLiteral("other program"));
        other.resize(300, 40);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        const QString otherId = QString::number(other.winId());

        const CpuHogs hogs;
        int landed = 0;
        QStringList failures;
        std::unique_ptr<ClipboardOwner> owner;
        for (int round = 0; round < tries; ++round) {
            QVERIFY2(seedClipboard(result, &owner), "the program never read the clipboard");
            other.clear();
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                          QStringLiteral("--sync"), otherId});
            QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), 15000);
            watcher.reset();
            // The hotkey and the text from one xdotool, as fast as it types.
            QProcess xdotool;
            xdotool.start(QStringLiteral("xdotool"),
                          {QStringLiteral("key"), hotkey, QStringLiteral("type"),
                           QStringLiteral("--delay"), QStringLiteral("0"), typed});
            QVERIFY(xdotool.waitForFinished(15000));
            QVERIFY2(watcher.waitForFocus(std::chrono::seconds(15)).focused,
                     "the window never had the focus");
            // What went astray reached the other window before the focus moved.
            QTest::qWait(200);
            const QString astray = other.text();
            const bool whole = pressReturnUntil([&] { return clipboardText() == result; }, 10000);
            landed += whole && astray.isEmpty() ? 1 : 0;
            if (!whole || !astray.isEmpty())
                failures << QStringLiteral("round %1: clipboard \"%2\", other program got \"%3\"")
                                .arg(round)
                                .arg(clipboardText(), astray);
            QVERIFY(run.hidden());
        }
        qInfo().noquote() << QStringLiteral("%1: %2 of %3 landed whole, load average %4")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()))
                                 .arg(landed)
                                 .arg(tries)
                                 .arg(loadAverage());
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY2(run.program.process().state() == QProcess::Running,
                 qPrintable(run.program.output()));
    }

    void hotkeysAsFastAsKeysComeLeaveTheOtherProgramWhole_data()
    {
        QTest::addColumn<QString>("hotkey");
        QTest::newRow("quick search") << "ctrl+space";
        QTest::newRow("clipboard window") << "ctrl+grave";
    }

    // Twenty presses of a hotkey as fast as a program types them, then a
    // letter, while another program has the keyboard: the presses show and
    // hide the window, each hold letting go at once, as the window takes
    // the keys or at its limit. The other program gets the letter, and
    // each key it got down comes up for it again. BRIMLET_BURST_ROUNDS sets
    // the number of rounds (5).
    void hotkeysAsFastAsKeysComeLeaveTheOtherProgramWhole()
    {
        QFETCH(QString, hotkey);
        const int rounds = qEnvironmentVariableIsSet("BRIMLET_BURST_ROUNDS")
                               ? qEnvironmentVariableIntValue("BRIMLET_BURST_ROUNDS")
                               : 5;
        // The program says when it handles a press after the hold for it let go.
        qputenv("QT_LOGGING_RULES", "brimlet.hotkey.hold.debug=true");
        HotkeyWindowRun run;
        qunsetenv("QT_LOGGING_RULES");
        const QString failed = run.start(hotkey);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        testsupport::FocusedClient other;
        const QString otherId = QString::number(other.window());
        const xcb_keycode_t z = testsupport::keycodeOf(other.connection(), 'z');
        QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")};
        for (int press = 0; press < 20; ++press)
            keys << hotkey;
        keys << QStringLiteral("type") << QStringLiteral("z");
        int whole = 0;
        int lone = 0; // rounds with a release alone
        QStringList failures;
        for (int round = 0; round < rounds; ++round) {
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                          QStringLiteral("--sync"), otherId});
            QTRY_VERIFY_WITH_TIMEOUT(other.hasFocus(), 15000);
            const size_t from = other.count();
            const int late = run.program.count(QStringLiteral("handled too late"));
            QProcess xdotool;
            xdotool.start(QStringLiteral("xdotool"), keys);
            QVERIFY(xdotool.waitForFinished(15000));
            // Once the last hold let go: the letter went to the other program,
            // or to the window when the presses left it shown (it hides
            // itself when it loses the focus, and the window manager may
            // hand the focus back after a press showed it again).
            const auto gotLetter = [&] {
                const std::vector<testsupport::FocusedClient::Key> got = other.keys(from);
                return std::any_of(got.begin(), got.end(),
                                   [z](const auto& key) { return !key.press && key.code == z; });
            };
            const auto windowHasFocus = [&] {
                return visibleWindowIds().contains(run.id) &&
                       xdotoolOutput({QStringLiteral("getwindowfocus")}) == run.id;
            };
            // Whatever it finds is told below.
            static_cast<void>(QTest::qWaitFor(
                [&] { return testsupport::keyboardIsFree() && (gotLetter() || windowHasFocus()); },
                15000));
            QString where = QStringLiteral("nowhere");
            if (gotLetter()) {
                where = QStringLiteral("to the other program");
            } else if (windowHasFocus()) {
                setClipboardText(QStringLiteral("-"));
                where = QStringLiteral("to the window, whose field holds \"%1\"")
                            .arg(copyField(QStringLiteral("-")));
            }
            const bool typed = where == QLatin1String("to the other program") ||
                               where.endsWith(QLatin1String("holds \"z\""));
            // A release alone can reach it where the focus moved while the
            // key was down (see the README).
            lone += other.unpaired(from).isEmpty() ? 0 : 1;
            if (typed && other.unreleased(from).isEmpty())
                ++whole;
            else
                failures << QStringLiteral("round %1: the letter went %2, the other program got "
                                           "%3 (%4 presses handled after their hold let go)")
                                .arg(round)
                                .arg(where, other.got(from))
                                .arg(run.program.count(QStringLiteral("handled too late")) - late);
            QVERIFY(run.hidden());
        }
        qInfo().noquote() << QStringLiteral("%1: %2 of %3 rounds whole (%4 with a release "
                                            "alone), load average %5")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()))
                                 .arg(whole)
                                 .arg(rounds)
                                 .arg(lone)
                                 .arg(loadAverage());
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY2(run.program.process().state() == QProcess::Running,
                 qPrintable(run.program.output()));
    }
};

BRIMLET_TEST_MAIN(TestProgramTyping)
#include "tst_program_typing.moc"
