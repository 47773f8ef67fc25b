#include "updater/processstate_p.h"

#include "updater/processplace_p.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the updater needs, whatever its caller had: a file of any size, as
// much time and memory as the install takes, and descriptors enough for
// the copy to walk an update as deep as an update may be.
struct Limit
{
    int resource;
    rlim_t needed;
    rlimit callers;
    bool changed;
};

Limit limits[] = {
    {RLIMIT_FSIZE, RLIM_INFINITY, {}, false}, {RLIMIT_CPU, RLIM_INFINITY, {}, false},
    {RLIMIT_DATA, RLIM_INFINITY, {}, false},  {RLIMIT_AS, RLIM_INFINITY, {}, false},
    {RLIMIT_NPROC, RLIM_INFINITY, {}, false}, {RLIMIT_STACK, rlim_t(8) << 20, {}, false},
    {RLIMIT_NOFILE, 4096, {}, false},
};

// What a terminal sends to the processes in its foreground, and what it
// sends to a background process that reads or writes it.
constexpr int terminalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

mode_t callersUmask = 0;
bool umaskTaken = false;
rlimit callersCore = {};
bool coreTaken = false;

void ignore(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    ::sigaction(signal, &action, nullptr);
}

void handleDefault(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    ::sigaction(signal, &action, nullptr);
}

// Only an ignored signal outlives an exec; blocked ones stay blocked too.
void resetCallersSignals()
{
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current;
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            handleDefault(signal);
    }
}

// Descriptors 0-2 stay open (on /dev/null where the caller closed one), so
// that no descriptor opened later becomes standard output by chance.
void keepStandardDescriptors()
{
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return;
    ::dup2(null, STDIN_FILENO);
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            ::dup2(null, fd);
    }
    if (null > STDERR_FILENO)
        ::close(null);
}

void closeInheritedDescriptors()
{
    if (::close_range(3, ~0U, 0) == 0)
        return;
    rlimit files;
    const rlim_t last =
        ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536 ? files.rlim_cur : 65536;
    for (rlim_t fd = 3; fd < last; ++fd)
        ::close(int(fd));
}

void takeLimits()
{
    for (Limit& limit : limits) {
        if (::getrlimit(limit.resource, &limit.callers) != 0 ||
            limit.callers.rlim_cur >= limit.needed)
            continue;
        rlimit raised{limit.needed, std::max(limit.callers.rlim_max, limit.needed)};
        // Where root may not raise a hard limit (without CAP_SYS_RESOURCE),
        // or the kernel caps it (fs.nr_open), as far as it goes.
        if (::setrlimit(limit.resource, &raised) != 0) {
            raised = {limit.callers.rlim_max, limit.callers.rlim_max};
            if (::setrlimit(limit.resource, &raised) != 0)
                continue;
        }
        limit.changed = true;
    }
    // No core file of root's memory, which holds what the user may not
    // read; the hard limit stays for the program restarted with the
    // caller's limit.
    if (::getrlimit(RLIMIT_CORE, &callersCore) == 0) {
        const rlimit none{0, callersCore.rlim_max};
        coreTaken = ::setrlimit(RLIMIT_CORE, &none) == 0;
    }
    // Nor through a core pattern that pipes, which no limit holds back.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

// The caller made this process the leader of its group (a shell starts each
// job so), which cannot start a session. A child can: it goes on, while
// this process stays where the caller knows it, ignoring the terminal, and
// ends as the child ends.
[[noreturn]] void waitFor(pid_t child)
{
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            ::_exit(1);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

void leaveCallersSession()
{
    if (::setsid() >= 0)
        return;
    const pid_t child = ::fork();
    if (child > 0)
        waitFor(child);
    // Without a child this process goes on in the caller's session, where
    // the terminal's signals are ignored all the same.
    if (child == 0)
        ::setsid();
}

} // namespace

void takeProcessState()
{
    if (::geteuid() == 0) {
        resetCallersSignals();
        for (const int signal : terminalSignals)
            ignore(signal);
        // Should a limit not have been raised, a write past it fails instead.
        ignore(SIGXFSZ);
        closeInheritedDescriptors();
        keepStandardDescriptors();
        callersUmask = ::umask(022);
        umaskTaken = true;
        takeLimits();
        leaveCallersSession();
        takeProcessPlace();
    }
    ignore(SIGPIPE);
}

void restoreCallersState()
{
    restoreCallersUmask();
    for (const Limit& limit : limits) {
        if (limit.changed)
            ::setrlimit(limit.resource, &limit.callers);
    }
    if (coreTaken)
        ::setrlimit(RLIMIT_CORE, &callersCore);
    for (const int signal : terminalSignals)
        handleDefault(signal);
    handleDefault(SIGXFSZ);
    handleDefault(SIGPIPE);
}

void restoreCallersUmask()
{
    if (umaskTaken)
        ::umask(callersUmask);
}
