#include "core/data/listfilters.h"

#include "core/data/json.h"

void removeDuplicates(QStringList& list)
{
    // Keeps the first occurrence of each text in its place.
    list.removeDuplicates();
}

bool matchesPlatform(const JSON& item)
{
    if (!item.isObject() || !item.contains("match1"))
        return true;
    const QString match = item.getString(QStringLiteral("match1"), QString());
    return !match.contains(QLatin1String("@mac")) && !match.contains(QLatin1String("@win64"));
}
