#include "platform/autostart.h"

#include "platform/filewrite.h"
#include "platform/keyfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcAutostart, "brimlet.autostart")

// Characters that make the Desktop Entry rules ask for a quoted argument.
const QString reservedCharacters = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

bool needsQuotes(const QString& argument)
{
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument) {
        if (reservedCharacters.contains(c))
            return true;
    }
    return false;
}

QString argumentText(const QString& argument, bool quote)
{
    QString text;
    if (quote) {
        text += QLatin1Char('"');
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                text += QLatin1Char('\\');
            text += c;
        }
        text += QLatin1Char('"');
    } else {
        text = argument;
    }
    text.replace(QLatin1Char('%'), QLatin1String("%%"));
    // The escapes of a string value come after the quoting rule.
    return escapeDesktopString(text);
}

} // namespace

QString escapeDesktopString(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case ' ':
            out += out.isEmpty() ? QLatin1String("\\s") : QLatin1String(" ");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString autostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1String("/autostart/brimlet.desktop");
}

QString execLine(const QString& program, const QStringList& arguments)
{
    QString line = argumentText(program, true);
    for (const QString& argument : arguments)
        line += QLatin1Char(' ') + argumentText(argument, needsQuotes(argument));
    return line;
}

QString readExecValue(const QString& path)
{
    const auto file = KeyFile::read(path);
    return file ? file->value(QStringLiteral("Desktop Entry"), QStringLiteral("Exec")) : QString();
}

bool setAutostartEntry(bool on, const QString& exec)
{
    const QString path = autostartEntryPath();
    if (!on) {
        if (!QFileInfo::exists(path))
            return true;
        if (!QFile::remove(path)) {
            qCWarning(lcAutostart) << "cannot remove" << path;
            return false;
        }
        return true;
    }
    if (QFileInfo::exists(path) && readExecValue(path) == exec)
        return true;

    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray text = QByteArrayLiteral("[Desktop Entry]\n"
                                              "Type=Application\n"
                                              "Name=Brimlet\n"
                                              "Exec=") +
                            exec.toUtf8() +
                            QByteArrayLiteral("\n"
                                              "Terminal=false\n"
                                              "X-GNOME-Autostart-enabled=true\n");
    QString error;
    if (replaceFile(path, text, &error))
        return true;
    qCWarning(lcAutostart) << "cannot write" << path << error;
    return false;
}

} // namespace platform
