#include "platform/urlscheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcUrlScheme, "brimlet.urlscheme")

const QString defaultsGroup = QStringLiteral("[Default Applications]");

QString readUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Replaces the file with `text` unless it holds exactly that already.
bool writeWhenChanged(const QString& path, const QString& text)
{
    if (QFileInfo::exists(path) && readUtf8(path) == text)
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit())
        return true;
    qCWarning(lcUrlScheme) << "cannot write" << path << file.errorString();
    return false;
}

bool isGroupHeader(const QString& line)
{
    return line.trimmed().startsWith(QLatin1Char('['));
}

QString keyOf(const QString& line)
{
    const int equals = line.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : line.left(equals).trimmed();
}

} // namespace

QString urlHandlerDesktopId(const QString& scheme)
{
    return scheme + QLatin1String("-url-handler.desktop");
}

QString urlHandlerEntryPath(const QString& scheme)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QLatin1String("/applications/") + urlHandlerDesktopId(scheme);
}

QString mimeAppsListPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1String("/mimeapps.list");
}

QString urlHandlerEntry(const QString& scheme, const QString& name, const QString& exec)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2 %u\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "MimeType=x-scheme-handler/%3;\n")
        .arg(name, exec, scheme);
}

QString withDefaultApplication(const QString& text, const QString& mimeType,
                               const QString& desktopId)
{
    const QString entry = mimeType + QLatin1Char('=') + desktopId + QLatin1Char(';');
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end leaves an empty last element: it comes back at the end.
    if (text.isEmpty() || text.endsWith(QLatin1Char('\n')))
        lines.removeLast();

    int group = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed() == defaultsGroup) {
            group = i;
            break;
        }
    }
    if (group < 0) {
        if (!lines.isEmpty() && !lines.constLast().trimmed().isEmpty())
            lines << QString();
        lines << defaultsGroup << entry;
    } else {
        int end = group + 1;
        while (end < lines.size() && !isGroupHeader(lines.at(end)))
            ++end;
        int found = -1;
        int lastFilled = group;
        for (int i = group + 1; i < end; ++i) {
            if (!lines.at(i).trimmed().isEmpty())
                lastFilled = i;
            if (found < 0 && keyOf(lines.at(i)) == mimeType)
                found = i;
        }
        if (found >= 0)
            lines[found] = entry;
        else
            lines.insert(lastFilled + 1, entry);
    }
    // Written back with a final line end, as the file's format asks.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool registerUrlScheme(const QString& scheme, const QString& name, const QString& exec)
{
    const bool entryWritten =
        writeWhenChanged(urlHandlerEntryPath(scheme), urlHandlerEntry(scheme, name, exec));
    const QString listPath = mimeAppsListPath();
    const QString list = readUtf8(listPath);
    const QString updated = withDefaultApplication(
        list, QLatin1String("x-scheme-handler/") + scheme, urlHandlerDesktopId(scheme));
    const bool listWritten = updated == list || writeWhenChanged(listPath, updated);
    return entryWritten && listWritten;
}

} // namespace platform
