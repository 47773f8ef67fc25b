#include "core/data/codec.h"
#include "core/data/fileio.h"
#include "core/data/paths.h"
#include "core/runtime/seams.h"
#include "shell/startup.h"
#include "shell/update.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What an install stopped by a kill leaves: the record of the updater in
// the installation's ".brimlet-update" folder. The update replaces "a" and
// adds "lib/b".
QString installRecord(const QString& state)
{
    return ".brimlet-update/record=brimlet install record 1\n" + state +
           "\nfolder lib\nfile 1 a\nfile 0 lib/b\nend\n";
}

// "path=content" for each file, "path/" for each folder, sorted.
QStringList installationEntries(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            entries << name + "/";
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            entries << name + "=" + QString::fromUtf8(file.readAll());
        }
    }
    entries.sort();
    return entries;
}

// The entries with the folders they are in.
QStringList withFolders(const QStringList& files)
{
    QStringList entries = files;
    for (const QString& file : files) {
        const QString path = file.section('=', 0, 0);
        for (int slash = path.indexOf('/'); slash > 0; slash = path.indexOf('/', slash + 1))
            if (!entries.contains(path.left(slash) + "/"))
                entries << path.left(slash) + "/";
    }
    entries.sort();
    return entries;
}

} // namespace

class TestStartup final : public QObject
{
    Q_OBJECT

    QString updateDir() const { return dataDirPath() + "/update"; }

    void writeUpdate(const QByteArray& config, int patchSize)
    {
        QVERIFY(QDir().mkpath(updateDir()));
        if (!config.isNull())
            QVERIFY(writeEdbFile(config, updateDir() + "/config.edb", false));
        if (patchSize >= 0)
            QVERIFY(writeFile(QByteArray(patchSize, 'p'), updateDir() + "/patch.zip"));
    }

private slots:
    void cleanup()
    {
        updateProgramPath.clear();
        setPendingUpdateHook(nullptr);
        QDir(updateDir()).removeRecursively();
    }

    void pendingUpdate_data()
    {
        QTest::addColumn<QByteArray>("config"); // null: no file
        QTest::addColumn<int>("patchSize");     // -1: no file
        QTest::addColumn<int>("handedOver");    // -1: never asked, else the updater's answer
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("folderStays");
        QTest::newRow("complete, updater runs")
            << QByteArray(R"({"type":2,"size":4096})") << 4096 << 1 << true << true;
        QTest::newRow("complete, updater failed: kept for a retry")
            << QByteArray(R"({"type":2,"size":4096})") << 4096 << 0 << false << true;
        QTest::newRow("patch of 100 bytes")
            << QByteArray(R"({"type":2,"size":100})") << 100 << -1 << false << false;
        QTest::newRow("size differs")
            << QByteArray(R"({"type":2,"size":5000})") << 4096 << -1 << false << false;
        QTest::newRow("no size") << QByteArray(R"({"type":2})") << 4096 << -1 << false << false;
        QTest::newRow("other type")
            << QByteArray(R"({"type":1,"size":4096})") << 4096 << -1 << false << false;
        QTest::newRow("no patch") << QByteArray(R"({"type":2,"size":4096})") << -1 << -1 << false
                                  << false;
        QTest::newRow("no config") << QByteArray() << 4096 << -1 << false << false;
        QTest::newRow("config not JSON") << QByteArray("garbage") << 4096 << -1 << false << false;
    }

    void pendingUpdate()
    {
        QFETCH(QByteArray, config);
        QFETCH(int, patchSize);
        QFETCH(int, handedOver);
        QFETCH(bool, ends);
        QFETCH(bool, folderStays);
        writeUpdate(config.isEmpty() ? QByteArray() : config, patchSize);
        int asked = 0;
        setPendingUpdateHook([&asked, handedOver](bool retry) {
            ++asked;
            return !retry && handedOver == 1;
        });
        QCOMPARE(handlePendingUpdate(), ends);
        QCOMPARE(asked, handedOver >= 0 ? 1 : 0);
        QCOMPARE(QFileInfo::exists(updateDir()), folderStays);
    }

    // An install the updater did not finish is completed or undone at the
    // start; the program starts again when files under it moved.
    void interruptedUpdate_data()
    {
        QTest::addColumn<QStringList>("found"); // the installation's files
        QTest::addColumn<QStringList>("left");  // its files after the start's recovery
        QTest::addColumn<bool>("restarts");
        const QStringList oldFiles{"a=old", "brimlet=program"};
        const QStringList newFiles{"a=new", "brimlet=program", "lib/b=added"};
        QTest::newRow("none") << oldFiles << oldFiles << false;
        QTest::newRow("stopped while copying")
            << (oldFiles + QStringList{".brimlet-update/new/a=ne"}) << oldFiles << false;
        QTest::newRow("stopped half way: completed")
            << QStringList{"a=new", "brimlet=program", ".brimlet-update/old/a=old",
                           ".brimlet-update/new/lib/b=added", installRecord("installing")}
            << newFiles << true;
        QTest::newRow("all moved, not committed")
            << QStringList{"a=new", "brimlet=program", "lib/b=added", ".brimlet-update/old/a=old",
                           installRecord("installing")}
            << newFiles << false;
        QTest::newRow("stopped while undoing: undone")
            << QStringList{"a=new", "brimlet=program", "lib/b=added", ".brimlet-update/old/a=old",
                           installRecord("undoing")}
            << oldFiles << true;
        QTest::newRow("committed: kept files removed")
            << QStringList{"a=new", "brimlet=program", "lib/b=added", ".brimlet-update/old/a=old",
                           installRecord("committed")}
            << newFiles << false;
        // A record cut short, in a folder that does not show how far the
        // install got, goes aside with the folder; nothing kept in it is lost.
        const QString cut = "record=brimlet install record 1\ninstalling\nfile 1 a";
        QTest::newRow("record cut short: kept aside, the rest as found")
            << QStringList{"a=new", "brimlet=program", ".brimlet-update/old/a=old",
                           ".brimlet-update/new/lib/b=added", ".brimlet-update/" + cut}
            << QStringList{"a=new", "brimlet=program", ".brimlet-update.damaged/old/a=old",
                           ".brimlet-update.damaged/new/lib/b=added",
                           ".brimlet-update.damaged/" + cut}
            << false;
    }
    void interruptedUpdate()
    {
        QFETCH(QStringList, found);
        QFETCH(QStringList, left);
        QFETCH(bool, restarts);
        QTemporaryDir install;
        for (const QString& entry : found) {
            const QString path = install.path() + "/" + entry.section('=', 0, 0);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY(writeFile(entry.section('=', 1).toUtf8(), path));
        }
        updateProgramPath = install.path() + "/brimlet";
        QCOMPARE(recoverInterruptedUpdate(), restarts);
        // What is kept aside is named by the time it was.
        QStringList entries = installationEntries(install.path());
        entries.replaceInStrings(QRegularExpression("^(\\.brimlet-update\\.damaged)-[0-9-]+"),
                                 "\\1");
        QCOMPARE(entries, withFolders(left));
    }

    void nothingPendingIsQuiet()
    {
        QVERIFY(!QFileInfo::exists(updateDir()));
        QVERIFY(!handlePendingUpdate());
    }

    void mainWindowAtStart_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("shown");
        QTest::newRow("normal start") << "/usr/bin/brimlet" << true << true;
        QTest::newRow("start with the session")
            << "/usr/bin/brimlet --mode=startup" << true << false;
        QTest::newRow("restart") << "/usr/bin/brimlet --mode=reboot" << true << true;
        QTest::newRow("no tray: never invisible")
            << "/usr/bin/brimlet --mode=startup" << false << true;
    }

    void mainWindowAtStart()
    {
        QFETCH(QString, args);
        QFETCH(bool, tray);
        QFETCH(bool, shown);
        QCOMPARE(showMainWindowAtStart(args, tray), shown);
    }
};

QObject* createStartupTest()
{
    return new TestStartup;
}

#include "tst_startup.moc"
