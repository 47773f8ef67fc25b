#include "core/data/translations.h"

#include "core/data/fileio.h"
#include "core/data/globals.h"

namespace {

QString translate(const char* key, int length)
{
    // A key present in the user's table wins even when its value is unusable.
    const JSON::Value* text = languageTable.member(key, length);
    if (!text)
        text = fallbackLanguageTable.member(key, length);
    if (!text)
        return QString::fromUtf8(key, length);
    return JSON::valueToString(*text, key);
}

} // namespace

// A missing or unreadable file reads as empty text, which does not parse: the
// table keeps what it had.
void loadLanguageTable(const QString& path)
{
    languageTable.setText(readTextFile(path));
}

void loadFallbackLanguageTable(const QString& path)
{
    fallbackLanguageTable.setText(readTextFile(path));
}

QString tr(const char* key)
{
    return key ? translate(key, int(qstrlen(key))) : QString();
}

QString tr(const QString& key)
{
    const QByteArray utf8 = key.toUtf8();
    return translate(utf8.constData(), utf8.size());
}

QString trWithArg(const QString& key, const QString& arg)
{
    return tr(key).replace(QLatin1String("S1"), arg);
}
