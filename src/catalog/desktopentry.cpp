#include "catalog/desktopentry.h"

#include "core/data/fileutil.h"
#include "core/data/globals.h"
#include "platform/autostart.h"
#include "platform/keyfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

const QLatin1String mainGroup("Desktop Entry");

// Longest file name part we write, in UTF-8 bytes; the file system allows 255
// with the suffix.
constexpr int maxFileNameBytes = 200;

bool isTrue(const platform::KeyFileGroup& keys, const char* key)
{
    return keys.value(QLatin1String(key)) == QLatin1String("true");
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}

} // namespace

std::optional<QStringList> parseExecValue(const QString& exec, const QString& name,
                                          const QString& icon, const QString& path)
{
    QStringList args;
    QString current;
    bool inArgument = false;
    bool hasText = false; // a quoted or literal part: the argument stays even when empty
    bool quoted = false;
    const auto finish = [&] {
        if (inArgument && (hasText || !current.isEmpty()))
            args << current;
        current.clear();
        inArgument = hasText = false;
    };
    const int n = exec.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = exec.at(i);
        if (!quoted &&
            (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n'))) {
            finish();
            continue;
        }
        inArgument = true;
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            hasText = true;
        } else if (c == QLatin1Char('\\') && i + 1 < n) {
            const QChar next = exec.at(i + 1);
            // Inside quotes only " ` $ \ are escaped; outside, any character.
            if (!quoted || QStringLiteral("\"`$\\").contains(next)) {
                current += next;
                ++i;
            } else {
                current += c;
            }
            hasText = true;
        } else if (c == QLatin1Char('%')) {
            if (i + 1 == n)
                return std::nullopt;
            const QChar code = exec.at(++i);
            switch (code.unicode()) {
            case '%':
                current += code;
                hasText = true;
                break;
            case 'f':
            case 'F':
            case 'u':
            case 'U': // no files or URLs to pass
            case 'd':
            case 'D':
            case 'n':
            case 'N':
            case 'v':
            case 'm': // deprecated
                break;
            case 'i': {
                const bool alone = current.isEmpty() && !hasText && !quoted &&
                                   (i + 1 == n || exec.at(i + 1).isSpace());
                if (alone && !icon.isEmpty())
                    args << QStringLiteral("--icon") << icon;
                else if (!alone)
                    current += icon;
                break;
            }
            case 'c':
                current += name;
                break;
            case 'k':
                current += path;
                break;
            default:
                return std::nullopt;
            }
        } else {
            current += c;
            hasText = true;
        }
    }
    if (quoted)
        return std::nullopt;
    finish();
    if (args.isEmpty() || args.first().isEmpty())
        return std::nullopt;
    return args;
}

std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& text, const QString& path,
                                              const QString& locale)
{
    if (text.size() > maxDesktopEntrySize)
        return std::nullopt;
    const platform::KeyFile file = platform::KeyFile::parse(text);
    const platform::KeyFileGroup* keys = file.group(mainGroup);
    if (!file.isUtf8() || !keys ||
        keys->value(QStringLiteral("Type")) != QLatin1String("Application") ||
        isTrue(*keys, "Hidden"))
        return std::nullopt;

    const QString language = !locale.isEmpty()       ? locale
                             : !localeName.isEmpty() ? localeName
                                                     : QLocale::system().name();
    DesktopEntry entry;
    entry.name = platform::unescapeKeyFileString(
        platform::localizedValue(*keys, QStringLiteral("Name"), language));
    entry.icon = platform::unescapeKeyFileString(
        platform::localizedValue(*keys, QStringLiteral("Icon"), language));
    entry.workDir = platform::unescapeKeyFileString(keys->value(QStringLiteral("Path")));
    entry.terminal = isTrue(*keys, "Terminal");
    entry.noDisplay = isTrue(*keys, "NoDisplay");
    const auto command =
        parseExecValue(platform::unescapeKeyFileString(keys->value(QStringLiteral("Exec"))),
                       entry.name, entry.icon, path);
    if (command)
        entry.command = *command;
    return entry;
}

std::optional<DesktopEntry> readDesktopEntry(const QString& path, const QString& locale)
{
    QFile file(path);
    if (file.size() > maxDesktopEntrySize || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read one byte more than allowed, so that a file that grew is refused too.
    return parseDesktopEntry(file.read(maxDesktopEntrySize + 1), path, locale);
}

QByteArray desktopEntryText(const QString& name, const QString& exec, const QString& icon)
{
    QString text = QStringLiteral("[Desktop Entry]\n");
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Name=") + platform::escapeDesktopString(name) + QLatin1Char('\n');
    text += QLatin1String("Exec=") + exec + QLatin1Char('\n');
    if (!icon.isEmpty())
        text += QLatin1String("Icon=") + platform::escapeDesktopString(icon) + QLatin1Char('\n');
    text += QLatin1String("Terminal=false\n");
    return text.toUtf8();
}

bool writeDesktopEntry(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Desktops start only shortcuts marked executable.
    return replaceFile(path, text, nullptr,
                       QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

QString shortcutFileName(const QString& name, const QString& fallback)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (isControl(c))
            continue;
        if (c == QLatin1Char('/'))
            out += QLatin1Char('_');
        else if (c != QLatin1Char('.') || !out.endsWith(QLatin1Char('.')))
            out += c;
    }
    while (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char(' ')))
        out.remove(0, 1);
    out = out.trimmed();
    while (out.toUtf8().size() > maxFileNameBytes) {
        out.chop(1);
        if (!out.isEmpty() && out.at(out.size() - 1).isHighSurrogate())
            out.chop(1);
    }
    return out.isEmpty() ? fallback : out;
}
