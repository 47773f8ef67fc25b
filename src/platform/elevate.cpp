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
// An `output` of 0 or more becomes its standard output.
pid_t spawn(const QByteArray& pkexec, const QList<QByteArray>& arguments, const QByteArray& workDir,
            int execPipe[2], int output)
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
        if (output >= 0 && dup2(output, STDOUT_FILENO) < 0)
            _exit(127);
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

// Waits for a line on `fd`, or its end, at most `boundMs`; false past it.
bool waitForLine(int fd, int boundMs)
{
    const QDeadlineTimer deadline(boundMs);
    while (!deadline.hasExpired()) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, int(std::min<qint64>(deadline.remainingTime(), pollMs)));
        if (polled < 0 && errno != EINTR)
            return false;
        if (polled > 0) {
            char buffer[256];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || std::memchr(buffer, '\n', size_t(got)))
                return true;
        }
        keepWindowsPainted();
    }
    return false;
}

} // namespace

bool runElevated(const QString& program, const QStringList& arguments, const QString& workDir,
                 int timeoutMs, int handOverMs)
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
    int outputPipe[2] = {-1, -1};
    if (handOverMs > 0 && pipe2(outputPipe, O_CLOEXEC) != 0) {
        close(execPipe[0]);
        close(execPipe[1]);
        qCWarning(lcElevate) << "cannot run" << program << "as administrator:" << strerror(errno);
        return false;
    }
    const pid_t pid =
        spawn(QFile::encodeName(pkexec), args, QFile::encodeName(workDir), execPipe, outputPipe[1]);
    close(execPipe[1]);
    if (outputPipe[1] >= 0)
        close(outputPipe[1]);
    // The program is running (or ran): it may still need a moment of ours.
    const auto handedOver = [&] {
        if (outputPipe[0] < 0)
            return true;
        if (!waitForLine(outputPipe[0], handOverMs))
            qCWarning(lcElevate).noquote()
                << "no word from" << program << "within" << handOverMs / 1000.0 << "s; going on";
        close(outputPipe[0]);
        return true;
    };
    const auto giveUp = [&] {
        if (outputPipe[0] >= 0)
            close(outputPipe[0]);
        return false;
    };
    if (pid < 0) {
        close(execPipe[0]);
        qCWarning(lcElevate) << "cannot run" << program << "as administrator:" << strerror(errno);
        return giveUp();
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
                return giveUp();
            }
            return handedOver();
        }
        const QByteArray name = pkexecRunning ? processName(pid) : QByteArray();
        if (!name.isEmpty() && name != pkexecName && name != ownName) {
            close(execPipe[0]);
            reapLater(pid);
            return handedOver();
        }
        if (deadline.hasExpired()) {
            close(execPipe[0]);
            reapLater(pid);
            qCWarning(lcElevate).noquote() << "no answer from pkexec for" << program;
            return giveUp();
        }
        keepWindowsPainted();
    }
}

} // namespace platform
