#include "core/fonts.h"

#include <QFontDatabase>

QStringList chineseFontFamilies()
{
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("Droid Sans Fallback")};
}

QString firstInstalledFamily(const QStringList& preferred, const QStringList& installed)
{
    for (const QString& family : preferred) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return QString();
}

QString chineseFontFamily()
{
    return firstInstalledFamily(chineseFontFamilies(),
                                QFontDatabase().families(QFontDatabase::SimplifiedChinese));
}
