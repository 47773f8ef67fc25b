#include "updater/updater_p.h"

#include "updater/installation.h"
#include "updater/invoker_p.h"
#include "updater/processplace_p.h"
#include "updater/standardstreams_p.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int logFd = -1;

void logLine(const QString& text)
{
    const QString line = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') +
                         escapeControls(text) + QLatin1Char('\n');
    writeStandard(STDERR_FILENO, line.toLocal8Bit());
    if (logFd < 0)
        return;
    const QByteArray bytes = line.toUtf8();
    // One write: the file is opened for appending, so a line stays whole.
    if (::write(logFd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        writeStandard(STDERR_FILENO, "cannot write the log\n");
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

// The folder the running updater was started from, as the kernel knows it.
QString ownFolder()
{
    char path[4096];
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path);
    if (size <= 0 || size_t(size) >= sizeof path)
        return QString();
    const QByteArray exe(path, int(size));
    return QFile::decodeName(exe.left(exe.lastIndexOf('/')));
}

// Whether `path` leads to the folder `folder` (device and inode: the same
// folder may be reached by other names).
bool sameFolder(const QString& path, const QString& folder)
{
    struct stat a;
    struct stat b;
    return !folder.isEmpty() && ::stat(QFile::encodeName(path).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(folder).constData(), &b) == 0 && S_ISDIR(a.st_mode) &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool parseUpdaterArgs(const QStringList& args, UpdaterOptions* options, QString* error)
{
    for (const QString& arg : args) {
        if (arg == QLatin1String("--recoverOnly")) {
            options->recoverOnly = true;
            continue;
        }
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
    if ((!options->recoverOnly && !QFileInfo(options->source).isDir()) ||
        !QFileInfo(options->target).isDir()) {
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

QString escapeControls(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const ushort code = c.unicode();
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
            escaped += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else if (code == 0x2028 || code == 0x2029) // line and paragraph separators
            escaped += QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

namespace {

// The update put in place. Elevated, from a copy in a folder only root can
// change, made with the user's rights: the user's folder may be swapped or
// changed while we read it, and the install's own checks then run on what
// was copied, which nobody else can change any more.
bool install(const UpdaterOptions& options, const Invoker* invoker, QString* error)
{
    if (!invoker)
        return installFiles(options.source, options.target, error);
    const QString staging = makeStaging(error);
    if (staging.isEmpty())
        return false;
    logLine(QStringLiteral("copying the update to %1").arg(staging));
    const bool installed = copyUpdateAsUser(*invoker, options.source, staging, error) &&
                           installFiles(staging, options.target, error);
    QString why;
    if (!removeTree(staging, &why))
        logLine(why);
    return installed;
}

void restart(const UpdaterOptions& options, const Invoker* invoker)
{
    QString error;
    if (invoker) {
        if (!startAsUser(*invoker, options.program, options.target, &error))
            logLine(error);
    } else if (!QProcess::startDetached(options.program, {}, options.target)) {
        logLine(QStringLiteral("cannot start %1").arg(options.program));
    }
}

void removeWorkFolder(const UpdaterOptions& options, const Invoker* invoker)
{
    QString error;
    if (invoker) {
        if (!removeTreeAsUser(*invoker, options.deleteDir, &error))
            logLine(error);
    } else if (!QDir(options.deleteDir).removeRecursively()) {
        logLine(QStringLiteral("cannot delete %1").arg(options.deleteDir));
    }
}

// From the wait for the program on, into the folder `options` names.
int update(const UpdaterOptions& options, const Invoker* invoker)
{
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
    const bool installed = install(options, invoker, &error);
    if (installed)
        logLine(QStringLiteral("files in place"));
    else
        logLine(QStringLiteral("update failed: %1").arg(error));
    // The program comes back either way: new, or as it was.
    if (!options.program.isEmpty())
        restart(options, invoker);
    if (installed && !options.deleteDir.isEmpty())
        removeWorkFolder(options, invoker);
    return installed ? 0 : 1;
}

// One approval as administrator updates this updater's own installation,
// nothing else. From here on the folder is named as the kernel names it:
// the user's path to it could be re-pointed after this check.
bool pinOwnFolder(UpdaterOptions* options)
{
    const QString own = ownFolder();
    if (!sameFolder(options->target, own)) {
        logLine(QStringLiteral("refused: %1 is not the installation this updater runs from (%2)")
                    .arg(options->target, own));
        return false;
    }
    options->target = own;
    return true;
}

// Started through pkexec, the program that asked waits for a line on our
// standard output before it ends (see platform::runElevated). From then on
// nobody reads that pipe: it goes, and what we start gets nothing there.
void handOver()
{
    if (!qEnvironmentVariableIsSet("PKEXEC_UID"))
        return;
    writeStandard(STDOUT_FILENO, "handed over\n");
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing >= 0) {
        ::dup2(nothing, STDOUT_FILENO);
        ::close(nothing);
    }
}

// The session variables the program to restart lacks, for the log.
QStringList missingSession(const Invoker& invoker)
{
    QStringList missing;
    for (const char* name : sessionNames) {
        const QByteArray prefix = QByteArray(name) + '=';
        if (std::none_of(invoker.session.cbegin(), invoker.session.cend(),
                         [&prefix](const QByteArray& entry) { return entry.startsWith(prefix); }))
            missing << QString::fromLatin1(name);
    }
    return missing;
}

} // namespace

int runUpdater(const UpdaterOptions& options)
{
    Invoker user;
    QString error;
    const Elevation elevation = findInvoker(options.source, &user, &error);
    const Invoker* invoker = elevation == Elevation::ForUser ? &user : nullptr;
    // First, while the program still runs (it waits for our word): the
    // program started after the update needs its display, and pkexec passes
    // on none of it.
    if (invoker && !options.recoverOnly)
        user.session = sessionEnvironment(user, options.waitPid);
    // A recovery's caller waits for its end instead: the end of our output.
    if (!options.recoverOnly)
        handOver();
    if (elevation == Elevation::UnknownUser) {
        // Nothing of the user's can be touched safely: their log neither.
        logLine(error);
        return 1;
    }
    if (!options.logFile.isEmpty()) {
        logFd = invoker ? openLogAsUser(*invoker, options.logFile, &error)
                        : openLog(options.logFile, &error);
        if (logFd < 0)
            logLine(error);
    }
    for (const QString& note : processPlaceNotes())
        logLine(note);
    const QStringList missing =
        invoker && !options.program.isEmpty() ? missingSession(user) : QStringList();
    if (!missing.isEmpty())
        logLine(QStringLiteral("no %1 from process %2: the program is started without them")
                    .arg(missing.join(QStringLiteral(", ")))
                    .arg(options.waitPid));
    UpdaterOptions pinned = options;
    if (invoker && !pinOwnFolder(&pinned))
        return 1;
    if (options.recoverOnly) {
        const InstallRecovery recovery = recoverInstall(pinned.target);
        logLine(!recovery.found ? QStringLiteral("nothing to recover in %1").arg(pinned.target)
                : recovery.ok   ? recovery.what
                                : QStringLiteral("cannot recover: ") + recovery.error);
        return recovery.ok ? 0 : 1;
    }
    logLine(QStringLiteral("update from %1 into %2").arg(options.source, pinned.target));
    return update(pinned, invoker);
}
