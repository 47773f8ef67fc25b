#include "catalog/catalogpage.h"

#include "core/data/codec.h"
#include "core/data/json.h"
#include "core/data/listfilters.h"
#include "core/data/paths.h"
#include "match/pinyin.h"
#include "net/nethelper.h"

#include <QFile>
#include <QtDebug>

#include <rapidjson/document.h>

#include <limits>

namespace {

qint32 memberInt(const JSON& object, const char* key)
{
    const JSON::Value* value = object.member(key, int(qstrlen(key)));
    return value ? qint32(JSON::toInt64(*value, 0)) : 0;
}

// An app id the service may send: an integer that fits 32 bits.
bool isSaneId(const JSON::Value* id)
{
    if (!id)
        return false;
    if (id->IsInt())
        return true;
    if (id->IsString()) {
        bool ok = false;
        const qint64 n = QString::fromUtf8(id->GetString()).toLongLong(&ok, 10);
        return ok && n >= std::numeric_limits<qint32>::min() &&
               n <= std::numeric_limits<qint32>::max();
    }
    return false;
}

bool refuse(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

QString memberText(const JSON& object, const char* key)
{
    const JSON::Value* value = object.member(key, int(qstrlen(key)));
    return value ? JSON::valueToString(*value, "") : QString();
}

int documentRevision(const JSON& document)
{
    if (!document.isObject() || !document.contains("id"))
        return -1;
    return memberInt(document, "id");
}

bool parseCatalogueDocument(const QByteArray& text, JSON& document)
{
    document.setText(QString::fromUtf8(text));
    return document.isObject();
}

bool decodeServiceDocument(QByteArray& bytes)
{
    return decodeEdb(bytes, quint32(maxDocumentBytes));
}

bool readServiceDocument(const QByteArray& container, JSON& document)
{
    QByteArray payload = container;
    return decodeServiceDocument(payload) && parseCatalogueDocument(payload, document);
}

QString edbCachePath(const QString& name)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    QString file = encodeEdbString(dot < 0 ? name : name.left(dot));
    if (dot >= 0)
        file += QLatin1Char('.') + name.section(QLatin1Char('.'), 1, 1);
    return QStringLiteral("%1/edb/%2").arg(dataDirPath(), file);
}

bool readAppsIds(const JSON& ext, QList<int>& ids, QString* error)
{
    ids.clear();
    const JSON list = ext.get("appsId");
    if (!list.isArray())
        return true;
    if (list.size() > maxCataloguePages)
        return refuse(error, QStringLiteral("%1 pages").arg(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        const JSON::Value* element = list.at(i).value();
        ids.append(element && element->IsNumber() ? int(JSON::toInt64(*element, 0)) : 0);
    }
    return true;
}

qint32 appsIdHash(const QList<int>& ids)
{
    quint32 h = 0;
    for (const int id : ids)
        h = h * 31u + quint32(id);
    return qint32(h);
}

QString catalogueLanguage(const JSON& ext, const QString& localeName, const QString& languageCode)
{
    const QStringList languages = ext.getStringList("lang");
    for (const QString& language : languages) {
        if (language == localeName || language == languageCode)
            return language;
    }
    return QStringLiteral("en");
}

QString appIconReference(const QString& icon, int id)
{
    const QString own = QStringLiteral("%1.svg").arg(id);
    if (icon.isEmpty())
        return own;
    if (icon == QLatin1String("@")) {
        const QString builtIn = QStringLiteral(":res/svg/%1.svg").arg(id);
        return QFile::exists(builtIn) ? builtIn : own;
    }
    return icon;
}

bool parseAppsPage(const JSON& page, QVector<AppInfo>& apps, QString* error)
{
    const JSON groups = page.get("group");
    const JSON entries = groups.at(0).get("apps");
    if (!entries.isArray())
        return refuse(error, QStringLiteral("no apps"));
    if (entries.size() > maxPageEntries)
        return refuse(error, QStringLiteral("%1 entries").arg(entries.size()));

    QVector<AppInfo> parsed;
    parsed.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const JSON entry = entries.at(i);
        if (!entry.isObject())
            return refuse(error, QStringLiteral("entry %1 is no object").arg(i));
        if (!matchesPlatform(entry))
            continue;
        if (!isSaneId(entry.member("id", 2)))
            return refuse(error, QStringLiteral("entry %1 has no usable id").arg(i));

        AppInfo info;
        info.id = memberInt(entry, "id");
        info.desc = memberText(entry, "desc");
        info.name = memberText(entry, "name");
        const QStringList tags = entry.getStringList("tag");
        int longest = qMax(info.name.size(), info.desc.size());
        for (const QString& tag : tags)
            longest = qMax(longest, tag.size());
        if (longest > maxCatalogueText)
            return refuse(error, QStringLiteral("entry %1 has a text of %2").arg(i).arg(longest));

        const QString initials = toPinyinInitials(info.name);
        if (initials.size() > 1)
            info.keys.append(initials);
        info.pinyin = toPinyin(info.name);
        info.require = memberInt(entry, "require");
        info.ver = entry.contains("ver") ? memberText(entry, "ver") : QStringLiteral("1.0");
        info.time = memberInt(entry, "time");
        info.icon = appIconReference(memberText(entry, "icon"), info.id);
        info.keys.append(tags);
        parsed.append(info);
    }
    apps += parsed;
    return true;
}
