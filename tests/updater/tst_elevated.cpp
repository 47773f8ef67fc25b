#include "updater/updater_p.h"

#include "support/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The updater run as administrator for a user, as pkexec starts it: as root
// with PKEXEC_UID naming the user. The user's folders (the update, the work
// folder, the log's) are prepared by uid 65534 with links and swaps aimed at
// a folder only root can enter; nothing there may be read, written or
// removed, and the program must come back with the user's rights.

namespace {

constexpr uid_t userId = 65534;

void writeFile(const QString& path, const QByteArray& bytes,
               QFileDevice::Permissions permissions = QFileDevice::Permissions(0x6644))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QFileDevice::Permissions executable(0x7755);

// Everything under `folder`: a folder as "dir", a link as "-> target", a
// file as its content.
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        entries.insert(path.mid(folder.size() + 1),
                       info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget())
                       : info.isDir()   ? QByteArray("dir")
                                        : readFile(path));
    }
    return entries;
}

QString setprivPath()
{
    return QStandardPaths::findExecutable("setpriv");
}

// Runs the shell `script` as the user, with `arguments` as $1, $2, ...
bool asUser(const QString& script, const QStringList& arguments = {})
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedChannels);
    shell.start(setprivPath(),
                QStringList{QString("--reuid=%1").arg(userId), QString("--regid=%1").arg(userId),
                            "--clear-groups", "sh", "-c", script, "sh"} +
                    arguments);
    return shell.waitForFinished(60000) && shell.exitStatus() == QProcess::NormalExit &&
           shell.exitCode() == 0;
}

bool chownToUser(const QString& path)
{
    return QProcess::execute("chown", {"-R", QString("%1:%1").arg(userId), path}) == 0;
}

uid_t ownerOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

} // namespace

class TestElevated : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir{QDir::tempPath() + "/brimlet-elevated-XXXXXX"};
    QString m_install; // root's
    QString m_user;    // the user's home of sorts
    QString m_work;    // the work folder the program deletes the update from
    QString m_patch;   // the unpacked update
    QString m_log;
    QString m_secret; // only root may enter
    QByteArray m_whyNot;

    // The fake program writes its version and who it runs as.
    QByteArray program(const QByteArray& version) const
    {
        return "#!/bin/sh\necho \"" + version + " $(id -u) $(id -G) $HOME\" > '" +
               QFile::encodeName(m_user) + "/ran'\n";
    }

    QStringList arguments(qint64 waitPid = 0) const
    {
        return {QString("--waitPid=%1").arg(waitPid),
                "--updateSleep=0",
                "--updatePathSource=" + m_patch,
                "--updatePathTarget=" + m_install,
                "--runProgramOnFinish=" + m_install + "/brimlet",
                "--deleteDirOnFinish=" + m_work,
                "--logFile=" + m_log};
    }

    // Started as pkexec starts it.
    void startUpdater(QProcess& updater, const QStringList& args) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PKEXEC_UID", QString::number(userId));
        environment.insert("HOME", "/root");
        updater.setProcessEnvironment(environment);
        updater.setProcessChannelMode(QProcess::ForwardedChannels);
        updater.start(BRIMLET_UPDATER_PATH, args);
    }

    int runUpdater(const QStringList& args) const
    {
        QProcess updater;
        startUpdater(updater, args);
        if (!updater.waitForFinished(120000) || updater.exitStatus() != QProcess::NormalExit)
            return -1;
        return updater.exitCode();
    }

    // The folder the updater said it copied the update to.
    QString stagingFromLog() const
    {
        const QByteArray mark = "copying the update to ";
        const QByteArray log = readFile(m_log);
        const int at = log.indexOf(mark);
        return at < 0 ? QString()
                      : QString::fromUtf8(
                            log.mid(at + mark.size(), log.indexOf('\n', at) - at - mark.size()));
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            m_whyNot = "runs the updater as administrator: needs root (CI runs the suite as root)";
        else if (setprivPath().isEmpty())
            m_whyNot = "needs setpriv to act as a second user";
        else if (!::getpwuid(userId))
            m_whyNot = "needs a user with id 65534";
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::setPermissions(m_dir.path(), executable));
        if (m_whyNot.isEmpty())
            QVERIFY2(asUser("test -x \"$1\"", {m_dir.path()}),
                     "the user cannot enter the temporary folder (set TMPDIR to one it can)");
    }

    void init()
    {
        // The one test of a plain function needs neither root nor folders.
        if (qstrcmp(QTest::currentTestFunction(), "escapesControlCharacters") == 0)
            return;
        if (!m_whyNot.isEmpty())
            QSKIP(m_whyNot.constData());
        const QString root = m_dir.path();
        for (const QString& name : QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QCOMPARE(QProcess::execute("rm", {"-rf", root + "/" + name}), 0);
        m_install = root + "/install";
        m_user = root + "/user";
        m_work = m_user + "/data/update";
        m_patch = m_work + "/patch";
        m_log = m_user + "/data/log/updater.log";
        m_secret = root + "/secret";

        writeFile(m_install + "/brimlet", program("old"), executable);
        writeFile(m_install + "/lib/plugin.so", "old plugin");
        writeFile(m_patch + "/brimlet", program("new"), executable);
        writeFile(m_patch + "/lib/plugin.so", "new plugin");
        QVERIFY(QDir().mkpath(m_user + "/data/log"));
        QVERIFY(chownToUser(m_user));
        QVERIFY(QFile::setPermissions(m_user, executable));

        // A root-only folder, and in it what the user wants to reach.
        writeFile(m_secret + "/existing", "root's own\n");
        writeFile(m_secret + "/mirror/brimlet", "#!/bin/sh\n# root's secret program\n", executable);
        writeFile(m_secret + "/mirror/lib/plugin.so", "root's secret plugin");
        writeFile(m_secret + "/keep/file", "root's file to keep");
        QVERIFY(QFile::setPermissions(m_secret, QFileDevice::Permissions(0x7700)));
    }

    // The update is installed from root's copy, the program comes back as
    // the user, the log is the user's file, and the work folder and root's
    // copy are gone.
    void installsAndRestartsAsUser()
    {
        QCOMPARE(runUpdater(arguments()), 0);

        QCOMPARE(readFile(m_install + "/lib/plugin.so"), QByteArray("new plugin"));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(m_user + "/ran").endsWith('\n'), 30000);
        const QList<QByteArray> ran = readFile(m_user + "/ran").trimmed().split(' ');
        QCOMPARE(ran.value(0), QByteArray("new"));
        QCOMPARE(ran.value(1), QByteArray::number(userId));
        QVERIFY2(!ran.mid(2, ran.size() - 3).contains("0"), readFile(m_user + "/ran"));
        QCOMPARE(ran.last(), QByteArray(::getpwuid(userId)->pw_dir));

        QCOMPARE(ownerOf(m_log), userId);
        QVERIFY(readFile(m_log).contains("files in place"));
        QVERIFY(!QFileInfo::exists(m_work));
        const QString staging = stagingFromLog();
        QVERIFY2(!staging.isEmpty(), readFile(m_log));
        QVERIFY2(!QFileInfo::exists(staging), qPrintable(staging));
    }

    // Each control character is written as an escape, and a backslash
    // doubled, so that no escape can be forged either.
    void escapesControlCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "update failed: a b.so"
                               << "update failed: a b.so";
        QTest::newRow("line breaks") << "x\n* * *\r\n#"
                                     << "x\\n* * *\\r\\n#";
        QTest::newRow("tab and escape") << "a\tb\x1b[2J"
                                        << "a\\tb\\x1b[2J";
        QTest::newRow("next line and separators")
            << QString("a") + QChar(0x85) + "b" + QChar(0x2028) + "c" + QChar(0x2029)
            << "a\\x85b\\u2028c\\u2029";
        QTest::newRow("backslash") << "a\\nb"
                                   << "a\\\\nb";
        QTest::newRow("not ASCII") << "caf\u00e9 \u65e5"
                                   << "caf\u00e9 \u65e5";
    }
    void escapesControlCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(escapeControls(text), escaped);
    }

    // A link at the log's place, or at its folder's, into root's folder:
    // nothing is made or written there, and the update is still installed.
    void logLinkIsRefused_data()
    {
        QTest::addColumn<QString>("linkAt");
        QTest::addColumn<QString>("target");
        QTest::newRow("log file to a new file") << "log/updater.log"
                                                << "cron-job";
        QTest::newRow("log file to root's file") << "log/updater.log"
                                                 << "existing";
        QTest::newRow("log folder to root's folder") << "log"
                                                     << "";
    }
    void logLinkIsRefused()
    {
        QFETCH(QString, linkAt);
        QFETCH(QString, target);
        QVERIFY(asUser("rm -rf \"$1\" && ln -s \"$2\" \"$1\"",
                       {m_user + "/data/" + linkAt, m_secret + "/" + target}));
        const auto before = contents(m_secret);

        QCOMPARE(runUpdater(arguments()), 0);
        QCOMPARE(readFile(m_install + "/lib/plugin.so"), QByteArray("new plugin"));
        QCOMPARE(contents(m_secret), before);
    }

    // A name in the update that holds line breaks reaches the log as one
    // line: none of its own starts a line there.
    void namesCannotStartLogLines()
    {
        const QString name = "x\n* * * * * root touch PWNED\n#";
        QVERIFY(asUser("ln -s /etc/passwd \"$1\"", {m_patch + "/" + name}));
        const auto before = contents(m_install);

        QCOMPARE(runUpdater(arguments()), 1);
        const QByteArray log = readFile(m_log);
        for (const QByteArray& line : log.split('\n'))
            QVERIFY2(!line.startsWith("* * *") && !line.startsWith('#'), log);
        QVERIFY2(log.contains("link in the update"), log);
        QVERIFY2(log.contains("x\\n* * * * * root touch PWNED\\n#"), log);
        QCOMPARE(contents(m_install), before);
        const QString staging = stagingFromLog();
        QVERIFY(!staging.isEmpty());
        QVERIFY(!QFileInfo::exists(staging));
    }

    // The update's folder swapped for a link into root's folder while the
    // updater waits for the program: root's files are not read into the
    // installation.
    void swappedSourceIsNotRead()
    {
        QProcess program;
        program.start("sleep", {"600"});
        QVERIFY(program.waitForStarted());
        QProcess updater;
        startUpdater(updater, arguments(program.processId()));
        // Its first line comes before it waits.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(m_log).contains("update from"), 60000);
        QVERIFY(asUser("mv \"$1\" \"$1.unpacked\" && ln -s \"$2\" \"$1\"",
                       {m_patch, m_secret + "/mirror"}));
        program.kill();
        QVERIFY(program.waitForFinished(30000));
        QVERIFY(updater.waitForFinished(120000));

        for (const QByteArray& content : contents(m_install))
            QVERIFY2(!content.contains("secret"), content);
        QCOMPARE(updater.exitCode(), 1);
        QCOMPARE(readFile(m_install + "/lib/plugin.so"), QByteArray("old plugin"));
        QVERIFY(readFile(m_log).contains("update failed"));
        const QString staging = stagingFromLog();
        QVERIFY(!staging.isEmpty());
        QVERIFY(!QFileInfo::exists(staging));
    }

    // A work folder that is a link into root's folder: the link goes,
    // what it points at stays.
    void workFolderLinkIsNotFollowed()
    {
        const QString work = m_user + "/data/trash";
        QVERIFY(asUser("ln -s \"$2\" \"$1\"", {work, m_secret + "/keep"}));
        const auto before = contents(m_secret);
        QStringList args = arguments();
        args.replaceInStrings(QRegularExpression("^--deleteDirOnFinish=.*"),
                              "--deleteDirOnFinish=" + work);

        QCOMPARE(runUpdater(args), 0);
        QCOMPARE(readFile(m_install + "/lib/plugin.so"), QByteArray("new plugin"));
        QCOMPARE(contents(m_secret), before);
        QVERIFY(!QFileInfo::exists(work) && !QFileInfo(work).isSymLink());
    }
};

BRIMLET_TEST_GUILESS_MAIN(TestElevated)
#include "tst_elevated.moc"
