#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace platform {

// The key files of the desktop: desktop entries, mimeapps.list. Lines of
// "[Group]" and "key=value", "#" comment lines, blank lines. Every reader of
// such a file goes through here, so that all read a file alike.
//
// Each line is trimmed, and so are a key and its value around "=". Keys
// before the first group and lines that are neither a group nor a key are
// left out; so are the lines after a group line without its "]". The first
// value of a key in a group counts; a group written twice is one group.
// Localized keys ("Name[zh_CN]") are keys of their own.

// A group's keys and their values as written: escapes not undone.
using KeyFileGroup = QHash<QString, QString>;

class KeyFile final
{
public:
    // The file's text, UTF-8; a leading byte order mark is dropped.
    static KeyFile parse(const QByteArray& bytes);
    // Nothing for a file that cannot be read.
    static std::optional<KeyFile> read(const QString& path);

    // False when the text was not UTF-8 throughout; such bytes read as U+FFFD.
    bool isUtf8() const { return m_utf8; }
    // The group named `name` (without brackets); null when there is none.
    const KeyFileGroup* group(const QString& name) const;
    // The value of `key` in `group`; a null string when either is missing.
    QString value(const QString& group, const QString& key) const;

private:
    QHash<QString, KeyFileGroup> m_groups;
    bool m_utf8 = true;
};

// The value of a localized key for `locale` ("lang_COUNTRY.ENCODING@MODIFIER"):
// key[lang_COUNTRY@MODIFIER], key[lang_COUNTRY], key[lang@MODIFIER],
// key[lang], then the key itself; null when none is there.
QString localizedValue(const KeyFileGroup& group, const QString& key, const QString& locale);

// A string value with its escapes undone: \s \n \t \r \\. Other backslash
// pairs stay as they are: an Exec value's quoting rule reads them next.
QString unescapeKeyFileString(const QString& value);

} // namespace platform
