// The clipboard history of the real program under openbox, as a user meets
// it: records pasted back into another program with Return, whatever an
// earlier show, a filter or a click on another window of the program left
// behind. Measured from outside: the keys go through the X server, and the
// paste lands in a window of this test. BRIMLET_HISTORY_STARTS sets the
// number of fresh starts of each row (2).
#include "programfixture.h"
#include "support/testenvironment.h"
#include "support/windowmanager.h"
#include "support/xkeys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace programdriving;

class TestProgramHistory final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useNoService(); }

    void returnPastesTheRowItShows_data()
    {
        QTest::addColumn<bool>("launcherClicked");
        QTest::newRow("fresh start") << false;
        // A left click on the launcher's empty area, which opens nothing.
        QTest::newRow("after a click on the sticky launcher") << true;
    }

    // Each start a new program and a new user, who types first: the
    // history by its hotkey, Down and Return paste the second record; the
    // history again, "world" typed (one row left), Return a second after:
    // that row is pasted.
    void returnPastesTheRowItShows()
    {
        QFETCH(bool, launcherClicked);
        const int starts = qEnvironmentVariableIsSet("BRIMLET_HISTORY_STARTS")
                               ? qEnvironmentVariableIntValue("BRIMLET_HISTORY_STARTS")
                               : 2;
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        TrayStandIn tray;
        // The other program, which has the keyboard before each hotkey.
        QLineEdit other;
        other.setWindowTitle(QStringLiteral("other program"));
        other.resize(300, 40);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();

        int downReturn = 0;
        int filterReturn = 0;
        QStringList failures;
        for (int start = 0; start < starts; ++start) {
            QDir(QDir::homePath() + QStringLiteral("/.Brimlet")).removeRecursively();
            Brimlet program({QStringLiteral("--mode=startup")});
            QVERIFY2(program.waitFor(QStringLiteral("I/main: ready")),
                     qPrintable(program.output()));
            QVERIFY(program.waitFor(QStringLiteral("tools preloaded")));
            QVERIFY(waitForStartWindows());
            // Newest first: beta, alpha, hello world.
            for (const char* text : {"hello world", "alpha record", "beta record"})
                QVERIFY2(ownUntilRead(QLatin1String(text)), "the program never read the clipboard");
            if (launcherClicked) {
                const QString launcher = visibleWindows(QStringLiteral("StickyLauncher")).value(0);
                const QRect area = xWindowState(launcher).geometry;
                QVERIFY2(area.width() > 100 && area.height() > 100, qPrintable(launcher));
                // Its tiles are at the top left; this is below and right of them.
                const QPoint empty = area.bottomRight() - QPoint(50, 30);
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("mousemove"), QString::number(empty.x()),
                                   QString::number(empty.y()), QStringLiteral("click"),
                                   QStringLiteral("1")});
            }
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QString::number(centre.x()),
                               QString::number(centre.y())});

            const QString pid = QString::number(program.process().processId());
            // Titled as every float window is: the only one shown is the history.
            const auto history = [&pid] {
                return xdotoolOutput({QStringLiteral("search"), QStringLiteral("--all"),
                                      QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid,
                                      QStringLiteral("--name"), QStringLiteral("^FloatWindow$")})
                    .section(QLatin1Char('\n'), 0, 0);
            };
            // The other program has the keyboard, then the hotkey shows the
            // history, which takes it.
            const auto showHistory = [&]() -> QString {
                other.clear();
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                   QString::number(other.winId())});
                if (!QTest::qWaitFor([&other] { return other.isActiveWindow(); }, 15000))
                    return QStringLiteral("the other program never had the keyboard");
                testsupport::pressKeys({QStringLiteral("ctrl+grave")});
                QString id;
                const bool focused = QTest::qWaitFor(
                    [&] {
                        id = history();
                        return !id.isEmpty() && activeWindow() == id &&
                               xdotoolOutput({QStringLiteral("getwindowfocus")}) == id;
                    },
                    15000);
                return focused ? QString() : QStringLiteral("the history never had the keyboard");
            };
            // The text pasted into the other program, once the history is
            // gone; empty when Return left it shown.
            const auto pasted = [&](const QString& expected) -> QString {
                if (QTest::qWaitFor([&] { return history().isEmpty() && other.text() == expected; },
                                    10000))
                    return expected;
                if (!history().isEmpty()) {
                    testsupport::pressKeys({QStringLiteral("Escape")});
                    if (!QTest::qWaitFor([&] { return history().isEmpty(); }, 10000))
                        return QStringLiteral("<the history stayed after Escape>");
                }
                return other.text();
            };
            const auto fail = [&](const QString& what) {
                failures << QStringLiteral("start %1: %2 (clipboard \"%3\")")
                                .arg(start)
                                .arg(what, clipboardText());
            };

            QString failed = showHistory();
            QVERIFY2(failed.isEmpty(), qPrintable(failed + program.output().right(3000)));
            testsupport::pressKeys({QStringLiteral("Down")});
            testsupport::pressKeys({QStringLiteral("Return")});
            const QString second = pasted(QStringLiteral("alpha record"));
            if (second == QLatin1String("alpha record"))
                ++downReturn;
            else
                fail(QStringLiteral("Down, Return pasted \"%1\"").arg(second));

            failed = showHistory();
            QVERIFY2(failed.isEmpty(), qPrintable(failed + program.output().right(3000)));
            typeText(QStringLiteral("world"));
            QTest::qWait(1000);
            testsupport::pressKeys({QStringLiteral("Return")});
            const QString filtered = pasted(QStringLiteral("hello world"));
            if (filtered == QLatin1String("hello world"))
                ++filterReturn;
            else
                fail(QStringLiteral("\"world\", Return pasted \"%1\"").arg(filtered));
            QVERIFY2(program.process().state() == QProcess::Running, qPrintable(program.output()));
        }
        qInfo().noquote() << QStringLiteral("%1: Down + Return %2 of %3, filter + Return %4 of %3")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()))
                                 .arg(downReturn)
                                 .arg(starts)
                                 .arg(filterReturn);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    void cleanup() { QDir(QDir::homePath() + QStringLiteral("/.Brimlet")).removeRecursively(); }
};

BRIMLET_TEST_MAIN(TestProgramHistory)
#include "tst_program_history.moc"
