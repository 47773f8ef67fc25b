#include "core/settingsfile.h"

#include "core/codec.h"
#include "core/json.h"

#include <QtDebug>

bool writeSettingsFile(const QString& text, const QString& path)
{
    const QByteArray utf8 = text.toUtf8();
    const JSON parsed(utf8);
    if (!parsed.isObject() && !parsed.isArray()) {
        qWarning().noquote() << path + QLatin1String(" not written: its text is no JSON document");
        return false;
    }
    if (!writeEdbFile(utf8, path, true))
        return false;
    if (readEdbFile(path, false) != utf8) {
        qWarning().noquote() << path + QLatin1String(" does not read back as written");
        return false;
    }
    return true;
}
