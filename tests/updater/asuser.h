#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <vector>

#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The user an administrator's update is for in the elevated tests (nobody).
constexpr uid_t userId = 65534;

inline QString setprivPath()
{
    return QStandardPaths::findExecutable("setpriv");
}

// Runs the shell `script` as the user, with `arguments` as $1, $2, ...
inline bool asUser(const QString& script, const QStringList& arguments = {})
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

inline bool chownToUser(const QString& path)
{
    return QProcess::execute("chown", {"-R", QString("%1:%1").arg(userId), path}) == 0;
}

// Why a test that runs as root and acts as the user cannot run here, or
// empty; `rootFor` says what it needs root for.
inline QByteArray whyNotAsRootAndUser(const QByteArray& rootFor)
{
    if (::geteuid() != 0)
        return rootFor + ": needs root (CI runs the suite as root)";
    if (setprivPath().isEmpty())
        return "needs setpriv to act as a second user";
    if (!::getpwuid(userId))
        return "needs a user with id 65534";
    return {};
}

// Removes all that an earlier test left in `root`, whoever owns it.
inline bool emptyFolder(const QString& root)
{
    for (const QString& name : QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (QProcess::execute("rm", {"-rf", root + "/" + name}) != 0)
            return false;
    }
    return true;
}

// argv for exec: the strings' own bytes, then a null.
inline std::vector<char*> pointers(QByteArrayList& strings)
{
    std::vector<char*> list;
    for (QByteArray& string : strings)
        list.push_back(string.data());
    list.push_back(nullptr);
    return list;
}

// The exit code of `pid` (128 + the signal that ended it), or -1 when it
// had not ended by `timeoutMs`.
inline int waitForExit(pid_t pid, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (clock.elapsed() > timeoutMs)
            return -1;
        QThread::msleep(10);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
