#include "platform/keyfile.h"

#include <QFile>
#include <QStringList>
#include <QTextCodec>

namespace platform {

KeyFile KeyFile::parse(const QByteArray& bytes)
{
    KeyFile file;
    // The codec's state drops a byte order mark and counts what is not UTF-8.
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    file.m_utf8 = state.invalidChars == 0 && state.remainingChars == 0;

    KeyFileGroup* group = nullptr;
    for (const QStringRef& rawLine : text.splitRef(QLatin1Char('\n'))) {
        const QStringRef line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            group = line.endsWith(QLatin1Char(']'))
                        ? &file.m_groups[line.mid(1, line.size() - 2).toString()]
                        : nullptr;
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (!group || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed().toString();
        if (!group->contains(key))
            group->insert(key, line.mid(equals + 1).trimmed().toString());
    }
    return file;
}

std::optional<KeyFile> KeyFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(file.readAll());
}

const KeyFileGroup* KeyFile::group(const QString& name) const
{
    const auto it = m_groups.constFind(name);
    return it == m_groups.cend() ? nullptr : &*it;
}

QString KeyFile::value(const QString& group, const QString& key) const
{
    const KeyFileGroup* keys = this->group(group);
    return keys ? keys->value(key) : QString();
}

QString localizedValue(const KeyFileGroup& group, const QString& key, const QString& locale)
{
    const QString name = locale.section(QLatin1Char('.'), 0, 0);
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
        const auto it = group.constFind(key + QLatin1Char('[') + suffix + QLatin1Char(']'));
        if (it != group.cend())
            return *it;
    }
    return group.value(key);
}

QString unescapeKeyFileString(const QString& value)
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

} // namespace platform
