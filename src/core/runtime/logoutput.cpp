#include "core/runtime/logoutput.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QtDebug>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The category the script engine logs console messages in; it names a
// script by a URL of the name it was evaluated with ("file:base.js").
constexpr char scriptCategory[] = "js";
constexpr char scriptUrlScheme[] = "file:";

constexpr int maxSourceLength = 63;
constexpr int maxFunctionLength = 64;
constexpr int logDebugBufferSize = 512;
// A log file above this size is moved aside, so the data folder never fills up.
constexpr qint64 maxLogFileBytes = 4 * 1024 * 1024;

// The log file. Only system calls touch it, under the mutex: nothing in here
// may log, or a failing write would call the handler again.
QMutex fileMutex;
int fileDescriptor = -1;
QByteArray filePath;
qint64 fileBytes = 0;

// Set while this thread formats or writes a line: a message raised from in
// there is dropped instead of recursing.
thread_local bool inHandler = false;

char levelLetter(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 'D';
    case QtWarningMsg:
        return 'W';
    case QtCriticalMsg:
        return 'E';
    case QtFatalMsg:
        return 'F';
    case QtInfoMsg:
        return 'I';
    }
    return 0;
}

int openAppend(const QByteArray& path)
{
    return ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

// Moves a full log file aside and starts a new one; under fileMutex.
void rotateLocked()
{
    ::close(fileDescriptor);
    const QByteArray old = filePath + ".1";
    ::rename(filePath.constData(), old.constData());
    fileDescriptor = openAppend(filePath);
    fileBytes = 0;
}

void writeToFile(const QByteArray& line)
{
    QMutexLocker lock(&fileMutex);
    if (fileDescriptor < 0)
        return;
    if (fileBytes + line.size() > maxLogFileBytes)
        rotateLocked();
    if (fileDescriptor < 0)
        return;
    // A full disk loses the line, nothing more.
    const ssize_t written = ::write(fileDescriptor, line.constData(), size_t(line.size()));
    if (written > 0)
        fileBytes += written;
}

void writeLine(const QByteArray& line)
{
    if (line.isEmpty())
        return;
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    writeToFile(line);
}

// The part of a path after its last "/" or "\".
QByteArray fileNamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return QByteArray(name);
}

} // namespace

QString cutText(const QString& text, int max)
{
    if (text.size() <= max)
        return text;
    int end = max;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

const char* shortFunctionName(char* out, const char* signature)
{
    int length = 0;
    for (const char* p = signature; p && *p && *p != '('; ++p) {
        if (*p == ' ') {
            length = 0;
        } else if (p[0] == ':' && p[1] == ':') {
            if (length < maxFunctionLength)
                out[length++] = '#';
            ++p;
        } else if (length < maxFunctionLength) {
            out[length++] = *p;
        }
    }
    out[length] = '\0';
    return out;
}

QByteArray formatLogLine(QtMsgType type, const QMessageLogContext& context, const QString& msg,
                         const QTime& time)
{
    const char letter = levelLetter(type);
    if (!letter)
        return {};
    const QByteArray stamp = time.toString(QStringLiteral("hh:mm:ss.zzz")).toLocal8Bit();
    if (!context.file || !context.function) {
        return stamp + " [N/A] " + letter + "/: " + msg.toLocal8Bit() + '\n';
    }
    const bool fromScript = context.category && std::strcmp(context.category, scriptCategory) == 0;
    QByteArray file(context.file);
    if (fromScript && file.startsWith(scriptUrlScheme))
        file.remove(0, int(std::strlen(scriptUrlScheme)));
    QString source = QString::fromUtf8(fileNamePart(file.constData()));
    QString message = msg;
    // A script's console message may name its source itself (the prelude
    // does): "<source>@@@<message>".
    if (source.isEmpty() || fromScript) {
        const int at = msg.indexOf(QLatin1String("@@@"));
        if (at >= 1) {
            source = msg.left(at);
            message = msg.mid(at + 3);
        }
    }
    char function[maxFunctionLength + 1];
    shortFunctionName(function, context.function);
    return stamp + " [" + cutText(source, maxSourceLength).toLocal8Bit() + ':' +
           QByteArray::number(context.line) + "] " + letter + '/' + QByteArray(function) + ": " +
           message.toLocal8Bit() + '\n';
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    if (inHandler)
        return;
    inHandler = true;
    writeLine(formatLogLine(type, context, msg, QTime::currentTime()));
    inHandler = false;
}

bool setLogFile(const QString& path)
{
    int previous = -1;
    bool opened = true;
    int error = 0;
    {
        QMutexLocker lock(&fileMutex);
        previous = fileDescriptor;
        fileDescriptor = -1;
        filePath = QFile::encodeName(path);
        fileBytes = 0;
        if (!path.isEmpty()) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            fileDescriptor = openAppend(filePath);
            struct stat info = {};
            if (fileDescriptor >= 0 && ::fstat(fileDescriptor, &info) == 0)
                fileBytes = info.st_size;
            if (fileBytes > maxLogFileBytes / 2 && fileDescriptor >= 0)
                rotateLocked();
            opened = fileDescriptor >= 0;
            error = errno;
        }
    }
    if (previous >= 0)
        ::close(previous);
    if (!opened)
        qWarning().noquote() << "cannot open the log file" << path << ":" << std::strerror(error);
    return opened;
}

void logDebug(const LogContext& context, const char* format, ...)
{
    if (inHandler || !format)
        return;
    char buffer[logDebugBufferSize];
    const char* text = format;
    if (std::strchr(format, '%')) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        text = buffer;
    }
    const QMessageLogContext qtContext(context.file, context.line, context.function, nullptr);
    inHandler = true;
    writeLine(
        formatLogLine(QtDebugMsg, qtContext, QString::fromLocal8Bit(text), QTime::currentTime()));
    inHandler = false;
}
