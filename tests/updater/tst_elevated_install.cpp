#include "asuser.h"
#include "scopedumask.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// What the updater installs as root: access bits nobody else can write
// through, and only into the installation it runs from. A copy of the built
// updater is placed in each test's installation, as the program installs it;
// started as pkexec starts it, it works for uid 65534.

namespace {

bool writeFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    // chmod: QFile cannot set the set-user and set-group bits.
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The access bits of `path` (a link itself, not what it points to), or -1.
int modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

QString octal(int mode)
{
    return QString::number(mode, 8);
}

// Every entry under `folder` with its access bits and, for a file, content.
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray bits = octal(modeOf(path)).toLatin1();
        entries.insert(path.mid(folder.size() + 1),
                       it.fileInfo().isFile() && !it.fileInfo().isSymLink()
                           ? bits + ' ' + readFile(path)
                           : bits);
    }
    return entries;
}

} // namespace

class TestElevatedInstall : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir{QDir::tempPath() + "/brimlet-elevated-install-XXXXXX"};
    QString m_install; // root's, with its own updater
    QString m_updater;
    QString m_other; // another folder of root's
    QString m_user;
    QString m_patch;
    QString m_log;
    QByteArray m_whyNot;

    QStringList arguments(const QString& target, qint64 waitPid = 0) const
    {
        return {QString("--waitPid=%1").arg(waitPid), "--updateSleep=0",
                "--updatePathSource=" + m_patch, "--updatePathTarget=" + target,
                "--logFile=" + m_log};
    }

    // The installation's own updater, started as pkexec starts it when
    // `forUser`, else as root updating root's own files.
    void startUpdater(QProcess& updater, const QStringList& args, bool forUser) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (forUser)
            environment.insert("PKEXEC_UID", QString::number(userId));
        else
            environment.remove("PKEXEC_UID");
        updater.setProcessEnvironment(environment);
        updater.setProcessChannelMode(QProcess::ForwardedChannels);
        updater.start(m_updater, args);
    }

    int finished(QProcess& updater) const
    {
        if (!updater.waitForFinished(120000) || updater.exitStatus() != QProcess::NormalExit)
            return -1;
        return updater.exitCode();
    }

    int runUpdater(const QStringList& args, bool forUser) const
    {
        QProcess updater;
        startUpdater(updater, args, forUser);
        return finished(updater);
    }

private slots:
    void initTestCase()
    {
        m_whyNot = whyNotAsRootAndUser("runs the updater as administrator");
        QVERIFY(m_dir.isValid());
        QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        if (m_whyNot.isEmpty())
            QVERIFY2(asUser("test -x \"$1\"", {m_dir.path()}),
                     "the user cannot enter the temporary folder (set TMPDIR to one it can)");
    }

    void init()
    {
        if (!m_whyNot.isEmpty())
            QSKIP(m_whyNot.constData());
        const QString root = m_dir.path();
        QVERIFY(emptyFolder(root));
        m_install = root + "/install";
        m_updater = m_install + "/brimlet-updater";
        m_other = root + "/other";
        m_user = root + "/user";
        m_patch = m_user + "/update/patch";
        m_log = m_user + "/updater.log";

        QVERIFY(QDir().mkpath(m_install));
        QVERIFY(QFile::copy(BRIMLET_UPDATER_PATH, m_updater));
        QCOMPARE(::chmod(QFile::encodeName(m_updater).constData(), 0755), 0);
        QVERIFY(writeFile(m_install + "/brimlet", "old program", 0755));
        QVERIFY(writeFile(m_install + "/lib/plugin.so", "old plugin"));
        QVERIFY(writeFile(m_other + "/brimlet", "another program", 0755));
        QVERIFY(writeFile(m_patch + "/brimlet", "new program", 0755));
        QVERIFY(writeFile(m_patch + "/lib/plugin.so", "new plugin"));
    }

    // Whatever bits the update's files carry, root installs none that let the
    // group or others write, nor set-user or set-group bits; execute bits
    // stay. Folders it makes are 0755, whatever the umask its caller passes
    // on; a folder it only goes through keeps its bits.
    void installedFilesOnlyRootCanChange_data()
    {
        QTest::addColumn<bool>("forUser");
        QTest::addColumn<int>("mask");
        QTest::newRow("elevated for a user") << true << 0;
        QTest::newRow("elevated for a user with umask 077") << true << 077;
        QTest::newRow("elevated for a user with umask 0777") << true << 0777;
        QTest::newRow("root's own update") << false << 0;
        QTest::newRow("root's own update with umask 077") << false << 077;
    }
    void installedFilesOnlyRootCanChange()
    {
        QFETCH(bool, forUser);
        QFETCH(int, mask);
        // The update's file bits, and what the installation must show.
        const QList<QPair<QString, QPair<int, int>>> files{
            {"brimlet", {0777, 0755}},
            {"lib/plugin.so", {0666, 0644}},
            {"lib/group.so", {0775, 0755}},
            {"lib/private.so", {0640, 0640}},
            {"lib/owner.so", {0700, 0700}},
            {"lib/grouponly.so", {0620, 0600}},
            {"bin/setuid", {04777, 0755}},
            {"bin/setgid", {02775, 0755}},
            {"share/data/new.txt", {0666, 0644}},
        };
        for (const auto& file : files)
            QVERIFY(writeFile(m_patch + "/" + file.first, file.first.toUtf8(), file.second.first));
        QCOMPARE(::chmod(QFile::encodeName(m_patch + "/share").constData(), 0777), 0);
        QCOMPARE(::chmod(QFile::encodeName(m_patch + "/share/data").constData(), 0777), 0);
        // Already there, and written into: its bits are the installer's choice.
        QCOMPARE(::chmod(QFile::encodeName(m_install + "/lib").constData(), 0775), 0);
        if (forUser)
            QVERIFY(chownToUser(m_user));

        QProcess updater;
        {
            const ScopedUmask callers{mode_t(mask)};
            startUpdater(updater, arguments(m_install), forUser);
            QVERIFY(updater.waitForStarted());
        }
        QCOMPARE(finished(updater), 0);
        for (const auto& file : files) {
            const QString path = m_install + "/" + file.first;
            QCOMPARE(readFile(path), file.first.toUtf8());
            QVERIFY2(
                modeOf(path) == file.second.second,
                qPrintable(QString("%1: %2, not %3")
                               .arg(file.first, octal(modeOf(path)), octal(file.second.second))));
        }
        for (const char* folder : {"bin", "share", "share/data"})
            QCOMPARE(octal(modeOf(m_install + "/" + folder)), octal(0755));
        QCOMPARE(octal(modeOf(m_install + "/lib")), octal(0775));
    }

    // Run as administrator for a user, the updater installs only into the
    // folder it was started from, however that is named; any other folder is
    // refused and left as it is. Root updating root's own files may name any.
    // A link the user re-points once it was checked (after the line that
    // names the update's target) does not lead the install elsewhere.
    void targetIsTheUpdatersOwnFolder_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("forUser");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("its own folder") << "install" << true << true;
        QTest::newRow("its own folder through the user's link") << "link" << true << true;
        QTest::newRow("its own folder by another path") << "install/lib/.." << true << true;
        QTest::newRow("another folder") << "other" << true << false;
        QTest::newRow("the user's link to another folder") << "link to other" << true << false;
        QTest::newRow("another folder, root's own update") << "other" << false << true;
        QTest::newRow("the user's link, re-pointed after the check")
            << "link re-pointed" << true << true;
    }
    void targetIsTheUpdatersOwnFolder()
    {
        QFETCH(QString, target);
        QFETCH(bool, forUser);
        QFETCH(bool, allowed);
        QVERIFY(QDir().mkpath(m_user + "/links"));
        if (forUser)
            QVERIFY(chownToUser(m_user));
        QString path = m_dir.path() + "/" + target;
        if (target.startsWith("link")) {
            path = m_user + "/links/installation";
            QVERIFY(asUser("ln -s \"$2\" \"$1\"",
                           {path, target == "link to other" ? m_other : m_install}));
        }
        const bool intoOther = target.endsWith("other");
        const QString into = intoOther ? m_other : m_install;
        const auto installBefore = contents(m_install);
        const auto otherBefore = contents(m_other);

        int code = -1;
        if (target == "link re-pointed") {
            // The updater waits for a program until the link was re-pointed.
            QProcess program;
            program.start("sleep", {"600"});
            QVERIFY(program.waitForStarted());
            QProcess updater;
            startUpdater(updater, arguments(path, program.processId()), forUser);
            QTRY_VERIFY_WITH_TIMEOUT(readFile(m_log).contains("update from"), 60000);
            QVERIFY(asUser("ln -sfn \"$2\" \"$1\"", {path, m_other}));
            program.kill();
            QVERIFY(program.waitForFinished(30000));
            code = finished(updater);
        } else {
            code = runUpdater(arguments(path), forUser);
        }
        const QByteArray log = readFile(m_log);
        if (!allowed) {
            QCOMPARE(code, 1);
            QVERIFY2(log.contains("refused"), log);
            QCOMPARE(contents(m_install), installBefore);
            QCOMPARE(contents(m_other), otherBefore);
            return;
        }
        QVERIFY2(code == 0, log);
        QCOMPARE(readFile(into + "/brimlet"), QByteArray("new program"));
        QCOMPARE(readFile(into + "/lib/plugin.so"), QByteArray("new plugin"));
        QCOMPARE(contents(intoOther ? m_install : m_other),
                 intoOther ? installBefore : otherBefore);
    }
};

BRIMLET_TEST_GUILESS_MAIN(TestElevatedInstall)
#include "tst_elevated_install.moc"
