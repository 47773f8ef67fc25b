#include "catalog/desktopentry.h"

#include "core/data/fileutil.h"
#include "core/data/globals.h"
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTextCodec>

namespace {

const QLatin1String mainGroup("[Desktop Entry]");

// Longest file name part we write, in UTF-8 bytes; the file system allows 255
// with the suffix.
constexpr int maxFileNameBytes = 200;

// Undoes the escapes of a string value. Other backslash pairs stay as they
// are: the Exec quoting rule reads them next.
QString unescapeStringValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(i + 1);
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            out += c;
            out += next;
        }
        ++i;
    }
    return out;
}

// The keys of the main group; the first of a repeated key counts.
std::optional<QHash<QString, QString>> mainGroupKeys(const QString& text)
{
    QHash<QString, QString> keys;
    bool seenMain = false;
    bool inMain = false;
    for (const QStringRef& rawLine : text.splitRef(QLatin1Char('\n'))) {
        const QStringRef line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inMain = line == mainGroup && !seenMain;
            seenMain = seenMain || inMain;
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (!inMain || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed().toString();
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed().toString());
    }
    if (!seenMain)
        return std::nullopt;
    return keys;
}

// The value of a localised key: lang_COUNTRY@MODIFIER, lang_COUNTRY,
// lang@MODIFIER, lang, then the key itself.
QString localized(const QHash<QString, QString>& keys, const QString& key, const QString& locale)
{
    QString name = locale.section(QLatin1Char('.'), 0, 0);
    QString modifier;
    const int at = locale.indexOf(QLatin1Char('@'));
    if (at >= 0)
        modifier = locale.mid(at);
    const QString lang = name.section(QLatin1Char('_'), 0, 0);
    QStringList tries;
    if (name.contains(QLatin1Char('_'))) {
        if (!modifier.isEmpty())
            tries << name + modifier;
        tries << name;
    }
    if (!modifier.isEmpty())
        tries << lang + modifier;
    if (!lang.isEmpty())
        tries << lang;
    for (const QString& suffix : qAsConst(tries)) {
        const auto it = keys.constFind(key + QLatin1Char('[') + suffix + QLatin1Char(']'));
        if (it != keys.cend())
            return unescapeStringValue(*it);
    }
    return unescapeStringValue(keys.value(key));
}

bool isTrue(const QHash<QString, QString>& keys, const char* key)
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
    QTextCodec::ConverterState state;
    const QString decoded =
        QTextCodec::codecForName("UTF-8")->toUnicode(text.constData(), text.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return std::nullopt;
    const auto keys = mainGroupKeys(decoded);
    if (!keys || keys->value(QStringLiteral("Type")) != QLatin1String("Application") ||
        isTrue(*keys, "Hidden"))
        return std::nullopt;

    const QString language = !locale.isEmpty()       ? locale
                             : !localeName.isEmpty() ? localeName
                                                     : QLocale::system().name();
    DesktopEntry entry;
    entry.name = localized(*keys, QStringLiteral("Name"), language);
    entry.icon = localized(*keys, QStringLiteral("Icon"), language);
    entry.workDir = unescapeStringValue(keys->value(QStringLiteral("Path")));
    entry.terminal = isTrue(*keys, "Terminal");
    entry.noDisplay = isTrue(*keys, "NoDisplay");
    const auto command = parseExecValue(unescapeStringValue(keys->value(QStringLiteral("Exec"))),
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
    QString text = mainGroup + QLatin1Char('\n');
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
