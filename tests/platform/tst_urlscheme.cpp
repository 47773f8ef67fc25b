#include "platform/autostart.h"
#include "platform/fonts.h"
#include "platform/urlscheme.h"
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
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        const QString ours =
            QStringLiteral("x-scheme-handler/brimlet=brimlet-url-handler.desktop;");
        QTest::newRow("no file") << QString() << "[Default Applications]\n" + ours + "\n";
        QTest::newRow("other groups kept")
            << "[Added Associations]\ntext/plain=edit.desktop;\n"
            << "[Added Associations]\ntext/plain=edit.desktop;\n\n[Default Applications]\n" + ours +
                   "\n";
        QTest::newRow("added to the group, before the next")
            << "[Default Applications]\ntext/html=web.desktop;\n\n[Removed Associations]\na=b;\n"
            << "[Default Applications]\ntext/html=web.desktop;\n" + ours +
                   "\n\n[Removed Associations]\na=b;\n";
        QTest::newRow("another handler replaced")
            << "[Default Applications]\nx-scheme-handler/brimlet=old.desktop;\nx=y;\n"
            << "[Default Applications]\n" + ours + "\nx=y;\n";
        QTest::newRow("already ours: unchanged") << "[Default Applications]\n" + ours + "\n"
                                                 << "[Default Applications]\n" + ours + "\n";
        QTest::newRow("same key in another group left alone")
            << "[Added Associations]\nx-scheme-handler/brimlet=old.desktop;\n"
            << "[Added Associations]\nx-scheme-handler/brimlet=old.desktop;\n\n"
               "[Default Applications]\n" +
                   ours + "\n";
        QTest::newRow("no final line end") << "[Default Applications]\na=b;"
                                           << "[Default Applications]\na=b;\n" + ours + "\n";
    }

    void defaultApplication()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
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
