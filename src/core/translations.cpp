#include "core/translations.h"

#include "core/globals.h"

#include <QFile>

#include <rapidjson/document.h>

namespace {

void loadTable(JSON& table, const QString& path)
{
    // A missing file reads as empty text, which does not parse: the table
    // keeps what it had.
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    table.setText(QString::fromUtf8(file.readAll()));
}

const JSON::Value* lookup(const JSON& table, const char* key, rapidjson::SizeType length)
{
    const JSON::Value* root = table.value();
    if (!root || !root->IsObject())
        return nullptr;
    const auto it = root->FindMember(JSON::Value(rapidjson::StringRef(key, length)));
    return it == root->MemberEnd() ? nullptr : &it->value;
}

QString translate(const char* key, int length)
{
    const auto size = rapidjson::SizeType(length);
    // A key present in the user's table wins even when its value is unusable.
    const JSON::Value* text = lookup(languageTable, key, size);
    if (!text)
        text = lookup(fallbackLanguageTable, key, size);
    if (!text)
        return QString::fromUtf8(key, length);
    return JSON::valueToString(*text, key);
}

} // namespace

void loadLanguageTable(const QString& path)
{
    loadTable(languageTable, path);
}

void loadFallbackLanguageTable(const QString& path)
{
    loadTable(fallbackLanguageTable, path);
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
