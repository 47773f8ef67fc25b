#include "updater/processplace_p.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/ioprio.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the updater found of its caller's.
struct Place
{
    bool taken = false;
    bool niceKnown = false;
    int nice = 0;
    int ioPriority = -1; // -1: unknown
    int policy = -1;     // with SCHED_RESET_ON_FORK; -1: unknown
    sched_param priority = {};
    cpu_set_t* cpus = nullptr;
    size_t cpusSize = 0;
    bool oomKnown = false;
    int oomScoreAdj = 0;
    QByteArray top;    // the cgroup v2 hierarchy's mount
    QByteArray cgroup; // the caller's cgroup in it, once left; else empty
};

Place callers;
QByteArray ownCgroup; // a cgroup the updater made for itself
QStringList notes;

constexpr char ownPrefix[] = "brimlet-update-";

QString systemError(int code = errno)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray readSmall(const char* path)
{
    QByteArray bytes;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, int(got));
    }
    ::close(fd);
    return bytes;
}

// A path in /proc/self/mountinfo, where a space, a tab, a line break and
// a backslash are written as octal escapes.
QByteArray unescaped(const QByteArray& field)
{
    QByteArray path;
    for (int i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            path.append(char(field.mid(i + 1, 3).toInt(nullptr, 8)));
            i += 3;
        } else {
            path.append(field.at(i));
        }
    }
    return path;
}

// Where the caller's cgroup v2 folder is: the hierarchy's mount in `top`,
// the folder in `folder`, the cgroup's own name (as /proc/self/cgroup
// shows it) in `name`. False with `why` set when there is none.
bool findCgroup(QByteArray* top, QByteArray* folder, QByteArray* name, QString* why)
{
    for (const QByteArray& line : readSmall("/proc/self/cgroup").split('\n')) {
        if (line.startsWith("0::"))
            *name = line.mid(3);
    }
    QByteArray root;
    for (const QByteArray& line : readSmall("/proc/self/mountinfo").split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const int dash = int(fields.indexOf("-"));
        if (dash >= 5 && dash + 1 < fields.size() && fields.at(dash + 1) == "cgroup2") {
            root = unescaped(fields.at(3));
            *top = unescaped(fields.at(4));
            break;
        }
    }
    if (top->isEmpty() || !name->startsWith('/')) {
        *why = QStringLiteral("no cgroup v2 hierarchy is mounted");
        return false;
    }
    // A mount may show a part of the hierarchy only.
    if (root == "/")
        root.clear();
    if (!root.isEmpty() && *name != root && !name->startsWith(root + '/')) {
        *why = QStringLiteral("its cgroup %1 is outside the mounted part of the hierarchy")
                   .arg(QString::fromLocal8Bit(*name));
        return false;
    }
    *folder = *top + name->mid(root.size());
    if (folder->endsWith('/'))
        folder->chop(1);
    return true;
}

// Decimal digits of `value` in `text`, ending it: for a child, where
// nothing may allocate.
void formatNumber(long value, char* text, size_t size)
{
    char digits[24];
    size_t count = 0;
    const bool negative = value < 0;
    unsigned long rest =
        negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[count++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest > 0 && count < sizeof digits);
    size_t at = 0;
    if (negative && at + 1 < size)
        text[at++] = '-';
    while (count > 0 && at + 1 < size)
        text[at++] = digits[--count];
    text[at] = '\0';
}

bool writeText(const char* path, const char* text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const size_t size = std::strlen(text);
    bool ok = ::write(fd, text, size) == ssize_t(size);
    const int code = errno;
    ok = ::close(fd) == 0 && ok;
    errno = ok ? 0 : code;
    return ok;
}

// Moves this process into the cgroup `folder`.
bool moveInto(const char* folder)
{
    char path[4096];
    const size_t size = std::strlen(folder);
    if (size + sizeof "/cgroup.procs" > sizeof path)
        return false;
    std::memcpy(path, folder, size);
    std::memcpy(path + size, "/cgroup.procs", sizeof "/cgroup.procs");
    char pid[24];
    formatNumber(::getpid(), pid, sizeof pid);
    return writeText(path, pid);
}

// Moves this process into the cgroup `folder` or, where that went or
// takes no process (one whose children share out a resource), the
// nearest above it, up to the hierarchy's top.
bool moveIntoNearest(const QByteArray& folder, const QByteArray& top)
{
    char path[4096];
    if (size_t(folder.size()) >= sizeof path || !folder.startsWith(top))
        return false;
    std::memcpy(path, folder.constData(), size_t(folder.size()) + 1);
    for (size_t size = size_t(folder.size());;) {
        if (moveInto(path))
            return true;
        if (size <= size_t(top.size()))
            return false;
        while (size > size_t(top.size()) && path[size - 1] != '/')
            --size;
        if (size > size_t(top.size()))
            --size;
        path[size] = '\0';
    }
}

// Runs `argv` with no environment and no input or output, for at most
// `boundMs`: its exit code, or -1.
int runBounded(const char* const argv[], int boundMs)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::dup2(null, fd);
        char* none[] = {nullptr};
        ::execve(argv[0], const_cast<char* const*>(argv), none);
        ::_exit(127);
    }
    if (pid < 0)
        return -1;
    int status = 0;
    for (int waited = 0;; waited += 10) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (ended < 0 && errno != EINTR)
            return -1;
        if (waited >= boundMs) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        ::usleep(10000);
    }
}

// Whether /proc/self/cgroup names the cgroup `name` (ending with it).
bool inCgroup(const QByteArray& name)
{
    for (const QByteArray& line : readSmall("/proc/self/cgroup").split('\n')) {
        if (line.endsWith('/' + name))
            return true;
    }
    return false;
}

// Where systemd runs, a transient scope of its own under the system's
// slice, made as `systemd-run --scope` makes one, but for this process:
// systemd removes it once its last process ended.
bool joinSystemScope(QString* why)
{
    if (::access("/run/systemd/system", F_OK) != 0)
        return false;
    const char* busctl = ::access("/usr/bin/busctl", X_OK) == 0 ? "/usr/bin/busctl"
                         : ::access("/bin/busctl", X_OK) == 0   ? "/bin/busctl"
                                                                : nullptr;
    if (!busctl) {
        *why = QStringLiteral("systemd runs, but busctl is missing");
        return false;
    }
    const QByteArray pid = QByteArray::number(::getpid());
    const QByteArray unit = ownPrefix + pid + ".scope";
    const char* const argv[] = {busctl,
                                "--system",
                                "--quiet",
                                "--timeout=10",
                                "call",
                                "org.freedesktop.systemd1",
                                "/org/freedesktop/systemd1",
                                "org.freedesktop.systemd1.Manager",
                                "StartTransientUnit",
                                "ssa(sv)a(sa(sv))",
                                unit.constData(),
                                "fail",
                                "3",
                                "Description",
                                "s",
                                "Brimlet update",
                                "CollectMode",
                                "s",
                                "inactive-or-failed",
                                "PIDs",
                                "au",
                                "1",
                                pid.constData(),
                                "0",
                                nullptr};
    const int code = runBounded(argv, 15000);
    if (code != 0) {
        *why = QStringLiteral("systemd made no scope for it (busctl: %1)").arg(code);
        return false;
    }
    // The scope takes the process once systemd ran its start job.
    for (int waited = 0; waited < 5000; waited += 20) {
        if (inCgroup(unit))
            return true;
        ::usleep(20000);
    }
    *why = QStringLiteral("systemd did not move it into %1").arg(QString::fromLatin1(unit));
    return false;
}

// Removes the cgroups of its own that updaters which were killed left at
// `top`. Only an empty cgroup can go: one another updater is in stays.
void removeLeftoverCgroups(const QByteArray& top)
{
    DIR* dir = ::opendir(top.constData());
    if (!dir)
        return;
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(ownPrefix) && !name.endsWith(".scope"))
            names << name;
    }
    ::closedir(dir);
    for (const QByteArray& name : names)
        ::rmdir((top + '/' + name).constData());
}

// A cgroup of its own at the top of the hierarchy: only root can make or
// change anything there.
bool joinOwnCgroup(const QByteArray& top, QString* why)
{
    removeLeftoverCgroups(top);
    const QByteArray own = top + '/' + ownPrefix + QByteArray::number(::getpid());
    // Another updater's clean-up may take it between its making and the move.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (::mkdir(own.constData(), 0755) != 0 && errno != EEXIST) {
            *why = QStringLiteral("cannot make the cgroup %1: %2")
                       .arg(QString::fromLocal8Bit(own), systemError());
            return false;
        }
        if (moveInto(own.constData())) {
            ownCgroup = own;
            return true;
        }
        if (errno != ENOENT)
            break;
    }
    *why = QStringLiteral("cannot move into the cgroup %1: %2")
               .arg(QString::fromLocal8Bit(own), systemError());
    ::rmdir(own.constData());
    return false;
}

void leaveCallersCgroup()
{
    QByteArray folder;
    QByteArray name;
    QString why;
    if (!findCgroup(&callers.top, &folder, &name, &why)) {
        notes << QStringLiteral("stays in the caller's cgroup: %1").arg(why);
        return;
    }
    const QString callersName = QString::fromLocal8Bit(name);
    QString noScope;
    if (joinSystemScope(&noScope) || joinOwnCgroup(callers.top, &why)) {
        callers.cgroup = folder;
        QByteArray now;
        for (const QByteArray& line : readSmall("/proc/self/cgroup").split('\n')) {
            if (line.startsWith("0::"))
                now = line.mid(3);
        }
        notes << QStringLiteral("left the caller's cgroup %1 for %2")
                     .arg(callersName, QString::fromLocal8Bit(now));
        if (!noScope.isEmpty())
            notes << noScope;
        return;
    }
    if (!noScope.isEmpty())
        why = noScope + QStringLiteral("; ") + why;
    notes << QStringLiteral("stays in the caller's cgroup %1: %2").arg(callersName, why);
}

void failed(const char* what)
{
    notes << QStringLiteral("cannot set its own %1: %2").arg(QLatin1String(what), systemError());
}

void takeCpus()
{
    // The kernel takes no mask shorter than its count of CPUs.
    for (size_t count = 1024; count <= 65536 && !callers.cpus; count *= 2) {
        cpu_set_t* cpus = CPU_ALLOC(count);
        const size_t size = CPU_ALLOC_SIZE(count);
        if (cpus && ::sched_getaffinity(0, size, cpus) == 0) {
            callers.cpus = cpus;
            callers.cpusSize = size;
        } else {
            CPU_FREE(cpus);
        }
    }
    if (!callers.cpus)
        return;
    // Every CPU there may be: the kernel keeps those that are.
    cpu_set_t* all = CPU_ALLOC(callers.cpusSize * 8);
    std::memset(all, 0xff, callers.cpusSize);
    if (::sched_setaffinity(0, callers.cpusSize, all) != 0)
        failed("CPUs");
    CPU_FREE(all);
}

} // namespace

void takeProcessPlace()
{
    errno = 0;
    callers.nice = ::getpriority(PRIO_PROCESS, 0);
    callers.niceKnown = errno == 0;
    callers.ioPriority = int(::syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, 0));
    callers.policy = ::sched_getscheduler(0);
    if (callers.policy >= 0 && ::sched_getparam(0, &callers.priority) != 0)
        callers.policy = -1;
    bool ok = false;
    callers.oomScoreAdj = readSmall("/proc/self/oom_score_adj").trimmed().toInt(&ok);
    callers.oomKnown = ok;
    callers.taken = true;

    // SCHED_OTHER without the reset on fork flag the caller may have set.
    const sched_param normal = {};
    if (::sched_setscheduler(0, SCHED_OTHER, &normal) != 0)
        failed("scheduling policy");
    if (::setpriority(PRIO_PROCESS, 0, 0) != 0)
        failed("nice value");
    if (::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, 0,
                  IOPRIO_PRIO_VALUE(IOPRIO_CLASS_BE, IOPRIO_NORM)) != 0)
        failed("I/O class");
    if (!writeText("/proc/self/oom_score_adj", "0"))
        failed("OOM score");
    leaveCallersCgroup();
    // Last: a move into a cgroup may set them to the cgroup's own.
    takeCpus();
}

QStringList processPlaceNotes()
{
    return notes;
}

void leaveOwnCgroup()
{
    if (ownCgroup.isEmpty())
        return;
    // A cgroup a process is in cannot go. The top takes any process, and
    // nobody but root can freeze or kill what is there.
    if (moveInto(callers.top.constData()) || moveIntoNearest(callers.cgroup, callers.top))
        ::rmdir(ownCgroup.constData());
}

void restoreCallersPlace()
{
    if (!callers.taken)
        return;
    if (!callers.cgroup.isEmpty())
        moveIntoNearest(callers.cgroup, callers.top);
    if (callers.policy >= 0)
        ::sched_setscheduler(0, callers.policy, &callers.priority);
    if (callers.niceKnown)
        ::setpriority(PRIO_PROCESS, 0, callers.nice);
    if (callers.ioPriority >= 0)
        ::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, 0, callers.ioPriority);
    if (callers.cpus)
        ::sched_setaffinity(0, callers.cpusSize, callers.cpus);
    if (callers.oomKnown) {
        char text[24];
        formatNumber(callers.oomScoreAdj, text, sizeof text);
        writeText("/proc/self/oom_score_adj", text);
    }
}
