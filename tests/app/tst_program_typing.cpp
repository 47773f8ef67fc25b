// Keys typed right after a hotkey of the real program under openbox reach
// the window it shows whole, while every core is busy.
#include "support/testenvironment.h"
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
};

BRIMLET_TEST_MAIN(TestProgramTyping)
#include "tst_program_typing.moc"
