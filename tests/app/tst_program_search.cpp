// The quick search of the real program under openbox, shown by its hotkey:
// what it computes, finds and opens, where it comes up, and how soon while
// a clipboard owner never answers.
#include "core/data/codec.h"
#include "core/data/paths.h"
#include "support/filebytes.h"
#include "support/fileconditions.h"
#include "support/testenvironment.h"
#include "support/traystandin.h"
#include "support/windowmanager.h"
#include "support/xkeys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QtTest>

#include <algorithm>

// After Qt: X11 defines names Qt uses.
#include "programfixture.h"

using namespace programdriving;

class TestProgramSearch final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useNoService(); }

    void cleanup() { forgetTheRun(); }

    // Ctrl+Space over a desktop with a window manager: the quick search
    // opens with the keyboard in its query line, computes, finds a file of
    // its scopes, opens it through the desktop, and Escape hides it.
    void quickSearchByHotkey()
    {
        const QString home = QDir::homePath();
        const QString fixture = home + QStringLiteral("/Desktop/brimletfixture.txt");
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Desktop")));
        QVERIFY(testsupport::writeBytes(fixture, "x"));
        // The desktop's opener, recording what it was asked to open.
        const QString bin = home + QStringLiteral("/bin");
        const QString opened = home + QStringLiteral("/opened.txt");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(testsupport::writeScript(bin + QStringLiteral("/xdg-open"),
                                         "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" +
                                             opened.toUtf8() + "\"\n"));
        testsupport::ScopedPath path(bin);
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        TrayStandIn tray;

        Brimlet first({QStringLiteral("--mode=startup")});
        QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
        QVERIFY(first.waitFor(QStringLiteral("tools preloaded")));
        QCOMPARE(first.count(QStringLiteral("built-in tool 1002")), 0);
        QVERIFY(waitForStartWindows());

        const QStringList before = visibleWindowIds();
        testsupport::pressKeys({QStringLiteral("ctrl+space")});
        QString window;
        const QString pid = QString::number(first.process().processId());
        QTRY_VERIFY_WITH_TIMEOUT(!(window = newActiveWindow(pid, before)).isEmpty(), 10000);
        typeText(QStringLiteral("2*3"));
        // What the program and the X server say, for a step that fails.
        const auto shownState = [&] {
            return QStringLiteral("clipboard \"%1\", active %2, viewable %3; program output:\n%4")
                .arg(clipboardText(), activeWindow())
                .arg(xWindowState(window).viewable)
                .arg(first.output().right(4000));
        };
        if (!pressReturnUntil([] { return clipboardText() == QLatin1String("6"); }))
            QFAIL(qPrintable(QStringLiteral("no \"6\" copied; ") + shownState()));
        if (!QTest::qWaitFor([&] { return !visibleWindowIds().contains(window); }, 10000))
            QFAIL(qPrintable(QStringLiteral("still shown; ") + shownState()));

        // A Return that comes before the file search has posted its rows
        // opens the row that is first then (a web search) and hides the
        // window: then the whole step is taken again.
        const auto fixtureOpened = [&] {
            return testsupport::readBytes(opened).contains(fixture.toUtf8());
        };
        for (int attempt = 0; attempt < 4 && !fixtureOpened(); ++attempt) {
            testsupport::pressKeys({QStringLiteral("ctrl+space")});
            QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), window, 10000);
            typeText(QStringLiteral("brimletfixture"));
            pressReturnUntil(
                [&] { return fixtureOpened() || !visibleWindowIds().contains(window); });
            QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowIds().contains(window), 10000);
        }
        QVERIFY2(fixtureOpened(), testsupport::readBytes(opened).constData());

        testsupport::pressKeys({QStringLiteral("ctrl+space")});
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), window, 10000);
        QVERIFY(visibleWindowIds().contains(window));
        testsupport::pressKeys({QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowIds().contains(window), 10000);
        QVERIFY2(first.process().state() == QProcess::Running, qPrintable(first.output()));
    }

    // The quick search shown again and again by its hotkey, the pointer
    // elsewhere each time and the window hidden by Escape or by opening a
    // result: it never comes up in the screen's corner, and what it saves
    // is where the window manager put it.
    void quickSearchKeepsItsPlace()
    {
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        TrayStandIn tray;
        Brimlet first({QStringLiteral("--mode=startup")});
        QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
        QVERIFY(first.waitFor(QStringLiteral("tools preloaded")));
        QVERIFY(waitForStartWindows());
        const QStringList before = visibleWindowIds();
        const QString pid = QString::number(first.process().processId());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QList<QPoint> pointers = {{screen.right() - 4, 4}, screen.center(),
                                        {screen.right() - 4, 4}, {4, screen.bottom() - 4},
                                        {screen.right() - 4, 4}, screen.center()};
        const auto savedRect = [] {
            const QJsonArray rect = QJsonDocument::fromJson(readEdbFile(appConfigPath(1002)))
                                        .object()
                                        .value(QStringLiteral("__last_rect"))
                                        .toArray();
            return rect.size() == 4 ? QRect(rect.at(0).toInt(), rect.at(1).toInt(),
                                            rect.at(2).toInt(), rect.at(3).toInt())
                                    : QRect();
        };

        QString window;
        QPoint firstPlace;
        for (int round = 0; round < pointers.size(); ++round) {
            const QString where = QStringLiteral("show %1").arg(round + 1);
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QString::number(pointers[round].x()),
                               QString::number(pointers[round].y())});
            testsupport::pressKeys({QStringLiteral("ctrl+space")});
            QString active;
            QTRY_VERIFY2_WITH_TIMEOUT(!(active = newActiveWindow(pid, before)).isEmpty(),
                                      qPrintable(where), 10000);
            if (window.isEmpty())
                window = active;
            QCOMPARE(active, window);
            // Settled where the window manager put it.
            XWindowState shown;
            QTRY_VERIFY_WITH_TIMEOUT((shown = xWindowState(window)).viewable, 10000);
            QTest::qWait(300);
            shown = xWindowState(window);
            QVERIFY2(shown.viewable, qPrintable(where));
            QVERIFY2(shown.geometry.topLeft() != QPoint(0, 0),
                     qPrintable(where + QStringLiteral(": at the corner")));
            QVERIFY2(screen.contains(shown.geometry.center()), qPrintable(where));
            // Where it came up the first time, wherever the pointer is now.
            if (round == 0)
                firstPlace = shown.geometry.topLeft();
            QCOMPARE(shown.geometry.topLeft(), firstPlace);

            const auto hidden = [&window] { return !xWindowState(window).viewable; };
            if (round % 2 == 0) {
                QVERIFY2(pressKeyUntil(QStringLiteral("Escape"), hidden), qPrintable(where));
            } else {
                typeText(QStringLiteral("%1*3").arg(round));
                const QString product = QString::number(round * 3);
                QVERIFY(pressReturnUntil([&] { return clipboardText() == product; }));
                QTRY_VERIFY2_WITH_TIMEOUT(hidden(), qPrintable(where), 10000);
            }
            // Saved, if at all, where it was shown: a rectangle saved while
            // the window manager was still placing the window would bring
            // every later show back to it.
            const QRect saved = savedRect();
            QVERIFY2(saved.isNull() || saved.topLeft() == shown.geometry.topLeft(),
                     qPrintable(where));
        }
        QVERIFY2(first.process().state() == QProcess::Running, qPrintable(first.output()));
    }

    // A clipboard owner that never answers holds the clipboard, and takes
    // it again and again: the quick search still opens at once by its
    // hotkey, while the history waits for the owner on a thread of its own.
    void quickSearchWhileTheClipboardOwnerIsSilent()
    {
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        TrayStandIn tray;
        Brimlet first({QStringLiteral("--mode=startup")});
        QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
        QVERIFY(first.waitFor(QStringLiteral("tools preloaded")));
        QVERIFY(waitForStartWindows());
        const QStringList before = visibleWindowIds();
        const QString pid = QString::number(first.process().processId());

        // Hotkey to the active quick search, from outside (xdotool's own time
        // and the polling in it): three rounds with the clipboard at rest,
        // then three with the silent owner, under the same load.
        const auto openAndClose = [&](const QString& phase, QList<qint64>& latencies) {
            for (int round = 0; round < 3; ++round) {
                // Past the quiet time: with the owner, the history is
                // reading from it.
                QTest::qWait(400);
                QElapsedTimer clock;
                clock.start();
                testsupport::pressKeys({QStringLiteral("ctrl+space")});
                QString window;
                if (!QTest::qWaitFor(
                        [&] { return !(window = newActiveWindow(pid, before)).isEmpty(); }, 10000))
                    return QStringLiteral("%1, round %2: no new active window; active %3, "
                                          "shown before %4, shown now %5; output:\n%6")
                        .arg(phase)
                        .arg(round)
                        .arg(activeWindow(), before.join(' '), visibleWindowIds().join(' '),
                             first.output().right(4000));
                latencies << clock.elapsed();
                testsupport::pressKeys({QStringLiteral("Escape")});
                if (!QTest::qWaitFor([&] { return !visibleWindowIds().contains(window); }, 10000))
                    return QStringLiteral("%1, round %2: still shown").arg(phase).arg(round);
            }
            return QString();
        };
        QList<qint64> atRest;
        QString failed = openAndClose(QStringLiteral("at rest"), atRest);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));

        QProcess owner;
        owner.start(QStringLiteral(CLIPOWNER_PATH), {"--silent", "--retake", "1500"});
        QVERIFY(owner.waitForReadyRead(10000));
        QList<qint64> silent;
        failed = openAndClose(QStringLiteral("silent owner"), silent);
        owner.kill();
        owner.waitForFinished(5000);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        qInfo() << "hotkey to the active quick search, ms, at rest:" << atRest
                << "with the silent owner:" << silent;
        // A program that waits on the owner stays frozen for seconds per
        // change (Qt's own clipboard wait is 5 s). The bound follows what the
        // same machine gave without the owner, with room for its noise.
        const qint64 bound =
            qMax<qint64>(4000, 2 * *std::max_element(atRest.begin(), atRest.end()));
        for (qint64 ms : qAsConst(silent))
            QVERIFY2(ms < bound, qPrintable(QStringLiteral("%1 ms, bound %2").arg(ms).arg(bound)));
        QVERIFY2(first.process().state() == QProcess::Running, qPrintable(first.output()));
    }
};

BRIMLET_TEST_MAIN(TestProgramSearch)
#include "tst_program_search.moc"
