#include "search/index/walkdirectory_p.h"
#include "searchfixtures.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// Permissions do not stop the superuser, so as root this test runs itself
// again as an unprivileged user.
class UnreadableTest final : public QObject
{
    Q_OBJECT

private slots:
    void unreadableFoldersArePassedOverOnce();
};

void UnreadableTest::unreadableFoldersArePassedOverOnce()
{
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv");
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", "/tmp");
        child.setProcessEnvironment(env);
        child.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups",
                              QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        return;
    }
    QTemporaryDir dir(QDir::tempPath() + "/unreadable-XXXXXX");
    QVERIFY(dir.isValid());
    const QString root = dir.filePath("tree");
    QVERIFY(searchtest::makeTree(root, {"open/a.txt", "shut1/b.txt", "shut2/c.txt", "z.txt"}));
    for (const char* shut : {"shut1", "shut2"})
        QVERIFY(QFile::setPermissions(root + "/" + shut, QFileDevice::Permissions()));
    QStringList visited;
    QMutex lock;
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression("passed over 2 unreadable folders, the first"));
    walkDirectory(
        root, false, false, 9,
        [&](const std::vector<WalkItem>& items) {
            QMutexLocker locker(&lock);
            for (const WalkItem& item : items)
                visited << QDir(root).relativeFilePath(item.filePath());
        },
        [](const WalkItem&) { return true; }, nullptr);
    std::sort(visited.begin(), visited.end());
    // The folders themselves are items; what they hold cannot be seen.
    QCOMPARE(visited, (QStringList{".", "open", "open/a.txt", "shut1", "shut2", "z.txt"}));
    for (const char* shut : {"shut1", "shut2"})
        QFile::setPermissions(root + "/" + shut, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner);
}

BRIMLET_TEST_GUILESS_MAIN(UnreadableTest)

#include "tst_unreadable.moc"
