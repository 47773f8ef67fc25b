#include "search/index/ignorerules.h"

#include "search/index/walkdirectory_p.h"

#include <QFileInfo>

namespace {

// Names with these endings are kept whatever they look like: programs,
// installers and scripts often carry a hash or a version in their name.
const QLatin1String keptSuffixes[] = {
    QLatin1String(".exe"),     QLatin1String(".msi"), QLatin1String(".vbs"),
    QLatin1String(".cmd"),     QLatin1String(".bat"), QLatin1String(".reg"),
    QLatin1String(".desktop"), QLatin1String(".sh"),  QLatin1String(".AppImage"),
    QLatin1String(".deb"),     QLatin1String(".run"),
};

bool hasKeptSuffix(QStringView name)
{
    for (const QLatin1String& suffix : keptSuffixes) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool endsWithAny(QStringView text, const QStringList& suffixes)
{
    for (const QString& suffix : suffixes) {
        if (text.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// `path` gives the folder's whole path, asked for only by "/parent/name" entries.
template <typename Path>
bool isIgnoredDirName(QStringView name, const Path& path, const QStringList& names)
{
    for (const QString& entry : names) {
        if (name.compare(entry, Qt::CaseInsensitive) == 0)
            return true;
        // "/target/classes" names a folder by the end of its path.
        if (entry.startsWith(QLatin1Char('/')) && path().endsWith(entry, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The length of the name up to its first ".".
qsizetype baseNameLength(QStringView name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name.size() : dot;
}

template <typename Path>
bool isIgnored(QStringView name, const Path& path, bool isFile, const IgnoreRules& rules)
{
    if (name.isEmpty())
        return false;
    if (isFile) {
        if (rules.ignoreFileDot && name.startsWith(QLatin1Char('.')))
            return true;
        if (endsWithAny(name, rules.ignoreFileTypes))
            return true;
    } else {
        if (rules.ignoreDirDot && name.startsWith(QLatin1Char('.')))
            return true;
        if (isIgnoredDirName(name, path, rules.ignoreDirNames))
            return true;
    }
    return rules.ignoreMeanless && isMeaninglessName(name, isFile);
}

} // namespace

bool isMeaninglessName(QStringView name, bool isFile)
{
    if (name.isEmpty())
        return false;
    // Every "true" below is kept back by a kept suffix, which is only
    // looked for then.
    const auto meaningless = [name] { return !hasKeptSuffix(name); };
    const bool digitFirst = name.at(0) >= QLatin1Char('0') && name.at(0) <= QLatin1Char('9');
    const int separatorThreshold = digitFirst ? 32 : 48;
    const int fileThreshold = digitFirst ? 24 : 32;
    const int folderThreshold = digitFirst ? 32 : 48;

    bool digit = false, lower = false, upper = false, separator = false, underscore = false,
         equals = false;
    int dots = 0;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        // Any character beyond ASCII, a space or a NUL makes a name people chose.
        if (u == 0 || u > 0x80 || u == ' ')
            return false;
        if (u >= '0' && u <= '9')
            digit = true;
        else if (u >= 'a' && u <= 'z')
            lower = true;
        else if (u >= 'A' && u <= 'Z')
            upper = true;
        else if (u == '-')
            separator = true;
        else if (u == '_')
            separator = underscore = true;
        else if (u == '.')
            ++dots;
        else if (u == '=')
            equals = true;
    }
    if (dots > 1 || (underscore && dots > 0))
        return false;

    const qsizetype length = baseNameLength(name);
    if (isFile && dots == 0 && length > 24)
        return meaningless();
    if (equals && length >= 32)
        return meaningless();
    if (!digit)
        return false;
    const bool mixedCase = lower && upper;
    if (separator)
        return length >= separatorThreshold && !mixedCase && meaningless();
    if (length < (isFile ? fileThreshold : folderThreshold))
        return false;
    if (mixedCase)
        return length >= 64 && meaningless();
    return meaningless();
}

bool isIgnoredName(const QString& name, const QString& path, bool isFile, const IgnoreRules& rules)
{
    return isIgnored(
        name, [&path]() -> const QString& { return path; }, isFile, rules);
}

bool isIgnoredPath(const QFileInfo& item, bool isFile, const IgnoreRules& rules)
{
    const QString name = item.fileName();
    // The full path is only needed for "/parent/name" entries of folders.
    return isIgnoredName(name, isFile ? QString() : item.filePath(), isFile, rules);
}

bool isIgnoredItem(const WalkItem& item, const IgnoreRules& rules)
{
    return isIgnored(
        item.name, [&item] { return item.filePath(); }, item.isFile, rules);
}
