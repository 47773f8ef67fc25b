#include "platform/autostart.h"
#include "support/filebytes.h"
#include "support/fileconditions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

class TestAutostart final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        const QString path = platform::autostartEntryPath();
        QFile::remove(path);
        QDir(path).removeRecursively();
    }

    void entryLivesInTheUserAutostartFolder()
    {
        QCOMPARE(platform::autostartEntryPath(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/brimlet.desktop");
    }

    void execLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/usr/bin/brimlet"
                               << "\"/usr/bin/brimlet\" --mode=startup";
        QTest::newRow("blank") << "/opt/My Tools/brimlet"
                               << "\"/opt/My Tools/brimlet\" --mode=startup";
        // Inside the quotes " ` $ \ take a backslash; then the string-value rule
        // doubles every backslash.
        QTest::newRow("quote") << "/opt/a\"b/brimlet"
                               << "\"/opt/a\\\\\"b/brimlet\" --mode=startup";
        QTest::newRow("dollar and backtick") << "/opt/$x`y/brimlet"
                                             << "\"/opt/\\\\$x\\\\`y/brimlet\" --mode=startup";
        QTest::newRow("backslash") << "/opt/a\\b/brimlet"
                                   << "\"/opt/a\\\\\\\\b/brimlet\" --mode=startup";
        QTest::newRow("percent is no field code") << "/opt/100%/brimlet"
                                                  << "\"/opt/100%%/brimlet\" --mode=startup";
    }

    void execLine()
    {
        QFETCH(QString, program);
        QFETCH(QString, expected);
        QCOMPARE(platform::execLine(program, {QStringLiteral("--mode=startup")}), expected);
    }

    void argumentsAreQuotedOnlyWhenNeeded()
    {
        QCOMPARE(platform::execLine("/bin/b", {"--x=1", "two words", ""}),
                 QString("\"/bin/b\" --x=1 \"two words\" \"\""));
    }

    void readsExecOfTheMainGroupOnly()
    {
        const QString path = platform::autostartEntryPath();
        QVERIFY(testsupport::writeBytes(
            path, "[Desktop Action Other]\nExec=/wrong\n"
                  "[Desktop Entry]\nName=Brimlet\nExecFoo=/wrong\nExec = \"/right\" -x\n"));
        QCOMPARE(platform::readExecValue(path), QString("\"/right\" -x"));
        QCOMPARE(platform::readExecValue(path + ".missing"), QString());
    }

    void enableWritesAndDisableRemoves()
    {
        const QString path = platform::autostartEntryPath();
        const QString exec = platform::execLine("/usr/bin/brimlet", {"--mode=startup"});
        QVERIFY(!QFileInfo::exists(path));

        QVERIFY(platform::setAutostartEntry(true, exec));
        const QByteArray written = testsupport::readBytes(path);
        QVERIFY(written.startsWith("[Desktop Entry]\n"));
        QVERIFY(written.contains("\nType=Application\n"));
        QVERIFY(written.contains("\nExec=" + exec.toUtf8() + "\n"));
        QCOMPARE(platform::readExecValue(path), exec);

        QVERIFY(platform::setAutostartEntry(false, exec));
        QVERIFY(!QFileInfo::exists(path));
        // Nothing to remove is success too.
        QVERIFY(platform::setAutostartEntry(false, exec));
    }

    void entryHoldingTheWantedLineIsNotRewritten()
    {
        const QString path = platform::autostartEntryPath();
        const QString exec = platform::execLine("/usr/bin/brimlet", {"--mode=startup"});
        const QByteArray own = "[Desktop Entry]\nExec=" + exec.toUtf8() + "\nComment=kept\n";
        QVERIFY(testsupport::writeBytes(path, own));
        QVERIFY(platform::setAutostartEntry(true, exec));
        QCOMPARE(testsupport::readBytes(path), own);

        // Another program path is replaced by the current one.
        const QString moved = platform::execLine("/opt/new/brimlet", {"--mode=startup"});
        QVERIFY(platform::setAutostartEntry(true, moved));
        QCOMPARE(platform::readExecValue(path), moved);
    }

    // A folder in the entry's place can be neither written nor removed, even
    // for root.
    void refusedWriteOrRemovalIsFalse()
    {
        const QString path = platform::autostartEntryPath();
        QVERIFY(QDir().mkpath(path + "/blocker"));
        const QString exec = platform::execLine("/usr/bin/brimlet", {"--mode=startup"});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write"));
        QVERIFY(!platform::setAutostartEntry(true, exec));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot remove"));
        QVERIFY(!platform::setAutostartEntry(false, exec));
    }

    // A full disk: the write is refused and the entry there stays whole.
    void fullDiskKeepsTheEntry()
    {
        const QString path = platform::autostartEntryPath();
        const QByteArray old = "[Desktop Entry]\nExec=\"/opt/old/brimlet\" --mode=startup\n";
        const testsupport::FullDisk disk(QFileInfo(path).absolutePath(),
                                         {{QFileInfo(path).fileName(), old}});
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        QVERIFY(disk.full());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write"));
        QVERIFY(!platform::setAutostartEntry(
            true, platform::execLine("/usr/bin/brimlet", {"--mode=startup"})));
        QCOMPARE(testsupport::readBytes(path), old);
    }
};

QObject* createAutostartTest()
{
    return new TestAutostart;
}

#include "tst_autostart.moc"
