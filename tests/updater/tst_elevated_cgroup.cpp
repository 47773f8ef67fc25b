#include "asuser.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/ioprio.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The updater started through pkexec (a stand-in that is set-user-id root
// and runs it in place, as pkexec does) by a caller in a cgroup of the
// caller's own, as systemd hands users theirs, with the least the caller may
// ask of scheduling. The caller can freeze or kill its cgroup; the install
// must not be held or cut by it, nor run at the caller's pace, and the
// program that comes back is the caller's again.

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

// The mount of the cgroup v2 hierarchy, or empty.
QString cgroup2Mount()
{
    for (const QByteArray& line : readFile("/proc/self/mountinfo").split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const int dash = int(fields.indexOf("-"));
        if (dash >= 5 && dash + 1 < fields.size() && fields.at(dash + 1) == "cgroup2" &&
            fields.at(3) == "/")
            return QFile::decodeName(fields.at(4));
    }
    return QString();
}

// The line of `file` (in /proc) that starts with `key`, without the key.
QByteArray field(const QByteArray& file, const QByteArray& key)
{
    for (const QByteArray& line : file.split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed();
    }
    return QByteArray();
}

// Where and how the process `pid` runs.
struct Place
{
    QByteArray cgroup;
    int nice = -100;
    int ioClass = -1;
    int policy = -1; // with SCHED_RESET_ON_FORK
    QByteArray cpus;
    QByteArray oomScoreAdj;
    QByteArray coreLimit; // soft
};

Place placeOf(pid_t pid)
{
    const QString proc = QString("/proc/%1/").arg(pid);
    Place place;
    place.cgroup = field(readFile(proc + "cgroup"), "0::");
    const QByteArray stat = readFile(proc + "stat");
    // Fields from the third on, after the command's name; the nice value is the 19th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    place.nice = fields.size() > 16 ? fields.at(16).toInt() : -100;
    place.ioClass = int(IOPRIO_PRIO_CLASS(::syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, pid)));
    place.policy = ::sched_getscheduler(pid);
    place.cpus = field(readFile(proc + "status"), "Cpus_allowed_list:");
    place.oomScoreAdj = readFile(proc + "oom_score_adj").trimmed();
    const QList<QByteArray> core =
        field(readFile(proc + "limits"), "Max core file size").simplified().split(' ');
    place.coreLimit = core.value(0);
    return place;
}

QString shown(const Place& place)
{
    return QString("cgroup %1, nice %2, I/O class %3, policy %4, CPUs %5, OOM score adjustment "
                   "%6, core limit %7")
        .arg(QString::fromUtf8(place.cgroup))
        .arg(place.nice)
        .arg(place.ioClass)
        .arg(place.policy)
        .arg(QString::fromUtf8(place.cpus), QString::fromUtf8(place.oomScoreAdj),
             QString::fromUtf8(place.coreLimit));
}

} // namespace

class TestElevatedCgroup : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir{QDir::tempPath() + "/brimlet-elevated-cgroup-XXXXXX"};
    QString m_install; // root's
    QString m_user;    // the user's
    QString m_patch;
    QString m_log;
    QString m_pkexec;
    QString m_top;           // the cgroup v2 hierarchy
    QString m_cgroup;        // the caller's, which it owns
    QByteArray m_cgroupName; // as /proc/PID/cgroup names it
    QByteArray m_whyNot;
    pid_t m_caller = -1;

    // The caller of the updater, a process of the user's in the user's
    // cgroup, started by the test as a session manager would start it: the
    // nice value 10, the idle I/O class, SCHED_IDLE, the CPU `cpu` only,
    // the OOM score adjustment 1000 and a core file size of `core`. It is
    // no group leader: the updater runs on in its process.
    pid_t startCaller(int cpu, rlim_t core, const QStringList& arguments) const
    {
        const QByteArray procs = QFile::encodeName(m_cgroup + "/cgroup.procs");
        QByteArrayList argv{QFile::encodeName(m_pkexec),
                            QFile::encodeName(m_install + "/brimlet-updater")};
        for (const QString& argument : arguments)
            argv << QFile::encodeName(argument);
        // The sanitizers' runtime would set the core file size to 0 before
        // the updater could see the caller's.
        QByteArrayList environment{"PATH=/usr/bin:/bin", "HOME=" + QFile::encodeName(m_user),
                                   "ASAN_OPTIONS=" + qgetenv("ASAN_OPTIONS") +
                                       ":disable_coredump=0"};
        const std::vector<char*> args = pointers(argv);
        const std::vector<char*> envp = pointers(environment);
        // Only calls a signal handler may make, from here on in the child.
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        ::close_range(3, ~0U, 0);
        const int fd = ::open(procs.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 || ::write(fd, "0", 1) != 1)
            ::_exit(120);
        ::close(fd);
        const sched_param none = {};
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        const rlimit coreSize{core, core};
        const int oom = ::open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
        if (::setpriority(PRIO_PROCESS, 0, 10) != 0 ||
            ::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, 0,
                      IOPRIO_PRIO_VALUE(IOPRIO_CLASS_IDLE, 0)) != 0 ||
            ::sched_setscheduler(0, SCHED_IDLE, &none) != 0 ||
            ::sched_setaffinity(0, sizeof one, &one) != 0 || oom < 0 ||
            ::write(oom, "1000", 4) != 4 || ::setrlimit(RLIMIT_CORE, &coreSize) != 0)
            ::_exit(121);
        ::close(oom);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(userId, userId, userId) != 0 ||
            ::setresuid(userId, userId, userId) != 0)
            ::_exit(122);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }

    void thaw() const
    {
        QFile freeze(m_cgroup + "/cgroup.freeze");
        if (freeze.open(QIODevice::WriteOnly))
            freeze.write("0");
    }

    // Thaws the caller's cgroup and kills whatever is left in it.
    void emptyCgroup() const
    {
        if (m_cgroup.isEmpty())
            return;
        thaw();
        QElapsedTimer clock;
        clock.start();
        QByteArray left;
        while (!(left = readFile(m_cgroup + "/cgroup.procs")).isEmpty() &&
               clock.elapsed() < 30000) {
            for (const QByteArray& pid : left.split('\n')) {
                if (pid.toInt() > 0)
                    ::kill(pid.toInt(), SIGKILL);
            }
            QThread::msleep(10);
        }
    }

private slots:
    void initTestCase()
    {
        m_whyNot = whyNotAsRootAndUser("runs the updater as administrator");
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::setPermissions(m_dir.path(), executable));
        if (!m_whyNot.isEmpty())
            return;
        QVERIFY2(asUser("test -x \"$1\"", {m_dir.path()}),
                 "the user cannot enter the temporary folder (set TMPDIR to one it can)");
        m_top = cgroup2Mount();
        if (m_top.isEmpty()) {
            m_whyNot = "needs a cgroup v2 hierarchy (none is mounted)";
            return;
        }
        const QString cgroup = m_top + "/brimlet-test-caller-" + QString::number(::getpid());
        if (::mkdir(QFile::encodeName(cgroup).constData(), 0755) != 0) {
            m_whyNot = "needs a cgroup of its own (cannot make one in " + QFile::encodeName(m_top) +
                       ": " + QByteArray(std::strerror(errno)) + ")";
            return;
        }
        m_cgroup = cgroup;
        m_cgroupName = QFile::encodeName(cgroup.mid(m_top.size()));
        if (!QFileInfo::exists(m_cgroup + "/cgroup.freeze")) {
            m_whyNot = "needs a cgroup that can freeze (no cgroup.freeze: the kernel is older "
                       "than 5.2)";
            return;
        }
        // What systemd hands a user of their own cgroup.
        for (const QString& name : {QString(), QString("/cgroup.procs"), QString("/cgroup.threads"),
                                    QString("/cgroup.subtree_control"), QString("/cgroup.freeze"),
                                    QString("/cgroup.kill")}) {
            if (QFileInfo::exists(m_cgroup + name))
                QCOMPARE(::chown(QFile::encodeName(m_cgroup + name).constData(), userId, userId),
                         0);
        }
    }

    void cleanupTestCase()
    {
        emptyCgroup();
        if (!m_cgroup.isEmpty())
            QDir().rmdir(m_cgroup);
    }

    void init()
    {
        if (!m_whyNot.isEmpty())
            QSKIP(m_whyNot.constData());
        const QString root = m_dir.path();
        QVERIFY(emptyFolder(root));
        m_install = root + "/install";
        m_user = root + "/user";
        m_patch = m_user + "/update/patch";
        m_log = m_user + "/updater.log";
        m_pkexec = root + "/bin/pkexec";

        QVERIFY(QDir().mkpath(root + "/bin"));
        QVERIFY(QFile::copy(BRIMLET_PKEXEC_STANDIN, m_pkexec));
        QCOMPARE(::chown(QFile::encodeName(m_pkexec).constData(), 0, gid_t(userId)), 0);
        QCOMPARE(::chmod(QFile::encodeName(m_pkexec).constData(), 04750), 0);
        writeFile(m_install + "/brimlet", "#!/bin/sh\n", executable);
        QVERIFY(QFile::copy(BRIMLET_UPDATER_PATH, m_install + "/brimlet-updater"));
        QVERIFY(QFile::setPermissions(m_install + "/brimlet-updater", executable));
        writeFile(m_install + "/lib/plugin.so", "old plugin");
        // The program that comes back says which process it is and stays.
        const QString sleep = QStandardPaths::findExecutable("sleep");
        writeFile(m_patch + "/brimlet",
                  "#!/bin/sh\necho $$ > '" + QFile::encodeName(m_user) + "/ran.pid'\nexec '" +
                      QFile::encodeName(sleep) + "' 600\n",
                  executable);
        writeFile(m_patch + "/lib/plugin.so", "new plugin");
        QVERIFY(chownToUser(m_user));
        QVERIFY(QFile::setPermissions(m_user, executable));
    }

    void cleanup()
    {
        // A test that failed half-way: the caller goes first, as it is the
        // test's own child to reap.
        if (m_caller > 0) {
            ::kill(m_caller, SIGKILL);
            thaw();
            if (waitForExit(m_caller, 30000) < 0)
                qWarning("the caller %d did not end", int(m_caller));
            m_caller = -1;
        }
        emptyCgroup();
    }

    // Once the updater runs (it waits for the program to end), it is out of
    // the caller's cgroup and runs as any root process does, without core
    // files. The user freezes their cgroup before the install begins: the
    // install ends all the same. The program that comes back is in the
    // caller's cgroup with the caller's values, and the updater's own
    // cgroup goes with the updater.
    void installRunsOutOfTheCallersReach()
    {
        cpu_set_t ours;
        QCOMPARE(::sched_getaffinity(0, sizeof ours, &ours), 0);
        int cpu = 0;
        while (!CPU_ISSET(cpu, &ours))
            ++cpu;
        // Every CPU: those online, or where the test itself is held to some
        // (a CPU set of its cgroup), those.
        const QByteArrayList allCpus{readFile("/sys/devices/system/cpu/online").trimmed(),
                                     placeOf(::getpid()).cpus};
        rlimit core;
        QCOMPARE(::getrlimit(RLIMIT_CORE, &core), 0);
        const QByteArray callersCore = core.rlim_max == RLIM_INFINITY
                                           ? "unlimited"
                                           : QByteArray::number(qint64(core.rlim_max));

        QProcess waited;
        waited.start("sleep", {"600"});
        QVERIFY(waited.waitForStarted());
        m_caller =
            startCaller(cpu, core.rlim_max,
                        {QString("--waitPid=%1").arg(waited.processId()), "--updateSleep=0",
                         "--updatePathSource=" + m_patch, "--updatePathTarget=" + m_install,
                         "--runProgramOnFinish=" + m_install + "/brimlet", "--logFile=" + m_log});
        QVERIFY(m_caller > 0);
        // Slow to start: all of it runs at the caller's idle priority.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(m_log).contains("update from"), 120000);

        const Place updater = placeOf(m_caller);
        QVERIFY2(updater.cgroup != m_cgroupName && !updater.cgroup.startsWith(m_cgroupName + '/'),
                 qPrintable(shown(updater)));
        QVERIFY2(updater.nice == 0 && updater.ioClass == IOPRIO_CLASS_BE &&
                     updater.policy == SCHED_OTHER && allCpus.contains(updater.cpus) &&
                     updater.oomScoreAdj == "0" && updater.coreLimit == "0",
                 qPrintable(shown(updater)));

        // The user freezes what they may: from here the updater installs.
        QVERIFY(asUser("echo 1 > \"$1\"", {m_cgroup + "/cgroup.freeze"}));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(m_cgroup + "/cgroup.events").contains("frozen 1"), 30000);
        waited.kill();
        QVERIFY(waited.waitForFinished(30000));
        QTRY_VERIFY2_WITH_TIMEOUT(readFile(m_log).contains("files in place"),
                                  "the install did not end while the caller's cgroup was frozen",
                                  60000);
        QCOMPARE(readFile(m_install + "/lib/plugin.so"), QByteArray("new plugin"));
        QVERIFY(asUser("echo 0 > \"$1\"", {m_cgroup + "/cgroup.freeze"}));

        QTRY_VERIFY_WITH_TIMEOUT(readFile(m_user + "/ran.pid").endsWith('\n'), 60000);
        const pid_t program = readFile(m_user + "/ran.pid").trimmed().toInt();
        QVERIFY(program > 0);
        const Place restarted = placeOf(program);
        ::kill(program, SIGKILL);
        QVERIFY2(restarted.cgroup == m_cgroupName && restarted.nice == 10 &&
                     restarted.ioClass == IOPRIO_CLASS_IDLE && restarted.policy == SCHED_IDLE &&
                     restarted.cpus == QByteArray::number(cpu) && restarted.oomScoreAdj == "1000" &&
                     restarted.coreLimit == callersCore,
                 qPrintable(shown(restarted)));

        const int code = waitForExit(m_caller, 60000);
        m_caller = -1;
        QCOMPARE(code, 0);
        QVERIFY2(!QFileInfo::exists(m_top + QString::fromUtf8(updater.cgroup)),
                 updater.cgroup.constData());
    }
};

BRIMLET_TEST_GUILESS_MAIN(TestElevatedCgroup)
#include "tst_elevated_cgroup.moc"
