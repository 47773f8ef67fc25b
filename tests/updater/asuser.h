#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sys/types.h>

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
