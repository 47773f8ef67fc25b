#include "platform/autostart.h"
#include "platform/fonts.h"
#include "platform/urlscheme.h"
#include "support/fileconditions.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

class TestUrlScheme final : public QObject
{
    Q_OBJECT

private:
    static QString read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void cleanup()
    {
        QFile::remove(platform::mimeAppsListPath());
        const QString applications =
            QFileInfo(platform::urlHandlerEntryPath(QStringLiteral("brimlet"))).absolutePath();
        QFile::remove(applications); // left by the refused-write test
        QDir(applications).removeRecursively();
    }

    void paths()
    {
        QCOMPARE(platform::urlHandlerEntryPath(QStringLiteral("brimlet")),
                 qEnvironmentVariable("XDG_DATA_HOME") +
                     "/applications/brimlet-url-handler.desktop");
        QCOMPARE(platform::mimeAppsListPath(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list");
    }

    void defaultApplication_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray ours = "x-scheme-handler/brimlet=brimlet-url-handler.desktop;";
        QTest::newRow("no file") << QByteArray() << "[Default Applications]\n" + ours + "\n";
        QTest::newRow("other groups kept")
            << QByteArray("[Added Associations]\ntext/plain=edit.desktop;\n")
            << "[Added Associations]\ntext/plain=edit.desktop;\n\n[Default Applications]\n" + ours +
                   "\n";
        QTest::newRow("added to the group, before the next")
            << QByteArray("[Default Applications]\ntext/html=web.desktop;\n\n[Removed "
                          "Associations]\na=b;\n")
            << "[Default Applications]\ntext/html=web.desktop;\n" + ours +
                   "\n\n[Removed Associations]\na=b;\n";
        QTest::newRow("another handler replaced")
            << QByteArray("[Default Applications]\nx-scheme-handler/brimlet=old.desktop;\nx=y;\n")
            << "[Default Applications]\n" + ours + "\nx=y;\n";
        QTest::newRow("already ours: unchanged") << "[Default Applications]\n" + ours + "\n"
                                                 << "[Default Applications]\n" + ours + "\n";
        QTest::newRow("same key in another group left alone")
            << QByteArray("[Added Associations]\nx-scheme-handler/brimlet=old.desktop;\n")
            << "[Added Associations]\nx-scheme-handler/brimlet=old.desktop;\n\n"
               "[Default Applications]\n" +
                   ours + "\n";
        QTest::newRow("no final line end") << QByteArray("[Default Applications]\na=b;")
                                           << "[Default Applications]\na=b;\n" + ours + "\n";
        // The file is the user's: bytes of another encoding stay as they are.
        QTest::newRow("bytes that are no UTF-8")
            << QByteArray("[Added Associations]\ntext/plain=caf\xe9.desktop;\xff\r\n")
            << "[Added Associations]\ntext/plain=caf\xe9.desktop;\xff\r\n\n"
               "[Default Applications]\n" +
                   ours + "\n";
    }

    void defaultApplication()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QCOMPARE(platform::withDefaultApplication(before,
                                                  QStringLiteral("x-scheme-handler/brimlet"),
                                                  QStringLiteral("brimlet-url-handler.desktop")),
                 after);
    }

    void registersHandlerOnce()
    {
        const QString exec = platform::execLine(QStringLiteral("/opt/My Tools/brimlet"), {});
        QVERIFY(platform::registerUrlScheme(QStringLiteral("brimlet"), QStringLiteral("Brimlet"),
                                            exec));
        const QString entryPath = platform::urlHandlerEntryPath(QStringLiteral("brimlet"));
        const QString entry = read(entryPath);
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nExec=\"/opt/My Tools/brimlet\" %u\n"));
        QVERIFY(entry.contains("\nMimeType=x-scheme-handler/brimlet;\n"));
        QVERIFY(entry.contains("\nNoDisplay=true\n"));
        QVERIFY(read(platform::mimeAppsListPath())
                    .contains("x-scheme-handler/brimlet=brimlet-url-handler.desktop;"));

        // A second start finds both as they should be and writes nothing.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        for (const QString& path : {entryPath, platform::mimeAppsListPath()}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        QVERIFY(platform::registerUrlScheme(QStringLiteral("brimlet"), QStringLiteral("Brimlet"),
                                            exec));
        for (const QString& path : {entryPath, platform::mimeAppsListPath()})
            QCOMPARE(QFileInfo(path).lastModified(), old);

        // A moved program rewrites the entry.
        QVERIFY(platform::registerUrlScheme(QStringLiteral("brimlet"), QStringLiteral("Brimlet"),
                                            platform::execLine("/usr/bin/brimlet", {})));
        QVERIFY(read(entryPath).contains("\nExec=\"/usr/bin/brimlet\" %u\n"));
    }

    void refusedWriteIsReported()
    {
        // A file where the applications folder should be: no entry can be
        // written there, whoever runs the test.
        const QString folder = QFileInfo(platform::urlHandlerEntryPath("brimlet")).absolutePath();
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("cannot write .*brimlet-url-handler"));
        QVERIFY(!platform::registerUrlScheme(QStringLiteral("brimlet"), QStringLiteral("Brimlet"),
                                             platform::execLine("/usr/bin/brimlet", {})));
        // The default is still written: the two are independent.
        QVERIFY(read(platform::mimeAppsListPath()).contains("x-scheme-handler/brimlet="));
    }

    // A start on a full disk must not lose the defaults the user chose: the
    // list keeps every byte, and the failure is reported.
    void fullDiskKeepsTheList()
    {
        const QByteArray list = "[Default Applications]\ntext/html=caf\xe9-web.desktop;\n"
                                "x-scheme-handler/brimlet=old.desktop;\n";
        const QString folder = QFileInfo(platform::mimeAppsListPath()).absolutePath();
        const testsupport::FullDisk disk(folder, {{QStringLiteral("mimeapps.list"), list}});
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        QVERIFY(disk.full());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write .*mimeapps.list"));
        QVERIFY(!platform::registerUrlScheme(QStringLiteral("brimlet"), QStringLiteral("Brimlet"),
                                             platform::execLine("/usr/bin/brimlet", {})));
        QFile file(platform::mimeAppsListPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), list);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2); // and the filler
    }

    void cjkFamily_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("none") << QStringList{"DejaVu Sans", "Liberation Serif"} << QString();
        QTest::newRow("empty") << QStringList() << QString();
        QTest::newRow("noto wins wherever it stands")
            << QStringList{"WenQuanYi Micro Hei", "DejaVu Sans", "Noto Sans CJK SC"}
            << "Noto Sans CJK SC";
        QTest::newRow("contained, any case")
            << QStringList{"droid sans fallback [Google]"} << "Droid Sans Fallback";
        QTest::newRow("second choice")
            << QStringList{"Droid Sans Fallback", "WenQuanYi Micro Hei"} << "WenQuanYi Micro Hei";
    }

    void cjkFamily()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, chosen);
        QCOMPARE(platform::chooseCjkFamily(installed), chosen);
    }
};

BRIMLET_TEST_GUILESS_MAIN(TestUrlScheme)
#include "tst_urlscheme.moc"
