// The real program under Xvfb, from its start: hidden with the session, a
// second start handed over, the service's catalogue, a crashed primary taken
// over and an update handed to the updater at start.
#include "core/data/codec.h"
#include "core/data/paths.h"
#include "platform/urlscheme.h"
#include "support/filebytes.h"
#include "support/fixturecatalogue.h"
#include "support/testenvironment.h"
#include "support/traystandin.h"
#include "support/zipwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

// After Qt: X11 defines names Qt uses.
#include "programfixture.h"

using namespace programdriving;

class TestProgram final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useNoService(); }

    void cleanup() { forgetTheRun(); }

    // Started with the session: only the tray icon; a second start hands
    // its command line over and ends, and the first shows its window.
    void startsHiddenAndTakesASecondStart()
    {
        TrayStandIn tray;
        QVERIFY(tray.isOpen());
        Brimlet first({QStringLiteral("--mode=startup")});
        QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
        QVERIFY(visibleWindows(QStringLiteral("Brimlet")).isEmpty());
        // The preload 180 ms later asks for the three built-in tools.
        QVERIFY(first.waitFor(QStringLiteral("tools preloaded")));
        QVERIFY(visibleWindows(QStringLiteral("Brimlet")).isEmpty());
        // The QR code library, and the multimedia and sound libraries it
        // pulls in, wait for the first QR code; the GL driver stack is never
        // loaded: nothing draws with it.
        const QByteArray maps = testsupport::readBytes(
            QStringLiteral("/proc/%1/maps").arg(first.process().processId()));
        QVERIFY(maps.contains("libQt5Widgets"));
        for (const char* library : {"libqzxing", "libQt5Multimedia", "libGLX_mesa", "_dri.so"})
            QVERIFY2(!maps.contains(library), library);
        // What starts the program again names the program users start, not
        // the resident one it became.
        const QByteArray urlEntry =
            testsupport::readBytes(platform::urlHandlerEntryPath(QStringLiteral("brimlet")));
        QVERIFY2(urlEntry.contains("Exec=\"" + QFile::encodeName(program) + "\" "),
                 urlEntry.constData());

        QProcess second;
        second.start(program, QStringList());
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAll().contains("ready"));
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Brimlet")).size(), 1, 30000);

        // Its log lines also went to the data folder, from the configuration
        // read at the start on.
        QFile log(QDir::homePath() + "/.Brimlet/log/brimlet.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray lines = log.readAll();
        QVERIFY(lines.contains("] I/main: ready\n"));
        QVERIFY2(lines.contains(": locale "), lines.constData());
    }

    // Pointed at a service, the program shows its catalogue in the grid.
    void showsTheServiceCatalogue()
    {
        ServedCatalogue service;
        testsupport::FixtureCatalogue& catalogue = service.catalogue;
        Brimlet first(QStringList{});
        // The service is this process's: the wait runs its event loop.
        QTRY_VERIFY_WITH_TIMEOUT(first.count(QStringLiteral("catalogue of 7 tools")) == 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Brimlet")).size(), 1, 30000);
        QVERIFY(catalogue.requestCount(QStringLiteral("v1/apps/en_1.edb")) == 1);
        // Icons come in the background, tile by tile.
        QTRY_VERIFY_WITH_TIMEOUT(catalogue.requestCount(QStringLiteral("v1/icon/2002.png")) == 1,
                                 30000);
        QTest::qWait(500);
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QStringLiteral("/tmp/brimlet-program-grid.png"));
    }

    // Without a tray the program never hides: nobody could reach it.
    void withoutATrayTheWindowShows()
    {
        Brimlet first({QStringLiteral("--mode=startup")});
        QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Brimlet")).size(), 1, 30000);
    }

    // A second start naming a tool no catalogue knows: the first ignores
    // the id and still honours the second start's "-secondary=1". (A known
    // tool leaves the window alone: see the command-line tests.)
    void secondStartWithAnUnknownAppId()
    {
        TrayStandIn tray;
        Brimlet first({QStringLiteral("--mode=startup")});
        QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
        QProcess second;
        second.start(program, {"--appid=" + encodeEdbString(QStringLiteral("2999"))});
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Brimlet")).size(), 1, 30000);
        QVERIFY(first.process().state() == QProcess::Running);
    }

    void killedPrimaryIsTakenOver()
    {
        {
            Brimlet first({QStringLiteral("--mode=startup")});
            QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
            first.process().kill();
            QVERIFY(first.process().waitForFinished(10000));
        }
        Brimlet next({QStringLiteral("--mode=startup")});
        QVERIFY2(next.waitFor(QStringLiteral("I/main: ready")), qPrintable(next.output()));
    }

    // A downloaded patch left for the next start: the program hands it to
    // the updater and ends; the updater waits for it, puts the new files in
    // place and starts the new program, and the update folder goes away.
    void appliesAPendingUpdateAtStart()
    {
        QTemporaryDir base;
        const QString install = base.filePath(QStringLiteral("install"));
        QVERIFY(QDir().mkpath(install));
        QVERIFY(QFile::copy(program, install + QStringLiteral("/brimlet")));
        QVERIFY(QFile::copy(QStringLiteral(BRIMLET_RESIDENT_PROGRAM),
                            install + QStringLiteral("/brimlet-resident")));
        QVERIFY(QFile::copy(QStringLiteral(BRIMLET_UPDATER_PROGRAM),
                            install + QStringLiteral("/brimlet-updater")));
        QVERIFY(testsupport::writeBytes(install + QStringLiteral("/notes.txt"), "old notes"));

        const QString updates = dataDirPath() + QStringLiteral("/update");
        QVERIFY(QDir().mkpath(updates));
        const QString patch = updates + QStringLiteral("/patch.zip");
        const QByteArray newProgram = "#!/bin/sh\necho new > \"$(dirname \"$0\")/ran\"\n";
        QVERIFY(
            testsupport::writeZip(patch, {{QStringLiteral("brimlet"), newProgram, 0100755},
                                          {QStringLiteral("notes.txt"), QByteArray(400, 'n')}}));
        const QByteArray record =
            "{\"type\":2,\"size\":" + QByteArray::number(QFileInfo(patch).size()) + '}';
        QVERIFY(writeEdbFile(record, updates + QStringLiteral("/config.edb"), true));

        Brimlet old(QStringList{}, install + QStringLiteral("/brimlet"));
        QVERIFY(old.process().waitForFinished(60000));
        QCOMPARE(old.process().exitCode(), 0);
        QVERIFY2(old.count(QStringLiteral("ready")) == 0, qPrintable(old.output()));

        const QString ran = install + QStringLiteral("/ran");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(ran).size() > 0, 60000);
        QCOMPARE(testsupport::readBytes(ran), QByteArray("new\n"));
        QCOMPARE(testsupport::readBytes(install + QStringLiteral("/notes.txt")),
                 QByteArray(400, 'n'));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(updates), 30000);
        QVERIFY(testsupport::readBytes(dataDirPath() + QStringLiteral("/log/updater.log")).size() >
                0);
    }
};

BRIMLET_TEST_MAIN(TestProgram)
#include "tst_program.moc"
