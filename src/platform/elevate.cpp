#include "platform/elevate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcElevate, "brimlet.elevate")

// pkexec's own failures: 126 the user dismissed the dialog, 127 not
// authorised or no authentication agent.
constexpr int refusedExitCodes[] = {126, 127};
constexpr int pollMs = 20;

// The kernel's name of a running process, as ps shows it (15 characters).
QByteArray processName(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().trimmed();
}

void keepWindowsPainted()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Forks and execs pkexec; `execPipe` closes on its side when the exec
// happened (close-on-exec), so the caller knows pkexec itself is running.
pid_t spawn(const QByteArray& pkexec, const QList<QByteArray>& arguments, const QByteArray& workDir,
            int execPipe[2])
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(pkexec.constData()));
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        close(execPipe[0]);
        if (!workDir.isEmpty() && chdir(workDir.constData()) != 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Reaps the child whenever it ends, so that it leaves no zombie behind.
void reapLater(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

bool runElevated(const QString& program, const QStringList& arguments, const QString& workDir,
                 int timeoutMs)
{
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty()) {
        qCWarning(lcElevate).noquote() << "cannot run" << program << "as administrator: no pkexec";
        return false;
    }
    QList<QByteArray> args{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        args.append(QFile::encodeName(argument));

    int execPipe[2];
    if (pipe2(execPipe, O_CLOEXEC) != 0) {
        qCWarning(lcElevate) << "cannot run" << program << "as administrator:" << strerror(errno);
        return false;
    }
    const pid_t pid = spawn(QFile::encodeName(pkexec), args, QFile::encodeName(workDir), execPipe);
    close(execPipe[1]);
    if (pid < 0) {
        close(execPipe[0]);
        qCWarning(lcElevate) << "cannot run" << program << "as administrator:" << strerror(errno);
        return false;
    }

    // pkexec execs the program itself once it is allowed to, so the process
    // takes the program's name; an exit before that is a refusal. Until the
    // child has exec'd pkexec it may still carry our own name.
    const QByteArray pkexecName = QFile::encodeName(QFileInfo(pkexec).fileName()).left(15);
    const QByteArray ownName = processName(getpid());
    const QDeadlineTimer deadline(timeoutMs);
    bool pkexecRunning = false;
    while (true) {
        if (!pkexecRunning) {
            pollfd fd{execPipe[0], POLLIN, 0};
            if (poll(&fd, 1, pollMs) > 0) {
                char byte;
                pkexecRunning = read(execPipe[0], &byte, 1) == 0;
            }
        } else {
            QThread::msleep(pollMs);
        }
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            close(execPipe[0]);
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            const bool refused = !pkexecRunning || !WIFEXITED(status) ||
                                 std::find(std::begin(refusedExitCodes), std::end(refusedExitCodes),
                                           code) != std::end(refusedExitCodes);
            if (refused) {
                qCWarning(lcElevate).noquote()
                    << "running" << program << "as administrator was refused (pkexec exit" << code
                    << ")";
                return false;
            }
            return true;
        }
        const QByteArray name = pkexecRunning ? processName(pid) : QByteArray();
        if (!name.isEmpty() && name != pkexecName && name != ownName) {
            close(execPipe[0]);
            reapLater(pid);
            return true;
        }
        if (deadline.hasExpired()) {
            close(execPipe[0]);
            reapLater(pid);
            qCWarning(lcElevate).noquote() << "no answer from pkexec for" << program;
            return false;
        }
        keepWindowsPainted();
    }
}

} // namespace platform
