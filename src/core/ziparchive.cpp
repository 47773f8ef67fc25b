#include "core/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVector>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace {

bool unsafeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
        (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return true;
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.contains(QStringLiteral(".."));
}

bool isLink(const QuaZipFileInfo64& info)
{
    // Unix mode in the high half of the external attributes.
    constexpr quint32 typeMask = 0170000;
    constexpr quint32 linkType = 0120000;
    return ((info.externalAttr >> 16) & typeMask) == linkType;
}

} // namespace

bool extractZipChecked(const QString& zipPath, const QString& folder, QString* error, qint64 maxBytes)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        *error = QStringLiteral("not a zip archive");
        return false;
    }
    QVector<QuaZipFileInfo64> entries;
    QSet<QString> names;
    qint64 declared = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            *error = QStringLiteral("damaged archive");
            return false;
        }
        if (unsafeName(info.name)) {
            *error = QStringLiteral("unsafe entry name: %1").arg(info.name);
            return false;
        }
        if (isLink(info)) {
            *error = QStringLiteral("link entry: %1").arg(info.name);
            return false;
        }
        const QString clean = QDir::cleanPath(info.name);
        if (names.contains(clean)) {
            *error = QStringLiteral("duplicate entry: %1").arg(info.name);
            return false;
        }
        names.insert(clean);
        declared += static_cast<qint64>(info.uncompressedSize);
        if (static_cast<qint64>(info.uncompressedSize) < 0 || declared > maxBytes) {
            *error = QStringLiteral("archive too large when unpacked");
            return false;
        }
        entries.append(info);
    }
    if (zip.getZipError() != 0) {
        *error = QStringLiteral("damaged archive");
        return false;
    }

    const QDir root(folder);
    const auto fail = [&](const QString& text) {
        *error = text;
        QDir(folder).removeRecursively();
        return false;
    };
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create %1").arg(folder));
    qint64 written = 0;
    for (const QuaZipFileInfo64& info : entries) {
        const QString to = root.absoluteFilePath(QDir::cleanPath(info.name));
        if (info.name.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(to))
                return fail(QStringLiteral("cannot create %1").arg(to));
            continue;
        }
        if (!zip.setCurrentFile(info.name))
            return fail(QStringLiteral("damaged archive"));
        QuaZipFile in(&zip);
        if (!in.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("damaged entry: %1").arg(info.name));
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile out(to);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("cannot write %1").arg(to));
        qint64 entryBytes = 0;
        char buffer[65536];
        for (;;) {
            const qint64 n = in.read(buffer, sizeof buffer);
            if (n < 0)
                return fail(QStringLiteral("damaged entry: %1").arg(info.name));
            if (n == 0)
                break;
            entryBytes += n;
            written += n;
            if (entryBytes > static_cast<qint64>(info.uncompressedSize) || written > maxBytes)
                return fail(QStringLiteral("entry larger than declared: %1").arg(info.name));
            if (out.write(buffer, n) != n)
                return fail(QStringLiteral("cannot write %1").arg(to));
        }
        in.close();
        if (in.getZipError() != 0 || entryBytes != static_cast<qint64>(info.uncompressedSize))
            return fail(QStringLiteral("damaged entry: %1").arg(info.name));
        // Keep the executable bit of programs in the update.
        const quint32 mode = info.externalAttr >> 16;
        if (mode & 0111)
            out.setPermissions(out.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                               QFileDevice::ExeOther);
    }
    return true;
}
