#include "platform/urlscheme.h"

#include "platform/filewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcUrlScheme, "brimlet.urlscheme")

const QByteArray defaultsGroup = QByteArrayLiteral("[Default Applications]");

// The file's bytes; empty for a missing file. False when the file is there
// but cannot be read.
bool readBytes(const QString& path, QByteArray* bytes)
{
    bytes->clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// Replaces the file with `bytes` unless it holds exactly those already.
bool writeWhenChanged(const QString& path, const QByteArray& bytes)
{
    QByteArray old;
    if (QFileInfo::exists(path) && readBytes(path, &old) && old == bytes)
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (replaceFile(path, bytes, &error))
        return true;
    qCWarning(lcUrlScheme) << "cannot write" << path << error;
    return false;
}

bool isGroupHeader(const QByteArray& line)
{
    return line.trimmed().startsWith('[');
}

QByteArray keyOf(const QByteArray& line)
{
    const int equals = line.indexOf('=');
    return equals < 0 ? QByteArray() : line.left(equals).trimmed();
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

QByteArray withDefaultApplication(const QByteArray& text, const QString& mimeType,
                                  const QString& desktopId)
{
    // The file is the user's: it is edited as bytes, so every line but ours
    // stays byte for byte, whatever its encoding.
    const QByteArray key = mimeType.toUtf8();
    const QByteArray entry = key + '=' + desktopId.toUtf8() + ';';
    QList<QByteArray> lines = text.split('\n');
    // A final line end leaves an empty last element: it comes back at the end.
    if (text.isEmpty() || text.endsWith('\n'))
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
            lines << QByteArray();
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
            if (found < 0 && keyOf(lines.at(i)) == key)
                found = i;
        }
        if (found >= 0)
            lines[found] = entry;
        else
            lines.insert(lastFilled + 1, entry);
    }
    // Written back with a final line end, as the file's format asks.
    return lines.join('\n') + '\n';
}

bool registerUrlScheme(const QString& scheme, const QString& name, const QString& exec)
{
    const bool entryWritten =
        writeWhenChanged(urlHandlerEntryPath(scheme), urlHandlerEntry(scheme, name, exec).toUtf8());
    const QString listPath = mimeAppsListPath();
    QByteArray list;
    if (!readBytes(listPath, &list)) {
        // Written from nothing, it would lose every default the user chose.
        qCWarning(lcUrlScheme) << "cannot read" << listPath;
        return false;
    }
    const QByteArray updated = withDefaultApplication(
        list, QLatin1String("x-scheme-handler/") + scheme, urlHandlerDesktopId(scheme));
    const bool listWritten = updated == list || writeWhenChanged(listPath, updated);
    return entryWritten && listWritten;
}

} // namespace platform
