#include "searchfixtures.h"
#include "match/pinyin.h"
#include "search/index/indexentry.h"

#include <QSet>

namespace searchtest {

IndexSnapshotPtr indexOfNames(const QStringList& names, const QString& folder,
                              const QStringList& programs)
{
    IndexBuilder builder({folder});
    const QSet<QString> isProgram(programs.cbegin(), programs.cend());
    for (const QString& name : names) {
        IndexEntry entry;
        entry.name = name;
        entry.filePath = folder + QLatin1Char('/') + name;
        entry.pinyin = toPinyin(name);
        const QString initials = toPinyinInitials(name);
        if (initials.size() > 1)
            entry.keys.insert(initials);
        entry.isApp = isProgram.contains(name);
        builder.add(entry, folder);
    }
    return builder.finish();
}

} // namespace searchtest
