#include "core/codec.h"
#include "core/fileio.h"
#include "core/paths.h"
#include "core/seams.h"
#include "shell/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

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
