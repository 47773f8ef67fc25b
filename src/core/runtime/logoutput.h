#pragma once

#include <QByteArray>
#include <QString>
#include <QTime>
#include <QtGlobal>

class QMessageLogContext;

// The program's log lines, one per Qt message, on standard output and, once
// setLogFile() named one, in a log file of the data folder:
//   long form   "hh:mm:ss.zzz [file:line] L/Class#function: message"
//   short form  "hh:mm:ss.zzz [N/A] L/: message"   (no source known)
// Scripts' console lines show the name the script was evaluated with, and a
// script names another source by starting a message with "<source>@@@".

// The Qt message handler; install it first thing in main.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& msg);

// Also appends every line to `path` (created with its folder; a file above a
// few MiB is moved aside to "<path>.1" first, and again when it grows that
// large). False, with a warning, when the file cannot be opened; standard
// output goes on either way. An empty path stops the file output.
bool setLogFile(const QString& path);

// Where a line logged with logDebug comes from; the program's own callers
// pass an empty one, which gives the short form.
struct LogContext
{
    int line = 0;
    const char* file = nullptr;
    const char* function = nullptr;
};

// One debug line; a format holding "%" is first expanded printf-style with
// the arguments into at most 511 bytes.
void logDebug(const LogContext& context, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// The function's name in a signature: what stands before the first "(",
// every blank starting the name again, "::" written "#", at most 64
// characters. Writes it into `out` (room for 65 bytes) and returns `out`.
const char* shortFunctionName(char* out, const char* signature);

// The line for one message (with its "\n"), encoded as standard output
// wants it; empty for a message type without a level letter.
QByteArray formatLogLine(QtMsgType type, const QMessageLogContext& context, const QString& msg,
                         const QTime& time);

// `text` cut to at most `max` UTF-16 units, one less where the cut would
// split a surrogate pair.
QString cutText(const QString& text, int max);
