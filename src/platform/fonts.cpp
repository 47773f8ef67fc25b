#include "platform/fonts.h"

#include <QFontDatabase>

namespace platform {

QStringList cjkFamilyPreferences()
{
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("Droid Sans Fallback")};
}

QString chooseCjkFamily(const QStringList& installed)
{
    for (const QString& preferred : cjkFamilyPreferences()) {
        for (const QString& family : installed) {
            if (family.contains(preferred, Qt::CaseInsensitive))
                return preferred;
        }
    }
    return {};
}

QStringList installedCjkFamilies()
{
    return QFontDatabase().families(QFontDatabase::SimplifiedChinese);
}

} // namespace platform
