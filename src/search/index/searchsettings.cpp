#include "search/index/searchsettings.h"

#include "core/data/json.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <rapidjson/document.h>

namespace {

const char* const keyIgnoreFileDot = "ignoreFileDot";
const char* const keyIgnoreDirDot = "ignoreDirDot";
const char* const keyIgnoreMeanless = "ignoreMeanless";
const char* const keyFuzzySearch = "fuzzySearch";
const char* const keyIgnoreFileTypes = "ignoreFileTypes";
const char* const keyIgnoreDirNames = "ignoreDirNames";
const char* const keySearchList = "searchList";
const char* const keyFavoriteList = "favoriteList";

// Scopes from this position on in the saved list start disabled.
constexpr int maxEnabledScopes = 64;

const JSON::Value* member(const JSON::Value* object, const char* key)
{
    if (!object || !object->IsObject())
        return nullptr;
    const auto it = object->FindMember(key);
    return it == object->MemberEnd() ? nullptr : &it->value;
}

// On exactly when the stored value reads as the integer 1; absent is on.
bool readFlag(const JSON& config, const char* key)
{
    const JSON::Value* value = member(config.value(), key);
    return !value || JSON::toInt64(*value, 0) == 1;
}

// The strings of a list; anything else in it is dropped, and so is an empty
// text, which as a file type would leave out every file.
QStringList readList(const JSON& config, const char* key, const QStringList& fallback,
                     bool unique = true)
{
    const JSON::Value* value = member(config.value(), key);
    if (!value)
        return fallback;
    QStringList list;
    if (value->IsArray()) {
        for (const JSON::Value& element : value->GetArray()) {
            if (element.IsString() && element.GetStringLength() > 0)
                list.append(QString::fromUtf8(element.GetString(), int(element.GetStringLength())));
        }
    }
    if (unique)
        list.removeDuplicates();
    return list;
}

bool readInt(const JSON::Value* object, const char* key, int& out)
{
    const JSON::Value* value = member(object, key);
    if (!value)
        return false;
    out = int(JSON::toInt64(*value, out));
    return true;
}

bool startsWithDigit(const QString& text)
{
    return !text.isEmpty() && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
}

ScopePtr defaultScope(const QList<ScopePtr>& scopes, const QString& text)
{
    if (!startsWithDigit(text))
        return nullptr;
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok || id == 0)
        return nullptr;
    for (const ScopePtr& scope : scopes) {
        if (scope->defaultId == id)
            return scope;
    }
    return nullptr;
}

void restoreScope(const JSON::Value& element, int position, QList<ScopePtr>& scopes,
                  const std::function<bool(const QString&)>& canRead)
{
    const JSON::Value* pathValue = member(&element, "path");
    const QString text = pathValue ? JSON::valueToString(*pathValue, "") : QString();
    if (text.isEmpty())
        return;
    ScopePtr scope = defaultScope(scopes, text);
    const bool isDefault = scope != nullptr;
    if (!isDefault) {
        scope = std::make_shared<SearchScope>(text);
        scope->removable = true;
    }
    int on = 0;
    QMutexLocker locker(&scope->stateLock);
    readInt(&element, "depth", scope->depth);
    readInt(&element, "type", scope->type);
    if (readInt(&element, "on", on))
        scope->enabled = on == 1 && canRead(scope->path);
    if (position >= maxEnabledScopes)
        scope->enabled = false;
    locker.unlock();
    if (isDefault)
        return;
    for (const ScopePtr& other : qAsConst(scopes)) {
        if (*other == *scope) {
            qDebug().noquote().nospace() << "duplicated path " << scope->path;
            return;
        }
    }
    scopes.append(scope);
}

} // namespace

SearchSettings readSearchSettings(const JSON& config)
{
    SearchSettings settings;
    IgnoreRules& rules = settings.rules;
    rules.ignoreFileDot = readFlag(config, keyIgnoreFileDot);
    rules.ignoreDirDot = readFlag(config, keyIgnoreDirDot);
    rules.ignoreMeanless = readFlag(config, keyIgnoreMeanless);
    settings.fuzzySearch = readFlag(config, keyFuzzySearch);
    rules.ignoreFileTypes = readList(config, keyIgnoreFileTypes, rules.ignoreFileTypes);
    rules.ignoreDirNames = readList(config, keyIgnoreDirNames, rules.ignoreDirNames);
    return settings;
}

void restoreSavedScopes(const JSON& config, QList<ScopePtr>& scopes,
                        const std::function<bool(const QString&)>& canRead)
{
    const JSON::Value* list = member(config.value(), keySearchList);
    if (list && list->IsArray()) {
        int position = 0;
        for (const JSON::Value& element : list->GetArray()) {
            if (element.IsObject())
                restoreScope(element, position, scopes, canRead);
            ++position;
        }
    }
    for (int i = scopes.size() - 1; i > 0; --i) {
        for (int j = 0; j < i; ++j) {
            if (*scopes[j] == *scopes[i]) {
                qDebug().noquote().nospace() << "duplicated path " << scopes[i]->path;
                scopes.removeAt(i);
                break;
            }
        }
    }
}

void writeSearchSettings(JSON& config, const SearchSettings& settings,
                         const QList<ScopePtr>& scopes, const QStringList& favoritePaths)
{
    QStringList favorites;
    for (const QString& path : favoritePaths) {
        if (!path.isEmpty())
            favorites.append(path);
    }
    config.put(keyFavoriteList, favorites);

    if (scopes.isEmpty()) {
        config.remove(keySearchList);
    } else {
        QJsonArray list;
        for (const ScopePtr& scope : scopes) {
            QMutexLocker locker(&scope->stateLock);
            QJsonObject element;
            if (scope->defaultId)
                element.insert(QStringLiteral("path"), scope->defaultId);
            else
                element.insert(QStringLiteral("path"), scope->path);
            element.insert(QStringLiteral("depth"), scope->depth);
            element.insert(QStringLiteral("type"), scope->type);
            element.insert(QStringLiteral("on"), scope->enabled ? 1 : 0);
            list.append(element);
        }
        config.put(keySearchList, JSON(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    }

    const IgnoreRules& rules = settings.rules;
    config.put(keyIgnoreFileTypes, rules.ignoreFileTypes);
    config.put(keyIgnoreDirNames, rules.ignoreDirNames);
    const std::pair<const char*, bool> flags[] = {
        {keyIgnoreFileDot, rules.ignoreFileDot},
        {keyIgnoreDirDot, rules.ignoreDirDot},
        {keyIgnoreMeanless, rules.ignoreMeanless},
        {keyFuzzySearch, settings.fuzzySearch},
    };
    for (const auto& [key, on] : flags) {
        if (readFlag(config, key) != on)
            config.put(key, on);
    }
}

bool hasFavoriteList(const JSON& config)
{
    return config.contains(keyFavoriteList);
}

QStringList readFavoriteList(const JSON& config)
{
    return readList(config, keyFavoriteList, QStringList(), false);
}
