#include "core/data/settingsfile.h"

#include "core/data/codec.h"
#include "core/data/json.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QtDebug>

namespace {

// Files that gave no document and could not be kept aside: written over,
// they would be lost.
QMutex heldMutex;
QSet<QString> heldFiles;

// Moves the file to the first free "<path>.broken<n>"; false when it stays.
bool keepAside(const QString& path)
{
    for (int n = 1; n < 100; ++n) {
        const QString aside =
            path + QLatin1String(".broken") + (n > 1 ? QString::number(n) : QString());
        const QFileInfo info(aside);
        if (info.exists() || info.isSymLink())
            continue;
        // A rename needs no space: it works on a full disk too.
        if (!QFile::rename(path, aside))
            return false;
        qWarning().noquote() << path + QLatin1String(" gives no settings; kept as ") + aside;
        return true;
    }
    return false;
}

} // namespace

bool mayWriteSettingsFile(const QString& path)
{
    const QMutexLocker locker(&heldMutex);
    return !heldFiles.contains(QFileInfo(path).absoluteFilePath());
}

bool readSettingsFile(JSON& config, const QString& path)
{
    config.setText(QStringLiteral("null"));
    const QByteArray bytes = readEdbFile(path, true);
    if (!bytes.isEmpty())
        config.setText(QString::fromUtf8(bytes));
    if (config.isObject())
        return true;
    config.setText(QStringLiteral("null"));
    // A missing or empty file holds nothing to lose; resources are never written.
    const QFileInfo info(path);
    if (path.startsWith(QLatin1Char(':')) || !info.exists() || info.size() == 0)
        return false;
    if (!keepAside(path)) {
        qWarning().noquote() << path + QLatin1String(" gives no settings and cannot be kept aside: "
                                                     "it is not written in this run");
        const QMutexLocker locker(&heldMutex);
        heldFiles.insert(info.absoluteFilePath());
    }
    return false;
}

bool writeSettingsFile(const QString& text, const QString& path)
{
    if (!mayWriteSettingsFile(path)) {
        qWarning().noquote() << path + QLatin1String(" not written: it was unreadable");
        return false;
    }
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
