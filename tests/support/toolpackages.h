#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace testsupport {

// One named entry of a tool package.
using PackageEntry = QPair<QByteArray, QByteArray>;

// The plain (decoded) bytes of a tool package: 4 lead bytes, the header's
// length and text, then each entry as name length, name, data length, data,
// all lengths 32-bit big-endian.
QByteArray toolPackagePayload(const QByteArray& header, const QList<PackageEntry>& entries);

// The same as a package file holds it: encoded with the storage codec.
QByteArray toolPackageFile(const QByteArray& header, const QList<PackageEntry>& entries);

// A package file for app `appId` with a plain header and the given entries.
QByteArray toolPackageFile(int appId, const QList<PackageEntry>& entries,
                           const QByteArray& extraHeader = QByteArray());

// Writes a package file, creating its folder; false when it cannot.
bool writeToolPackage(const QString& path, const QByteArray& fileBytes);

// A 32-bit big-endian length field.
QByteArray bigEndian32(qint32 value);

// A storage container holding `plainSize` zero bytes, compressed as well as
// the format allows (256 MiB take 255 KiB), with a checksum that matches: a
// decode bomb as the service could send it.
QByteArray zerosContainer(quint32 plainSize);

} // namespace testsupport
