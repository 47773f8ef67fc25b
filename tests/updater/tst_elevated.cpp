#include "updater/installation.h"
#include "updater/invoker_p.h"
#include "updater/standardstreams_p.h"
#include "updater/updater_p.h"

#include "asuser.h"
#include "scopedumask.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The updater run as administrator for a user, as pkexec starts it: as root
// with PKEXEC_UID naming the user. The user's folders (the update, the work
// folder, the log's) are prepared by uid 65534 with links and swaps aimed at
// a folder only root can enter; nothing there may be read, written or
// removed, and the program must come back with the user's rights.

namespace {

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

uid_t ownerOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

// A small file system of its own for the update's copy, gone with it: a
// tmpfs, or with a count of `files` (inodes), an ext4 image as a disk has
// (a tmpfs with that many where a loop device cannot be had).
struct SmallDisk
{
    SmallDisk(const QString& at, int megabytes, int files = 0) : path(at)
    {
        if (!QDir().mkpath(at))
            return;
        const QString image = at + ".img";
        if (files > 0 &&
            QProcess::execute("truncate", {"-s", QString("%1M").arg(megabytes), image}) == 0 &&
            QProcess::execute("mkfs.ext4",
                              {"-q", "-m", "0", "-N", QString::number(files), image}) == 0 &&
            QProcess::execute("mount", {"-o", "loop", image, at}) == 0) {
            mounted = true;
            kind = "ext4";
            QFile::remove(image);
            return;
        }
        QFile::remove(image);
        const QString inodes = files > 0 ? QString(",nr_inodes=%1").arg(files) : QString();
        mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o",
                                              QString("size=%1m,mode=0700").arg(megabytes) + inodes,
                                              "tmpfs", at}) == 0;
        kind = "tmpfs";
    }
    ~SmallDisk()
    {
        if (mounted)
            QProcess::execute("umount", {path});
    }
    qint64 freeFiles() const
    {
        struct statvfs disk;
        ::statvfs(QFile::encodeName(path).constData(), &disk);
        return qint64(disk.f_favail);
    }
    qint64 files() const
    {
        struct statvfs disk;
        ::statvfs(QFile::encodeName(path).constData(), &disk);
        return qint64(disk.f_files);
    }
    qint64 used() const
    {
        struct statvfs disk;
        ::statvfs(QFile::encodeName(path).constData(), &disk);
        return qint64(disk.f_blocks - disk.f_bfree) * qint64(disk.f_frsize);
    }
    qint64 free() const
    {
        struct statvfs disk;
        ::statvfs(QFile::encodeName(path).constData(), &disk);
        return qint64(disk.f_bavail) * qint64(disk.f_frsize);
    }
    QString path;
    QString kind;
    bool mounted = false;
};

// The copy's stream as the user's side of it writes it.
QByteArray field(const QByteArray& bytes)
{
    const quint32 size = quint32(bytes.size());
    return QByteArray(reinterpret_cast<const char*>(&size), sizeof size) + bytes;
}

QByteArray fileStart(const QByteArray& name)
{
    const quint32 bits = 0644;
    return 'F' + field(name) + QByteArray(reinterpret_cast<const char*>(&bits), sizeof bits);
}

const QByteArray fileEnd = field(QByteArray()) + 'Z';

bool send(int out, const QByteArray& bytes)
{
    for (qint64 at = 0; at < bytes.size();) {
        const ssize_t written =
            ::send(out, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        at += written;
    }
    return true;
}

// A number the user's process writes and the test reads.
struct SharedCount
{
    SharedCount()
    {
        void* memory = ::mmap(nullptr, sizeof(qint64), PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        value = memory == MAP_FAILED ? nullptr : static_cast<qint64*>(memory);
        if (value)
            *value = 0;
    }
    ~SharedCount()
    {
        if (value)
            ::munmap(value, sizeof(qint64));
    }
    qint64* value;
};

// In a process of the user's: stops it, as the user may (or sleeps, with
// `stop` false), for 20 s at most; a watchdog lets a stopped one go on.
// Whoever waits on it that long would have waited for as long as the user
// liked.
void stall(bool stop)
{
    if (!stop) {
        ::sleep(20);
        return;
    }
    const pid_t self = ::getpid();
    if (::fork() == 0) {
        // Holds none of the stalled process's channels open.
        ::close_range(3, ~0U, 0);
        for (int tick = 0; tick < 200 && ::getppid() == self; ++tick)
            ::usleep(100000);
        if (::getppid() == self)
            ::kill(self, SIGCONT);
        ::_exit(0);
    }
    ::raise(SIGSTOP);
}

// A chain of `depth` folders "d" under the new folder `top`, a file at its
// end; one descriptor at a time, as deep as it goes.
bool makeChain(const QByteArray& top, int depth)
{
    if (::mkdir(top.constData(), 0755) != 0)
        return false;
    int fd = ::open(top.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; fd >= 0 && level < depth; ++level) {
        const int next = ::mkdirat(fd, "d", 0755) == 0
                             ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(fd);
        fd = next;
    }
    const int file = fd < 0 ? -1 : ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
    if (file < 0)
        return false;
    ::close(file);
    return true;
}

// The access bits of `path` (a link itself, not what it points to) in
// octal, or "none".
QString modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0
               ? QString::number(info.st_mode & 07777, 8)
               : QStringLiteral("none");
}

// Whether the process `pid` waits in poll for one descriptor, bounded by
// the standard streams' wait: where the updater's line to a standard
// stream that takes nothing waits. (poll's third argument is its bound;
// where there is only ppoll, any ppoll counts.)
bool waitsToWrite(pid_t pid)
{
    const QByteArrayList call = readFile(QString("/proc/%1/syscall").arg(pid)).trimmed().split(' ');
    bool ok = false;
    const qlonglong number = call.value(0).toLongLong(&ok);
    if (!ok)
        return false;
#ifdef SYS_poll
    bool counted = false;
    bool bounded = false;
    const qlonglong descriptors = call.value(2).toLongLong(&counted, 0);
    const qlonglong bound = call.value(3).toLongLong(&bounded, 0);
    return number == SYS_poll && counted && bounded && descriptors == 1 && bound > 0 &&
           bound <= standardStreamWaitMs;
#else
    return number == SYS_ppoll;
#endif
}

// Whether this process may raise a hard resource limit (CAP_SYS_RESOURCE,
// which a container may hold back from root).
bool mayRaiseHardLimits()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("CapEff:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> 24) & 1;
    }
    return false;
}

volatile sig_atomic_t shellsJob = 0;

// The shell's answer to a hangup: its job gets one too.
void passHangupOn(int)
{
    if (shellsJob > 0)
        ::kill(pid_t(shellsJob), SIGHUP);
}

void liveThrough(int) {}

// A terminal of the test's own (a pseudo-terminal) with a program on it as
// a shell starts a command: as a job of its own in the terminal's
// foreground, or inside the shell's own group, as a program started from
// the shell would start it. The stand-in for the shell lives through what
// the terminal sends, passes a hangup on to its job, and ends as the job
// ends.
class TerminalRun final
{
public:
    TerminalRun(const QByteArray& program, QByteArrayList arguments, QByteArrayList environment,
                bool ownGroup)
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const QByteArray terminal = ::ptsname(m_master);
        arguments.prepend(program);
        const std::vector<char*> argv = pointers(arguments);
        const std::vector<char*> envp = pointers(environment);
        // Only calls a signal handler may make, from here on in the child.
        m_shell = ::fork();
        if (m_shell != 0)
            return;
        ::close(m_master);
        ::setsid();
        const int tty = ::open(terminal.constData(), O_RDWR);
        if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0)
            ::_exit(120);
        for (const int fd : {0, 1, 2})
            ::dup2(tty, fd);
        ::close_range(3, ~0U, 0);
        struct sigaction live = {};
        live.sa_handler = liveThrough;
        for (const int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU})
            ::sigaction(signal, &live, nullptr);
        struct sigaction hangup = {};
        hangup.sa_handler = passHangupOn;
        ::sigaction(SIGHUP, &hangup, nullptr);
        const pid_t job = ::fork();
        if (job == 0) {
            if (ownGroup)
                ::setpgid(0, 0);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        shellsJob = job;
        if (m_job.value)
            *m_job.value = job;
        if (ownGroup) {
            ::setpgid(job, job);
            ::tcsetpgrp(0, job);
        }
        int status = 0;
        while (::waitpid(job, &status, 0) < 0) {
            if (errno != EINTR)
                ::_exit(121);
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    ~TerminalRun()
    {
        if (m_shell > 0 && m_code < 0) {
            // The job is stopped, or still runs: it goes, and its shell.
            if (m_job.value && *m_job.value > 0)
                ::kill(pid_t(*m_job.value), SIGKILL);
            ::kill(m_shell, SIGKILL);
            ::waitpid(m_shell, nullptr, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    bool started() const { return m_shell > 0; }

    // Keys typed at the terminal.
    void type(const QByteArray& keys)
    {
        if (m_master >= 0)
            QCOMPARE(::write(m_master, keys.constData(), size_t(keys.size())), keys.size());
    }

    // What the terminal shows is read, so that it never fills.
    void drain()
    {
        char buffer[4096];
        while (m_master >= 0) {
            pollfd ready{m_master, POLLIN, 0};
            if (::poll(&ready, 1, 0) <= 0 || ::read(m_master, buffer, sizeof buffer) <= 0)
                break;
        }
    }

    // The terminal goes away, as when its window is closed.
    void hangUp()
    {
        ::close(m_master);
        m_master = -1;
    }

    // Whether the job ended; its exit code is then code().
    bool ended()
    {
        int status = 0;
        if (m_code < 0 && ::waitpid(m_shell, &status, WNOHANG) == m_shell)
            m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_code >= 0;
    }
    int code() const { return m_code; }

private:
    int m_master = -1;
    pid_t m_shell = -1;
    int m_code = -1;
    SharedCount m_job;
};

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
        const QByteArray user = QFile::encodeName(m_user);
        return "#!/bin/sh\nenv > '" + user + "/ran.env'\ncat /proc/$$/limits > '" + user +
               "/ran.limits'\numask > '" + user + "/ran.umask'\necho \"" + version +
               " $(id -u) $(id -G) $HOME\" > '" + user + "/ran'\n";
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

    // The installation's own updater (as administrator it installs only
    // into the folder it runs from), started as pkexec starts it, or by root
    // on root's own folders.
    void startUpdater(QProcess& updater, const QStringList& args, bool elevated = true) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (elevated)
            environment.insert("PKEXEC_UID", QString::number(userId));
        environment.insert("HOME", "/root");
        updater.setProcessEnvironment(environment);
        updater.setProcessChannelMode(QProcess::ForwardedChannels);
        updater.start(m_install + "/brimlet-updater", args);
    }

    int runUpdater(const QStringList& args, bool elevated = true) const
    {
        QProcess updater;
        startUpdater(updater, args, elevated);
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

    const QByteArrayList sessionOthers{"XAUTHORITY=/home/u/.Xauthority",
                                       "XDG_RUNTIME_DIR=/run/user/65534",
                                       "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/65534/bus"};

    // The program the update replaces, run by the user or by root, with a
    // session of its own in its environment.
    void startProgram(QProcess& program, bool usersProgram, const QByteArray& display) const
    {
        QProcessEnvironment session;
        session.insert("DISPLAY", QString::fromUtf8(display));
        session.insert("XAUTHORITY", "/home/u/.Xauthority");
        session.insert("XDG_RUNTIME_DIR", "/run/user/65534");
        session.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/65534/bus");
        session.insert("SESSION_ONLY", "not passed on");
        const QString sleep = QStandardPaths::findExecutable("sleep");
        program.setProcessEnvironment(session);
        if (usersProgram)
            program.start(setprivPath(),
                          {QString("--reuid=%1").arg(userId), QString("--regid=%1").arg(userId),
                           "--clear-groups", sleep, "600"});
        else
            program.start(sleep, {"600"});
        QVERIFY(program.waitForStarted());
        // setpriv runs sleep in its own process: its number is the program's.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(QString("/proc/%1/cmdline").arg(program.processId()))
                                     .startsWith(QFile::encodeName(sleep)),
                                 30000);
    }

    // The user the tests' update belongs to, as the updater finds them.
    Invoker user() const
    {
        Invoker found;
        QString error;
        if (findInvoker(m_patch, &found, &error) != Elevation::ForUser)
            found.uid = 0;
        return found;
    }

    // The installation is as the test made it, and the old program came
    // back as the user.
    void checkOldProgramBack() const
    {
        QCOMPARE(readFile(m_install + "/lib/plugin.so"), QByteArray("old plugin"));
        QCOMPARE(readFile(m_install + "/brimlet"), program("old"));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(m_user + "/ran").endsWith('\n'), 30000);
        QVERIFY2(readFile(m_user + "/ran").startsWith("old " + QByteArray::number(userId) + ' '),
                 readFile(m_user + "/ran"));
    }

private slots:
    void initTestCase()
    {
        m_whyNot = whyNotAsRootAndUser("runs the updater as administrator");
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
        QVERIFY(emptyFolder(root));
        m_install = root + "/install";
        m_user = root + "/user";
        m_work = m_user + "/data/update";
        m_patch = m_work + "/patch";
        m_log = m_user + "/data/log/updater.log";
        m_secret = root + "/secret";

        writeFile(m_install + "/brimlet", program("old"), executable);
        QVERIFY(QFile::copy(BRIMLET_UPDATER_PATH, m_install + "/brimlet-updater"));
        QVERIFY(QFile::setPermissions(m_install + "/brimlet-updater", executable));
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
        // What a killed updater left, which its next run removes.
        QByteArray leftover = "/var/tmp/brimlet-update-XXXXXX";
        QVERIFY(::mkdtemp(leftover.data()));
        writeFile(leftover + "/lib/plugin.so", "a killed run's copy");

        QCOMPARE(runUpdater(arguments()), 0);
        QVERIFY(!QFileInfo::exists(leftover));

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

    // What root's steps make as the user is made with the umask the caller
    // had, not with root's: a log folder that is not there yet, and the log.
    void usersStepsHaveTheCallersUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("folderMode");
        QTest::addColumn<QString>("logMode");
        QTest::newRow("umask 077") << 077 << "700"
                                   << "600";
        QTest::newRow("umask 027") << 027 << "750"
                                   << "640";
    }
    void usersStepsHaveTheCallersUmask()
    {
        QFETCH(int, mask);
        QFETCH(QString, folderMode);
        QFETCH(QString, logMode);
        const QString folder = m_user + "/data/logs";
        const QString log = folder + "/updater.log";
        QVERIFY(!QFileInfo::exists(folder));
        QStringList args = arguments();
        args.replaceInStrings(QRegularExpression("^--logFile=.*"), "--logFile=" + log);
        QProcess updater;
        {
            const ScopedUmask callers{mode_t(mask)};
            startUpdater(updater, args);
            QVERIFY(updater.waitForStarted());
        }
        QVERIFY(updater.waitForFinished(120000));
        QCOMPARE(updater.exitCode(), 0);
        QVERIFY2(readFile(log).contains("files in place"), readFile(log));
        QCOMPARE(ownerOf(folder), userId);
        QCOMPARE(ownerOf(log), userId);
        QCOMPARE(modeOf(folder), folderMode);
        QCOMPARE(modeOf(log), logMode);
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
    // Also a link to a file the one who opens the log could write: one of
    // the user's own, or root's when root updates its own folders.
    void logLinkIsRefused_data()
    {
        QTest::addColumn<QString>("linkAt");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("elevated");
        QTest::newRow("log file to a new file") << "log/updater.log"
                                                << "secret/cron-job" << true;
        QTest::newRow("log file to root's file") << "log/updater.log"
                                                 << "secret/existing" << true;
        QTest::newRow("log folder to root's folder") << "log"
                                                     << "secret" << true;
        QTest::newRow("log file to another file of the user's") << "log/updater.log"
                                                                << "user/data/notes" << true;
        QTest::newRow("root's own: log file to root's file") << "log/updater.log"
                                                             << "secret/existing" << false;
    }
    void logLinkIsRefused()
    {
        QFETCH(QString, linkAt);
        QFETCH(QString, target);
        QFETCH(bool, elevated);
        writeFile(m_user + "/data/notes", "the user's notes\n");
        QVERIFY(chownToUser(m_user + "/data/notes"));
        QVERIFY(asUser("rm -rf \"$1\" && ln -s \"$2\" \"$1\"",
                       {m_user + "/data/" + linkAt, m_dir.path() + "/" + target}));
        if (!elevated)
            QCOMPARE(QProcess::execute("chown", {"-R", "0:0", m_user}), 0);
        const auto before = contents(m_secret);

        QCOMPARE(runUpdater(arguments(), elevated), 0);
        QCOMPARE(readFile(m_install + "/lib/plugin.so"), QByteArray("new plugin"));
        QCOMPARE(contents(m_secret), before);
        QCOMPARE(readFile(m_user + "/data/notes"), QByteArray("the user's notes\n"));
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

    // Something in the update that is not a plain file, however it got
    // there, fails the update: nothing is installed, root's copy goes and
    // the program comes back as it was.
    void onlyPlainFilesAreCopied()
    {
        QVERIFY(asUser("mkfifo \"$1/lib/plugin.so.new\"", {m_patch}));

        QCOMPARE(runUpdater(arguments()), 1);
        QVERIFY2(readFile(m_log).contains("not a plain file in the update"), readFile(m_log));
        QVERIFY(!QFileInfo::exists(m_install + "/lib/plugin.so.new"));
        checkOldProgramBack();
        const QString staging = stagingFromLog();
        QVERIFY(!staging.isEmpty());
        QVERIFY(!QFileInfo::exists(staging));
    }

    // Root counts the folders of what the user's side sends, whether that
    // side counted them or not: a chain of 80 refuses the update at the
    // first folder past 64, and nothing deeper is made.
    void deepStreamIsRefused()
    {
        const Invoker invoker = user();
        QCOMPARE(invoker.uid, userId);
        const QString staging = m_dir.path() + "/staging";
        QVERIFY(QDir().mkpath(staging));
        const auto sender = [](int out) {
            QByteArray stream;
            QByteArray path;
            for (int level = 0; level < 80; ++level) {
                path += level == 0 ? "d" : "/d";
                stream += 'D' + field(path);
            }
            stream += fileStart(path + "/f") + field("deep") + fileEnd;
            return send(out, stream) ? 0 : 1;
        };
        QString why;

        QVERIFY(!receiveUpdateFromUser(invoker, sender, staging, CopyLimits(), &why));
        QVERIFY2(why.contains("more than 64 folders deep"), qPrintable(why));
        QVERIFY(QFileInfo(staging + QString("/d").repeated(64)).isDir());
        QVERIFY(!QFileInfo::exists(staging + QString("/d").repeated(65)));
    }

    // What the user's side of the copy sends may not fill the staging file
    // system, nor go on once it stopped: with small bounds set here, each
    // way the copy can run out ends it with nothing more read.
    void copyIsBounded_data()
    {
        QTest::addColumn<QString>("update"); // a huge sparse file, an endless one, empty files
        QTest::addColumn<int>("emptyFiles");
        QTest::addColumn<int>("diskMegabytes"); // of the staging file system
        QTest::addColumn<int>("diskFiles");     // its inodes; 0 for a tmpfs's own count
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<qint64>("keepFree");
        QTest::addColumn<bool>("writesFail"); // past 1 MB
        QTest::addColumn<QString>("error");
        constexpr qint64 mega = 1 << 20;
        QTest::newRow("larger than an update may be")
            << "sparse" << 0 << 32 << 0 << 4 * mega << qint64(0) << false << "larger than 4.0 MB";
        QTest::newRow("staging file system keeps its margin")
            << "endless" << 0 << 16 << 0 << 1024 * mega << 8 * mega << false
            << "not enough free space";
        QTest::newRow("a write fails")
            << "endless" << 0 << 32 << 0 << 1024 * mega << qint64(0) << true << "cannot write";
        // Each counts as a block, though it holds nothing.
        QTest::newRow("empty files count against the bound")
            << "empty files" << 1000 << 32 << 0 << mega << qint64(0) << false
            << "larger than 1.0 MB";
        // Blocks to spare, but not inodes.
        QTest::newRow("staging file system keeps a margin of inodes")
            << "empty files" << 30000 << 64 << 20000 << 1024 * mega << qint64(0) << false
            << "not enough free space";
    }
    void copyIsBounded()
    {
        QFETCH(QString, update);
        QFETCH(int, emptyFiles);
        QFETCH(int, diskMegabytes);
        QFETCH(int, diskFiles);
        QFETCH(qint64, maxBytes);
        QFETCH(qint64, keepFree);
        QFETCH(bool, writesFail);
        QFETCH(QString, error);
        const Invoker invoker = user();
        QCOMPARE(invoker.uid, userId);
        const SmallDisk disk(m_dir.path() + "/disk", diskMegabytes, diskFiles);
        QVERIFY(disk.mounted);
        if (diskFiles > 0)
            qInfo("staging on %s with %lld inodes", qPrintable(disk.kind), disk.files());
        QVERIFY(asUser("truncate -s 2G \"$1/lib/huge.bin\"", {m_patch}));

        const qint64 total = 64 << 20;
        SharedCount sent;
        QVERIFY(sent.value);
        const auto sendEndless = [&sent, total](int out) {
            const QByteArray chunk = field(QByteArray(65536, 'x'));
            if (!send(out, fileStart("huge.bin")))
                return 1;
            for (qint64 at = 0; at < total; at += 65536) {
                if (!send(out, chunk))
                    return 1;
                *sent.value = at + 65536;
            }
            return send(out, fileEnd) ? 0 : 1;
        };
        const auto sendEmptyFiles = [emptyFiles](int out) {
            QByteArray stream;
            for (int i = 0; i < emptyFiles; ++i)
                stream += fileStart("empty" + QByteArray::number(i)) + field(QByteArray());
            return send(out, stream + 'Z') ? 0 : 1;
        };
        CopyLimits limits;
        limits.maxBytes = maxBytes;
        limits.keepFree = keepFree;
        rlimit fileSize;
        ::getrlimit(RLIMIT_FSIZE, &fileSize);
        if (writesFail) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{1 << 20, fileSize.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        QString why;
        const bool copied =
            update == "sparse"
                ? copyUpdateAsUser(invoker, m_patch, disk.path, &why, limits)
                : receiveUpdateFromUser(invoker,
                                        update == "endless" ? std::function<int(int)>(sendEndless)
                                                            : sendEmptyFiles,
                                        disk.path, limits, &why);
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        ::signal(SIGXFSZ, SIG_DFL);

        QVERIFY(!copied);
        QVERIFY2(why.contains(error), qPrintable(why));
        // What the socket holds at most besides what was written.
        const qint64 slack = 8 << 20;
        if (update == "endless")
            QVERIFY2(*sent.value < diskMegabytes * qint64(1 << 20) + slack,
                     qPrintable(QString::number(*sent.value)));
        else
            QVERIFY2(disk.used() <= maxBytes + (1 << 20), qPrintable(QString::number(disk.used())));
        QVERIFY2(disk.free() >= keepFree, qPrintable(QString::number(disk.free())));
        // A tenth of the inodes stays free for everyone else.
        if (diskFiles > 0)
            QVERIFY2(disk.freeFiles() >= disk.files() / 10,
                     qPrintable(QString("%1 of %2").arg(disk.freeFiles()).arg(disk.files())));
    }

    // The updater's own bounds, with /var/tmp a small file system of the
    // updater's own: a huge file in the update fails it well before that is
    // full, and then root's copy goes and the program comes back as it was.
    void updateThatFillsStagingFails()
    {
        QVERIFY(asUser("truncate -s 2G \"$1/lib/huge.bin\"", {m_patch}));
        const QString listing = m_dir.path() + "/listing";
        const QStringList script{"mount -t tmpfs -o size=16m tmpfs /var/tmp || exit 99",
                                 "listing=$1",
                                 "shift",
                                 QString("env -i PKEXEC_UID=%1 \"$@\"").arg(userId),
                                 "code=$?",
                                 "ls -A /var/tmp > \"$listing\"",
                                 "echo listed >> \"$listing\"",
                                 "exit $code"};
        QProcess updater;
        updater.setProcessChannelMode(QProcess::ForwardedChannels);
        updater.start("unshare", QStringList{"-m", "sh", "-c", script.join('\n'), "sh", listing,
                                             m_install + "/brimlet-updater"} +
                                     arguments());
        QVERIFY(updater.waitForFinished(120000));

        QCOMPARE(updater.exitCode(), 1);
        QVERIFY2(readFile(m_log).contains("not enough free space"), readFile(m_log));
        checkOldProgramBack();
        // Nothing left in /var/tmp.
        QCOMPARE(readFile(listing), QByteArray("listed\n"));
    }

    // The user's side of the copy stalls (it sleeps, or the user stops it,
    // before or after its end mark): it is given up after the time without
    // data set here, and killed, with the copy failed.
    void stalledCopyIsGivenUp_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("sleeps") << "sleep";
        QTest::newRow("stopped") << "stop";
        QTest::newRow("stopped after the end") << "stop at end";
    }
    void stalledCopyIsGivenUp()
    {
        QFETCH(QString, how);
        const Invoker invoker = user();
        QCOMPARE(invoker.uid, userId);
        const QString staging = m_dir.path() + "/staging";
        QVERIFY(QDir().mkpath(staging));
        const bool atEnd = how == "stop at end";
        const bool stop = how != "sleep";
        // Sends on after the stall: a copy that waits that long ends with a
        // whole update.
        const auto sender = [&](int out) {
            if (!send(out, fileStart("brimlet") + field("#!/bin/sh\n")))
                return 1;
            if (!atEnd)
                stall(stop);
            if (!send(out, fileEnd))
                return 1;
            if (atEnd)
                stall(stop);
            return 0;
        };
        CopyLimits limits;
        limits.stallMs = 1000;
        QElapsedTimer clock;
        clock.start();
        QString why;

        QVERIFY(!receiveUpdateFromUser(invoker, sender, staging, limits, &why));
        QVERIFY2(why.contains(atEnd ? "did not end" : "nothing came for 1 s"), qPrintable(why));
        // Well before the stall's end, even on a loaded machine.
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    }

    // The user's side sends a byte at a time, each well within the time
    // without data it is allowed: the whole copy is still bounded (by a
    // small bound here), and fails before the sender is done.
    void trickledCopyIsGivenUp()
    {
        const Invoker invoker = user();
        QCOMPARE(invoker.uid, userId);
        const QString staging = m_dir.path() + "/staging";
        QVERIFY(QDir().mkpath(staging));
        // 20 s of it, then a whole update.
        const auto sender = [](int out) {
            if (!send(out, fileStart("brimlet")))
                return 1;
            for (int i = 0; i < 200; ++i) {
                if (!send(out, field("x")))
                    return 1;
                ::usleep(100000);
            }
            return send(out, fileEnd) ? 0 : 1;
        };
        CopyLimits limits;
        limits.stallMs = 2000;
        limits.totalMs = 4000;
        QElapsedTimer clock;
        clock.start();
        QString why;

        QVERIFY(!receiveUpdateFromUser(invoker, sender, staging, limits, &why));
        QVERIFY2(why.contains("took more than 4 s"), qPrintable(why));
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    }

    // The other steps root runs with the user's rights (the log's opener,
    // the program's start, the work folder's removal): one the user stops,
    // or keeps waiting, is ended after the bound set here, and fails.
    void stoppedUserStepIsGivenUp_data()
    {
        QTest::addColumn<bool>("logOpener"); // else a step that reports a text
        QTest::addColumn<bool>("stop");      // else it sleeps
        QTest::newRow("a step, stopped") << false << true;
        QTest::newRow("a step, sleeping") << false << false;
        QTest::newRow("the log's opener, stopped") << true << true;
    }
    void stoppedUserStepIsGivenUp()
    {
        QFETCH(bool, logOpener);
        QFETCH(bool, stop);
        const Invoker invoker = user();
        QCOMPARE(invoker.uid, userId);
        SharedCount step;
        QVERIFY(step.value);
        QElapsedTimer clock;
        clock.start();
        QString why;
        if (logOpener) {
            const int fd = receiveFileFromUser(
                invoker,
                [&](int) {
                    *step.value = ::getpid();
                    stall(stop);
                    return 1;
                },
                &why, 1000);
            QCOMPARE(fd, -1);
        } else {
            QVERIFY(!runAsUser(
                invoker,
                [&] {
                    *step.value = ::getpid();
                    stall(stop);
                    return QString();
                },
                &why, 1000));
        }
        QVERIFY2(why.contains("did not end within 1 s"), qPrintable(why));
        // Well before the stall's end, even on a loaded machine.
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        // Ended and reaped: its number names nothing.
        QVERIFY(*step.value > 0);
        QCOMPARE(::kill(pid_t(*step.value), 0), -1);
    }

    // However deep a tree root removes (a killed updater's copy, a folder
    // by its path, an install's folder in the installation), it takes a few
    // descriptors, not one a folder: each goes whole at a limit of 16.
    void deepTreesAreRemoved_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::newRow("a killed updater's copy") << "staging";
        QTest::newRow("a folder by its path") << "path";
        QTest::newRow("an install's folder") << "install";
    }
    void deepTreesAreRemoved()
    {
        QFETCH(QString, tree);
        const QByteArray root = QFile::encodeName(m_dir.path() + "/vartmp");
        QVERIFY(QDir().mkpath(root));
        QCOMPARE(::chmod(root.constData(), 01777), 0);
        const QByteArray deep = tree == "staging" ? root + "/brimlet-update-Deep01"
                                : tree == "path"  ? root + "/work"
                                                  : QFile::encodeName(stagingFolder(m_install));
        if (tree == "install")
            QCOMPARE(::mkdir(deep.constData(), 0755), 0);
        QVERIFY(makeChain(tree == "install" ? deep + "/new" : deep, 1100));

        const pid_t child = ::fork();
        if (child == 0) {
            ::close_range(3, ~0U, 0);
            rlimit files;
            ::getrlimit(RLIMIT_NOFILE, &files);
            files.rlim_cur = 16;
            ::setrlimit(RLIMIT_NOFILE, &files);
            QString error;
            bool removed = false;
            if (tree == "staging")
                removed = !makeStaging(&error, QFile::decodeName(root)).isEmpty();
            else if (tree == "path")
                removed = removeTree(QFile::decodeName(deep), &error);
            else
                removed = recoverInstall(m_install).ok;
            ::_exit(removed ? 0 : 1);
        }
        QCOMPARE(waitForExit(child, 120000), 0);
        struct stat info;
        QCOMPARE(::lstat(deep.constData(), &info), -1);
    }

    // Standard output and error are a pipe nobody reads, full before the
    // updater starts: it gives them up and installs as it would.
    void fullStandardOutputDoesNotHoldTheInstall()
    {
        int pipe[2];
        QCOMPARE(::pipe2(pipe, O_CLOEXEC), 0);
        QCOMPARE(::fcntl(pipe[1], F_SETFL, O_NONBLOCK), 0);
        const QByteArray filler(4096, 'x');
        while (::write(pipe[1], filler.constData(), size_t(filler.size())) > 0) {
        }
        QCOMPARE(::fcntl(pipe[1], F_SETFL, 0), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
        QByteArrayList arguments{QFile::encodeName(m_install + "/brimlet-updater")};
        for (const QString& argument : this->arguments())
            arguments << QFile::encodeName(argument);
        QByteArrayList environment{"PKEXEC_UID=" + QByteArray::number(userId)};
        for (char** variable = environ; *variable; ++variable)
            environment << *variable;
        const std::vector<char*> argv = pointers(arguments);
        const std::vector<char*> envp = pointers(environment);
        pid_t updater = -1;
        const int spawned =
            ::posix_spawn(&updater, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        QCOMPARE(spawned, 0);

        const int code = waitForExit(updater, 60000);
        if (code < 0) {
            ::kill(updater, SIGKILL);
            ::waitpid(updater, nullptr, 0);
        }
        ::close(pipe[0]);
        QVERIFY2(code >= 0, "the updater still waits for its standard error");
        QCOMPARE(code, 0);
        QCOMPARE(readFile(m_install + "/lib/plugin.so"), QByteArray("new plugin"));
        QVERIFY(readFile(m_log).contains("files in place"));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(m_user + "/ran").startsWith("new "), 30000);
    }

    // The keys of a terminal and its hangup reach the processes in its
    // foreground, where pkexec leaves the updater: the install goes on to
    // its end, whether the updater is a job of its own there (a shell makes
    // it its group's leader) or inside the group of the program that
    // started it.
    void terminalCannotStopTheInstall_data()
    {
        QTest::addColumn<bool>("ownGroup");
        QTest::addColumn<QByteArray>("keys"); // typed again and again; none: it hangs up
        QTest::newRow("^Z at a job of its own") << true << QByteArray("\x1a");
        QTest::newRow("^C at a job of its own") << true << QByteArray("\x03");
        QTest::newRow("^Z, ^C and ^\\ in its caller's group")
            << false << QByteArray("\x1a\x03\x1c");
        QTest::newRow("the terminal hangs up") << true << QByteArray();
    }
    void terminalCannotStopTheInstall()
    {
        QFETCH(bool, ownGroup);
        QFETCH(QByteArray, keys);
        bool hangUp = keys.isEmpty();
        // Enough files that the keys reach the copy and the install.
        for (int i = 0; i < 300; ++i)
            writeFile(m_patch + QString("/lib/part%1.so").arg(i), "new part");
        QVERIFY(chownToUser(m_patch));
        QByteArrayList arguments;
        for (const QString& argument : this->arguments())
            arguments << QFile::encodeName(argument);
        QByteArrayList environment{"PKEXEC_UID=" + QByteArray::number(userId)};
        for (char** variable = environ; *variable; ++variable)
            environment << *variable;

        TerminalRun run(QFile::encodeName(m_install + "/brimlet-updater"), arguments, environment,
                        ownGroup);
        QVERIFY(run.started());
        QElapsedTimer clock;
        clock.start();
        int whileCopying = 0;
        while (!run.ended() && clock.elapsed() < 120000) {
            run.drain();
            const QByteArray log = readFile(m_log);
            const bool copying =
                log.contains("copying the update to") && !log.contains("files in place");
            if (hangUp && copying) {
                run.hangUp();
                hangUp = false;
                ++whileCopying;
            } else if (!hangUp && log.contains("update from")) {
                run.type(keys);
                whileCopying += copying ? 1 : 0;
            }
            QThread::msleep(10);
        }
        QVERIFY2(run.ended(), "the updater was stopped, or still runs after 120 s");
        QCOMPARE(run.code(), 0);
        QVERIFY2(whileCopying > 0, "the install ended before the terminal reached it");
        QCOMPARE(readFile(m_install + "/lib/plugin.so"), QByteArray("new plugin"));
        for (int i = 0; i < 300; ++i)
            QCOMPARE(readFile(m_install + QString("/lib/part%1.so").arg(i)),
                     QByteArray("new part"));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(m_user + "/ran").startsWith("new "), 30000);
    }

    // The caller's resource limits reach the updater through pkexec; root
    // sets those it needs. A file past the caller's file size limit is
    // installed; where root may not raise a hard limit (a container without
    // CAP_SYS_RESOURCE) the update fails whole instead. An update deeper
    // than an update may go is refused before any of it is installed, and
    // root's copy of it goes, whatever the descriptor limit. The program
    // comes back with the caller's limits and umask.
    void callersLimitsStayTheCallers_data()
    {
        QTest::addColumn<QString>("limit"); // for prlimit; "soft:" leaves the hard limit
        QTest::addColumn<bool>("deep");     // else a file of 5 MB
        QTest::newRow("file size soft limit of 1,000,000 bytes") << "--fsize=1000000:" << false;
        QTest::newRow("file size hard limit of 1,000,000 bytes") << "--fsize=1000000" << false;
        QTest::newRow("1100 folders deep at 1024 descriptors") << "--nofile=1024:" << true;
        QTest::newRow("1100 folders deep at 64 descriptors") << "--nofile=64:" << true;
    }
    void callersLimitsStayTheCallers()
    {
        QFETCH(QString, limit);
        QFETCH(bool, deep);
        const QString prlimit = QStandardPaths::findExecutable("prlimit");
        QVERIFY2(!prlimit.isEmpty(), "needs prlimit (util-linux)");
        if (deep)
            QVERIFY(makeChain(QFile::encodeName(m_patch + "/lib/deep"), 1100));
        else
            writeFile(m_patch + "/lib/big.bin", QByteArray(5000000, '\0'));
        QVERIFY(chownToUser(m_patch));
        const bool installs = !deep && (limit.endsWith(':') || mayRaiseHardLimits());
        const auto before = contents(m_install);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PKEXEC_UID", QString::number(userId));
        QProcess updater;
        updater.setProcessEnvironment(environment);
        updater.setProcessChannelMode(QProcess::ForwardedChannels);
        {
            const ScopedUmask callers(027);
            updater.start(prlimit,
                          QStringList{limit, "--", m_install + "/brimlet-updater"} + arguments());
            QVERIFY(updater.waitForStarted());
        }
        QVERIFY(updater.waitForFinished(120000));
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        const QByteArray log = readFile(m_log);
        if (installs) {
            QVERIFY2(updater.exitCode() == 0, log);
            QCOMPARE(QFileInfo(m_install + "/lib/big.bin").size(), qint64(5000000));
            QTRY_VERIFY_WITH_TIMEOUT(readFile(m_user + "/ran").startsWith("new "), 30000);
            QVERIFY2(QString::fromLatin1(readFile(m_user + "/ran.limits"))
                         .contains(QRegularExpression("Max file size +1000000 ")),
                     readFile(m_user + "/ran.limits"));
            QCOMPARE(readFile(m_user + "/ran.umask").trimmed(), QByteArray("0027"));
        } else {
            QCOMPARE(updater.exitCode(), 1);
            QVERIFY2(log.contains(deep ? "more than 64 folders deep" : "File too large"), log);
            QCOMPARE(contents(m_install), before);
            checkOldProgramBack();
        }
        const QString staging = stagingFromLog();
        QVERIFY2(!staging.isEmpty(), log);
        QVERIFY2(!QFileInfo::exists(staging), qPrintable(staging));
    }

    // Root's copies that killed updaters left are removed by the next run:
    // only root's folders of that name that no running updater holds, and
    // nothing through a link.
    void leftoverStagingIsRemoved()
    {
        const QString root = m_dir.path() + "/vartmp";
        QVERIFY(QDir().mkpath(root));
        QCOMPARE(::chmod(QFile::encodeName(root).constData(), 01777), 0);
        QString error;
        const QString running = makeStaging(&error, root);
        QVERIFY2(!running.isEmpty(), qPrintable(error));
        writeFile(root + "/brimlet-update-Ab12Cd/lib/plugin.so", "killed run's copy");
        QVERIFY(QFile::link(m_secret + "/keep", root + "/brimlet-update-Ab12Cd/keep"));
        writeFile(root + "/brimlet-update-Held01/brimlet", "another running updater's copy");
        writeFile(root + "/brimlet-update-User01/brimlet", "the user's");
        QVERIFY(chownToUser(root + "/brimlet-update-User01"));
        QVERIFY(QFile::link(m_secret + "/keep", root + "/brimlet-update-Link01"));
        writeFile(root + "/brimlet-update-File01", "root's file");
        writeFile(root + "/brimlet-update-Ab12Cd.old/brimlet", "another name");
        writeFile(root + "/brimlet-update-Ab12/brimlet", "another name");
        writeFile(root + "/brimlet-other/brimlet", "another name");
        const int held = ::open(QFile::encodeName(root + "/brimlet-update-Held01").constData(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        const auto secret = contents(m_secret);

        const QString made = makeStaging(&error, root);
        ::close(held);
        QVERIFY2(!made.isEmpty(), qPrintable(error));
        QVERIFY(made != running);
        QFileInfo info(made);
        QVERIFY(info.isDir() && !info.isSymLink());
        QCOMPARE(info.ownerId(), uint(0));
        QCOMPARE(int(info.permissions() & 0x0077), 0);
        QStringList left =
            QDir(root).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        QVERIFY(left.removeOne(info.fileName()));
        QVERIFY(left.removeOne(QFileInfo(running).fileName()));
        QCOMPARE(left,
                 QStringList({"brimlet-other", "brimlet-update-Ab12", "brimlet-update-Ab12Cd.old",
                              "brimlet-update-File01", "brimlet-update-Held01",
                              "brimlet-update-Link01", "brimlet-update-User01"}));
        QCOMPARE(readFile(root + "/brimlet-update-User01/brimlet"), QByteArray("the user's"));
        QCOMPARE(readFile(root + "/brimlet-update-Held01/brimlet"),
                 QByteArray("another running updater's copy"));
        QCOMPARE(contents(m_secret), secret);
    }

    // The steps run as the user keep no way back to root: not in the saved
    // id either, which only a step of their own can see.
    void userStepsCannotBecomeRoot()
    {
        const Invoker invoker = user();
        QCOMPARE(invoker.uid, userId);
        SharedCount ids[7];
        QString error;
        QVERIFY2(runAsUser(
                     invoker,
                     [&ids] {
                         uid_t uid[3];
                         gid_t gid[3];
                         ::getresuid(&uid[0], &uid[1], &uid[2]);
                         ::getresgid(&gid[0], &gid[1], &gid[2]);
                         for (int i = 0; i < 3; ++i) {
                             *ids[i].value = uid[i];
                             *ids[3 + i].value = gid[i];
                         }
                         *ids[6].value = ::setuid(0) == 0 ? 0 : errno;
                         return QString();
                     },
                     &error),
                 qPrintable(error));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(*ids[i].value, qint64(userId));
        for (int i = 3; i < 6; ++i)
            QCOMPARE(*ids[i].value, qint64(invoker.gid));
        QCOMPARE(*ids[6].value, qint64(EPERM));
    }

    // The program waits for the line on the updater's standard output
    // before it ends; the updater reads the user's session from it before
    // it writes that line. Standard output is a pipe full from the start:
    // the program is ended while the line waits, and the program started
    // again still gets the user's display.
    void sessionIsReadBeforeTheHandOver()
    {
        QProcess program;
        startProgram(program, true, ":77");
        int pipe[2];
        QCOMPARE(::pipe2(pipe, O_CLOEXEC), 0);
        QCOMPARE(::fcntl(pipe[1], F_SETFL, O_NONBLOCK), 0);
        const QByteArray filler(4096, 'x');
        while (::write(pipe[1], filler.constData(), size_t(filler.size())) > 0) {
        }
        QCOMPARE(::fcntl(pipe[1], F_SETFL, 0), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        QByteArrayList arguments{QFile::encodeName(m_install + "/brimlet-updater")};
        for (const QString& argument : this->arguments(program.processId()))
            arguments << QFile::encodeName(argument);
        // As pkexec starts it: nothing of a session in its own environment.
        QByteArrayList environment{"PKEXEC_UID=" + QByteArray::number(userId),
                                   "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
            if (qEnvironmentVariableIsSet(name))
                environment << name + QByteArray("=") + qgetenv(name);
        }
        const std::vector<char*> argv = pointers(arguments);
        const std::vector<char*> envp = pointers(environment);
        pid_t updater = -1;
        const int spawned =
            ::posix_spawn(&updater, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        QCOMPARE(spawned, 0);

        // Its line waits for room in the pipe for 2 s: the program ends then.
        QElapsedTimer clock;
        clock.start();
        const auto running = [updater] {
            siginfo_t ended{};
            return ::waitid(P_PID, id_t(updater), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                   ended.si_pid == 0;
        };
        bool waiting = false;
        while (!(waiting = waitsToWrite(updater)) && clock.elapsed() < 60000 && running())
            QThread::usleep(500);
        program.kill();
        QVERIFY(program.waitForFinished(30000));
        // Room for the line, which then comes.
        QByteArray out;
        char buffer[65536];
        clock.restart();
        while (!out.contains("handed over\n") && clock.elapsed() < 60000) {
            pollfd ready{pipe[0], POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0) {
                const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
                if (got <= 0)
                    break;
                out.append(buffer, int(got));
            }
        }
        const int code = waitForExit(updater, 120000);
        if (code < 0) {
            ::kill(updater, SIGKILL);
            ::waitpid(updater, nullptr, 0);
        }
        ::close(pipe[0]);
        QVERIFY2(waiting, "the updater was never seen waiting to write its line");
        QVERIFY(out.endsWith("handed over\n"));
        QCOMPARE(code, 0);

        QTRY_VERIFY_WITH_TIMEOUT(readFile(m_user + "/ran").endsWith('\n'), 30000);
        QVERIFY2(readFile(m_user + "/ran.env").split('\n').contains("DISPLAY=:77"),
                 readFile(m_user + "/ran.env"));
        QVERIFY2(!readFile(m_log).contains("the program is started without"), readFile(m_log));
    }

    // The user's display and desktop bus are taken from the program the
    // update replaces, and only when that program is the user's.
    void sessionComesFromTheUsersProgram_data()
    {
        QTest::addColumn<bool>("usersProgram");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::newRow("the user's program")
            << true << QByteArray(":77") << QByteArrayList{"DISPLAY=:77"} + sessionOthers;
        QTest::newRow("a line break in a value")
            << true << QByteArray(":77\nLD_PRELOAD=/nowhere.so") << sessionOthers;
        QTest::newRow("another user's program") << false << QByteArray(":77") << QByteArrayList();
    }
    void sessionComesFromTheUsersProgram()
    {
        QFETCH(bool, usersProgram);
        QFETCH(QByteArray, display);
        QFETCH(QByteArrayList, expected);
        QProcess program;
        startProgram(program, usersProgram, display);
        const Invoker invoker = user();
        QCOMPARE(invoker.uid, userId);

        QCOMPARE(sessionEnvironment(invoker, program.processId()), expected);
        program.kill();
        QVERIFY(program.waitForFinished(30000));
    }

    // pkexec starts the updater with an empty environment: the program
    // that comes back still reaches the user's display and desktop bus.
    void restartedProgramGetsSession()
    {
        QProcess program;
        startProgram(program, true, ":77");
        QProcess updater;
        updater.setProcessChannelMode(QProcess::ForwardedChannels);
        updater.start("env", QStringList{"-i", QString("PKEXEC_UID=%1").arg(userId),
                                         m_install + "/brimlet-updater"} +
                                 arguments(program.processId()));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(m_log).contains("update from"), 60000);
        program.kill();
        QVERIFY(program.waitForFinished(30000));
        QVERIFY(updater.waitForFinished(120000));
        QCOMPARE(updater.exitCode(), 0);

        QTRY_VERIFY_WITH_TIMEOUT(readFile(m_user + "/ran").endsWith('\n'), 30000);
        QByteArrayList got;
        for (const QByteArray& entry : readFile(m_user + "/ran.env").split('\n')) {
            for (const char* name : {"DISPLAY=", "XAUTHORITY=", "XDG_RUNTIME_DIR=",
                                     "DBUS_SESSION_BUS_ADDRESS=", "SESSION_ONLY="})
                if (entry.startsWith(name))
                    got.append(entry);
        }
        std::sort(got.begin(), got.end());
        QByteArrayList expected = QByteArrayList{"DISPLAY=:77"} + sessionOthers;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(got, expected);
    }
};

BRIMLET_TEST_GUILESS_MAIN(TestElevated)
#include "tst_elevated.moc"
