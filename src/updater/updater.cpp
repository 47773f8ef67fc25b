#include "updater/updater.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QVector>

#include <cstdio>

namespace {

const QString newSuffix = QStringLiteral(".brimlet-new");
const QString oldSuffix = QStringLiteral(".brimlet-old");

QString logPath;

void logLine(const QString& text)
{
    const QString line =
        QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + text + QLatin1Char('\n');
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

struct Placed
{
    QString path;
    bool hadOld = false;
    bool inPlace = false;
};

// Undoes a partial install: new files out, kept files back.
void restore(QVector<Placed>& placed)
{
    for (int i = placed.size() - 1; i >= 0; --i) {
        const Placed& p = placed.at(i);
        QFile::remove(p.path + newSuffix);
        if (p.inPlace)
            QFile::remove(p.path);
        if (p.hadOld && !QFile::rename(p.path + oldSuffix, p.path))
            logLine(QStringLiteral("cannot restore %1").arg(p.path));
    }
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
    if (!QFileInfo(options->source).isDir() || !QFileInfo(options->target).isDir()) {
        *error = QStringLiteral("source and target must be existing folders");
        return false;
    }
    return true;
}

bool installFiles(const QString& source, const QString& target, QString* error,
                  const PlacingCheck& placing)
{
    const QDir sourceDir(source);
    const QDir targetDir(target);
    QStringList files;
    QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isSymLink()) {
            *error = QStringLiteral("link in the update: %1").arg(path);
            return false;
        }
        files.append(sourceDir.relativeFilePath(path));
    }
    files.sort();

    QVector<Placed> placed;
    placed.reserve(files.size());
    // First every new file beside its place, so that a full disk or an
    // unreadable file fails before anything installed was touched.
    for (const QString& rel : files) {
        const QString to = targetDir.absoluteFilePath(rel);
        placed.append(Placed{to, false, false});
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile::remove(to + newSuffix);
        if (!QFile::copy(sourceDir.absoluteFilePath(rel), to + newSuffix)) {
            *error = QStringLiteral("cannot copy %1").arg(rel);
            restore(placed);
            return false;
        }
    }
    for (int i = 0; i < placed.size(); ++i) {
        Placed& p = placed[i];
        if (placing && !placing(files.at(i))) {
            *error = QStringLiteral("stopped before %1").arg(files.at(i));
            restore(placed);
            return false;
        }
        const QFileInfo current(p.path);
        if (current.exists() || current.isSymLink()) {
            QFile::remove(p.path + oldSuffix);
            if (!QFile::rename(p.path, p.path + oldSuffix)) {
                *error = QStringLiteral("cannot move aside %1").arg(p.path);
                restore(placed);
                return false;
            }
            p.hadOld = true;
        }
        if (!QFile::rename(p.path + newSuffix, p.path)) {
            *error = QStringLiteral("cannot put in place %1").arg(p.path);
            restore(placed);
            return false;
        }
        p.inPlace = true;
    }
    for (const Placed& p : placed) {
        if (p.hadOld)
            QFile::remove(p.path + oldSuffix);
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
    if (!waitForProcessEnd(options.waitPid, 60000)) {
        logLine(QStringLiteral("process %1 did not end; update left for the next start")
                    .arg(options.waitPid));
        return 1;
    }
    QThread::msleep(static_cast<unsigned long>(options.sleepMs));
    QString error;
    const bool installed = installFiles(options.source, options.target, &error);
    if (installed)
        logLine(QStringLiteral("files in place"));
    else
        logLine(QStringLiteral("update failed, old files restored: %1").arg(error));
    // The program comes back either way: new, or as it was.
    if (!options.program.isEmpty() &&
        !QProcess::startDetached(options.program, {}, options.target))
        logLine(QStringLiteral("cannot start %1").arg(options.program));
    if (installed && !options.deleteDir.isEmpty() && !QDir(options.deleteDir).removeRecursively())
        logLine(QStringLiteral("cannot delete %1").arg(options.deleteDir));
    return installed ? 0 : 1;
}
