#include "support/toolpackages.h"

#include "core/codec.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

QByteArray bigEndian32(qint32 value)
{
    const auto v = quint32(value);
    QByteArray bytes(4, '\0');
    bytes[0] = char(v >> 24);
    bytes[1] = char(v >> 16);
    bytes[2] = char(v >> 8);
    bytes[3] = char(v);
    return bytes;
}

QByteArray toolPackagePayload(const QByteArray& header, const QList<PackageEntry>& entries)
{
    QByteArray bytes = bigEndian32(0x42504B31); // lead bytes, never read
    bytes += bigEndian32(header.size()) + header;
    for (const PackageEntry& e : entries)
        bytes += bigEndian32(e.first.size()) + e.first + bigEndian32(e.second.size()) + e.second;
    return bytes;
}

QByteArray toolPackageFile(const QByteArray& header, const QList<PackageEntry>& entries)
{
    QByteArray bytes = toolPackagePayload(header, entries);
    encodeEdb(bytes, true);
    return bytes;
}

QByteArray toolPackageFile(int appId, const QList<PackageEntry>& entries,
                           const QByteArray& extraHeader)
{
    QByteArray header = "{\"id\":" + QByteArray::number(appId) + ",\"name\":\"Tool " +
                        QByteArray::number(appId) + "\",\"ver\":\"1.0\"";
    if (!extraHeader.isEmpty())
        header += "," + extraHeader;
    header += "}";
    return toolPackageFile(header, entries);
}

bool writeToolPackage(const QString& path, const QByteArray& fileBytes)
{
    return writeBytes(path, fileBytes);
}

} // namespace testsupport
