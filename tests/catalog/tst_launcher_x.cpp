#include "catalog/launcherbean.h"
#include "core/data/fileio.h"
#include "core/runtime/globalconfig.h"
#include "support/fileconditions.h"
#include "support/showndialogs.h"
#include "support/testenvironment.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::clickDialogButton;
using testsupport::shownDialog;

namespace {

// A name that is not UTF-8.
const QByteArray badName = "qqbad\xff\xfeutf";

// Whether a file:// URL, its escapes undone, names a file on disk.
bool namesExistingFile(const QByteArray& url)
{
    if (!url.startsWith("file://"))
        return false;
    const QByteArray path = QByteArray::fromPercentEncoding(url.mid(7));
    return ::access(path.constData(), F_OK) == 0;
}

// The clipboard as another program reads it.
void readClipboard(const QString& type, QByteArray* out)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard"), QStringLiteral("-t"), type});
    // We own the clipboard: our event loop answers xclip meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(xclip.state() == QProcess::NotRunning, 20000);
    *out = xclip.readAllStandardOutput();
}

} // namespace

// Files handed to other programs under X: a stand-in opener on PATH records
// what it is given, another client reads the clipboard.
class TestLauncherX : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        chooseLanguage(QStringLiteral("en_US"));
        QVERIFY(m_dir.isValid());
        m_bin = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(m_bin));
    }

    void cleanup()
    {
        while (AppDialog* dialog = shownDialog())
            dialog->finish(AppDialog::Cancel);
    }

    // No opener on the desktop: the file is there, so it is no item to
    // remove, and the log says why it did not open. First: Qt keeps the
    // opener it finds once.
    void noOpener()
    {
        const QString file = m_dir.filePath(QStringLiteral("kept.txt"));
        QVERIFY(writeFile("k", file));
        const QByteArray oldPath = qgetenv("PATH");
        const auto restorePath = qScopeGuard([&oldPath] { qputenv("PATH", oldPath); });
        qputenv("PATH", QFile::encodeName(m_bin));
        bool removed = false;
        LauncherBean bean(file);
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("cannot open .*kept.txt, which is there: "
                                             "no program took it \\(is xdg-open installed\\?\\)"));
        const bool started = openLauncherItem(bean, nullptr, [&removed] { removed = true; });
        QTRY_VERIFY(shownDialog());
        QVERIFY(started);
        QCOMPARE(shownDialog()->title, QStringLiteral("Start Failed"));
        clickDialogButton(shownDialog(), QStringLiteral("OK"));
        QVERIFY(!removed);
        QVERIFY(QFileInfo::exists(file));
    }

    // The opener gets a URL of the name's own bytes, for a file and for a
    // file's folder.
    void openerGetsTheBytes_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("openFolder");
        QTest::addColumn<QByteArray>("opened");
        QTest::newRow("file") << QByteArray("plain") << badName + ".txt" << false
                              << "plain/" + badName + ".txt";
        QTest::newRow("folder") << "dir-" + badName << QByteArray("a b#?%.txt") << true
                                << "dir-" + badName;
        QTest::newRow("UTF-8") << QByteArray("文件") << QByteArray("a b#?%.txt") << false
                               << QByteArray("文件/a b#?%.txt");
    }
    void openerGetsTheBytes()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, file);
        QFETCH(bool, openFolder);
        QFETCH(QByteArray, opened);
        const QString record = m_dir.filePath(QStringLiteral("opened"));
        QFile::remove(record);
        const QByteArray recordBytes = QFile::encodeName(record);
        QVERIFY(testsupport::writeScript(m_bin + QStringLiteral("/xdg-open"),
                                         "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + recordBytes +
                                             ".new' && mv '" + recordBytes + ".new' '" +
                                             recordBytes + "'\n"));
        const QByteArray base = QFile::encodeName(m_dir.path()) + '/';
        QVERIFY(::mkdir((base + folder).constData(), 0700) == 0 || errno == EEXIST);
        const QString path = QFile::decodeName(base + folder + '/' + file);
        QVERIFY(writeFile("x", path));
        QVERIFY(::access((base + folder + '/' + file).constData(), F_OK) == 0);

        const testsupport::ScopedPath onPath(m_bin);
        LauncherBean bean(path);
        QVERIFY(openFolder ? openLauncherItemFolder(bean, nullptr, nullptr)
                           : openLauncherItem(bean, nullptr, nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), 20000);
        const QByteArray url = readFile(record).trimmed();
        QVERIFY2(namesExistingFile(url), url.constData());
        QCOMPARE(QByteArray::fromPercentEncoding(url.mid(7)), base + opened);
        QVERIFY(!shownDialog());
    }

    // Dragged out or on the clipboard, the file list names the bytes on
    // disk; within the program its URLs still give the path as held.
    void fileListsCarryTheBytes()
    {
        const QString path = QFile::decodeName(QFile::encodeName(m_dir.path()) + '/' + badName);
        QVERIFY(writeFile("d", path));
        LauncherBean bean(path);
        bean.resolve();
        std::unique_ptr<QMimeData> mime(launcherDragMimeData(bean));
        QVERIFY(mime);
        const QByteArray list = mime->data(QStringLiteral("text/uri-list"));
        QVERIFY2(list.contains("qqbad%FF%FEutf\r\n"), list.constData());
        QVERIFY2(namesExistingFile(list.trimmed()), list.constData());
        QCOMPARE(mime->urls().size(), 1);
        QCOMPARE(mime->urls().at(0).toLocalFile(), path);

        QGuiApplication::clipboard()->setMimeData(mime.release());
        QByteArray pasted;
        readClipboard(QStringLiteral("text/uri-list"), &pasted);
        QCOMPARE(pasted, list);
    }

private:
    QTemporaryDir m_dir;
    QString m_bin;
};

BRIMLET_TEST_MAIN(TestLauncherX)

#include "tst_launcher_x.moc"
