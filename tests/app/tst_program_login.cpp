// The real program's start at login ("--mode=startup") under openbox, as a
// returning user meets it who goes on typing in another program meanwhile:
// what the start shows by itself leaves the keyboard where the user has it.
// Measured from outside: keys through the X server, the windows and the
// focus as the X server has them. BRIMLET_STARTUP_STARTS sets the number of
// fresh starts of each row (2).
#include "core/data/appinfo.h"
#include "core/data/codec.h"
#include "core/data/paths.h"
#include "programfixture.h"
#include "support/testenvironment.h"
#include "support/windowmanager.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

#include <memory>

using namespace programdriving;

class TestProgramLogin final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useNoService(); }

    void loginStartLeavesTheKeyboard_data()
    {
        QTest::addColumn<bool>("floatIcon");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("mainMaximised");
        QTest::newRow("the launcher") << false << true << false;
        QTest::newRow("the launcher and a float icon") << true << true << false;
        // The main window the user left maximised stays hidden at login.
        QTest::newRow("main window left maximised") << false << true << true;
        // Without a tray the start shows the main window, so that the
        // program stays reachable: the user did not ask for it now.
        QTest::newRow("no tray: the main window") << false << false << false;
    }

    // A returning user's start at login ("--mode=startup") while the user
    // types in another program. Once the windows the start shows by itself
    // are managed by the window manager (which chose then whether they take
    // the focus), "xyz" typed reaches the other program, which stays active.
    // A click on the launcher still gives it the keyboard.
    void loginStartLeavesTheKeyboard()
    {
        QFETCH(bool, floatIcon);
        QFETCH(bool, tray);
        QFETCH(bool, mainMaximised);
        const int starts = qEnvironmentVariableIsSet("BRIMLET_STARTUP_STARTS")
                               ? qEnvironmentVariableIntValue("BRIMLET_STARTUP_STARTS")
                               : 2;
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        std::unique_ptr<TrayStandIn> trayHost;
        if (tray)
            trayHost = std::make_unique<TrayStandIn>();
        QLineEdit other;
        other.setWindowTitle(QStringLiteral("other program"));
        other.resize(300, 40);
        other.move(0, 400);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        const QString otherId = QString::number(other.winId());
        // The launcher, the float icon and the main window without a tray.
        const int shown = 1 + (floatIcon ? 1 : 0) + (tray ? 0 : 1);

        int kept = 0;
        int clicked = 0;
        QStringList failures;
        for (int start = 0; start < starts; ++start) {
            QDir(dataDirPath()).removeRecursively();
            QVERIFY(plantReturningUser(floatIcon));
            if (mainMaximised)
                QVERIFY(writeEdbFile(R"({"__last_rect":[200,100,400,600],"__max":1})",
                                     appConfigPath(MainWindowAppId), true));
            other.clear();
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                          QStringLiteral("--sync"), otherId});
            QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), 15000);

            Brimlet program({QStringLiteral("--mode=startup")});
            QVERIFY2(program.waitFor(QStringLiteral("tools preloaded")),
                     qPrintable(program.output()));
            const QString pid = QString::number(program.process().processId());
            QStringList ours;
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             ours = managedWindowsOf(pid);
                             return ours.size() >= shown;
                         },
                         60000),
                     qPrintable(QStringLiteral("%1 of %2 windows came up; the program said:\n")
                                    .arg(ours.size())
                                    .arg(shown) +
                                program.output()));
            typeText(QStringLiteral("xyz"));
            const bool reached =
                QTest::qWaitFor([&other] { return other.text() == QLatin1String("xyz"); }, 10000);
            const QString active = activeWindow();
            if (reached && active == otherId) {
                ++kept;
            } else {
                failures << QStringLiteral("start %1: the other program got \"%2\", active %3 "
                                           "(%4), the program's windows %5")
                                .arg(start)
                                .arg(other.text(), active,
                                     ours.contains(active) ? QStringLiteral("the program's")
                                                           : QStringLiteral("another"),
                                     ours.join(QLatin1Char(' ')));
            }

            // Below and right of the launcher's tile, where a click opens nothing.
            const QString launcher = visibleWindows(QStringLiteral("StickyLauncher")).value(0);
            const QRect area = xWindowState(launcher).geometry;
            QVERIFY2(area.width() > 100 && area.height() > 100, qPrintable(launcher));
            const QPoint empty = area.bottomRight() - QPoint(50, 30);
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QString::number(empty.x()),
                               QString::number(empty.y()), QStringLiteral("click"),
                               QStringLiteral("1")});
            if (QTest::qWaitFor([&launcher] { return activeWindow() == launcher; }, 15000))
                ++clicked;
            else
                failures
                    << QStringLiteral("start %1: a click left the launcher inactive").arg(start);
            QVERIFY2(program.process().state() == QProcess::Running, qPrintable(program.output()));
        }
        qInfo().noquote() << QStringLiteral("%1: the other program kept the keyboard in %2 of %3 "
                                            "starts, a click activated the launcher in %4, load "
                                            "average %5")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()))
                                 .arg(kept)
                                 .arg(starts)
                                 .arg(clicked)
                                 .arg(loadAverage());
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    void cleanup() { QDir(dataDirPath()).removeRecursively(); }
};

BRIMLET_TEST_MAIN(TestProgramLogin)
#include "tst_program_login.moc"
