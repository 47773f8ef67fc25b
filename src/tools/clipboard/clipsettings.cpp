#include "tools/clipboard/clipsettings.h"

#include "core/data/json.h"

#include <algorithm>

namespace {

int clampInt(qint64 value, int low, int high)
{
    return int(std::clamp<qint64>(value, low, high));
}

} // namespace

QStringList defaultClipTypes()
{
    return {QStringLiteral("text/plain"), QStringLiteral("text/html"),
            QStringLiteral("text/uri-list"), QStringLiteral("image"),
            QStringLiteral("rich text format")};
}

ClipboardSettings readClipboardSettings(const JSON& config)
{
    ClipboardSettings s;
    s.types = defaultClipTypes();
    if (!config.isObject())
        return s;
    s.enabled = config.getInt64("on", 1) == 1;
    s.maxCount = clampInt(config.getInt64("maxCount", 128), ClipboardSettings::minCount,
                          ClipboardSettings::maxCountLimit);
    s.maxDataSize = clampInt(config.getInt64("maxDataSize", 10), ClipboardSettings::minDataSize,
                             ClipboardSettings::maxDataSizeLimit);
    if (config.contains("types"))
        s.types = config.getStringList("types");
    s.types = withoutDuplicates(s.types);
    return s;
}

int clampedCount(const QString& text)
{
    return clampInt(text.trimmed().toLongLong(), ClipboardSettings::minCount,
                    ClipboardSettings::maxCountLimit);
}

int clampedDataSize(const QString& text)
{
    return clampInt(text.trimmed().toLongLong(), ClipboardSettings::minDataSize,
                    ClipboardSettings::maxDataSizeLimit);
}

QStringList withoutDuplicates(const QStringList& list)
{
    QStringList out;
    for (const QString& entry : list) {
        if (!out.contains(entry))
            out << entry;
    }
    return out;
}
