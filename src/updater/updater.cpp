#include "updater/updater_p.h"

#include "updater/installation.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace {

QString logPath;

void logLine(const QString& text)
{
    const QString line = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') +
                         text + QLatin1Char('\n');
    std::fputs(line.toLocal8Bit().constData(), stderr);
    if (logPath.isEmpty())
        return;
    QDir().mkpath(QFileInfo(logPath).absolutePath());
    QFile file(logPath);
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(line.toUtf8());
}

// The value of a "--name=value" argument, without the quotes a command line
// written for a shell would carry.
QString unquoted(QString value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

// A process that ended but was not yet reaped by its parent (a zombie) has
// ended for us.
bool processRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    return state != 'Z' && state != 'X';
}

} // namespace

bool parseUpdaterArgs(const QStringList& args, UpdaterOptions* options, QString* error)
{
    for (const QString& arg : args) {
        const int eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? arg : arg.left(eq);
        const QString value = eq < 0 ? QString() : unquoted(arg.mid(eq + 1));
        bool ok = true;
        if (name == QLatin1String("--updateSleep"))
            options->sleepMs = value.toInt(&ok);
        else if (name == QLatin1String("--waitPid"))
            options->waitPid = value.toLongLong(&ok);
        else if (name == QLatin1String("--waitTimeout"))
            options->waitTimeoutMs = value.toInt(&ok);
        else if (name == QLatin1String("--updatePathSource"))
            options->source = value;
        else if (name == QLatin1String("--updatePathTarget"))
            options->target = value;
        else if (name == QLatin1String("--runProgramOnFinish"))
            options->program = value;
        else if (name == QLatin1String("--deleteDirOnFinish"))
            options->deleteDir = value;
        else if (name == QLatin1String("--logFile"))
            options->logFile = value;
        else
            ok = false;
        if (!ok || eq < 0) {
            *error = QStringLiteral("bad argument: %1").arg(arg);
            return false;
        }
    }
    if (options->sleepMs < 0 || options->sleepMs > 600000) {
        *error = QStringLiteral("--updateSleep out of range");
        return false;
    }
    if (options->waitTimeoutMs < 0) {
        *error = QStringLiteral("--waitTimeout out of range");
        return false;
    }
    if (!QFileInfo(options->source).isDir() || !QFileInfo(options->target).isDir()) {
        *error = QStringLiteral("source and target must be existing folders");
        return false;
    }
    return true;
}

bool waitForProcessEnd(qint64 pid, int timeoutMs)
{
    if (pid <= 0)
        return true;
    QElapsedTimer clock;
    clock.start();
    while (processRunning(pid)) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

int runUpdater(const UpdaterOptions& options)
{
    logPath = options.logFile;
    logLine(QStringLiteral("update from %1 into %2").arg(options.source, options.target));
    if (!waitForProcessEnd(options.waitPid, options.waitTimeoutMs)) {
        logLine(QStringLiteral("process %1 did not end; update left for the next start")
                    .arg(options.waitPid));
        return 1;
    }
    QThread::msleep(static_cast<unsigned long>(options.sleepMs));
    const InstallRecovery earlier = recoverInstall(options.target);
    if (earlier.found)
        logLine(earlier.ok ? earlier.what : QStringLiteral("cannot recover: ") + earlier.error);
    QString error;
    const bool installed = installFiles(options.source, options.target, &error);
    if (installed)
        logLine(QStringLiteral("files in place"));
    else
        logLine(QStringLiteral("update failed: %1").arg(error));
    // The program comes back either way: new, or as it was.
    if (!options.program.isEmpty() && !QProcess::startDetached(options.program, {}, options.target))
        logLine(QStringLiteral("cannot start %1").arg(options.program));
    if (installed && !options.deleteDir.isEmpty() && !QDir(options.deleteDir).removeRecursively())
        logLine(QStringLiteral("cannot delete %1").arg(options.deleteDir));
    return installed ? 0 : 1;
}
