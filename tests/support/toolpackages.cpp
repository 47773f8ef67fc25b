#include "support/toolpackages.h"

#include "core/data/codec.h"
#include "core/data/codecconstants.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>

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

QByteArray zerosContainer(quint32 plainSize)
{
    // qCompress's form: the plain length, then a zlib stream. Run-length
    // matching packs zeros as tightly as the best level, much faster.
    QByteArray payload = bigEndian32(qint32(plainSize));
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15, 9, Z_RLE);
    const QByteArray zeros(1 << 20, '\0');
    char buffer[1 << 16];
    quint32 left = plainSize;
    do {
        const quint32 block = std::min<quint32>(left, quint32(zeros.size()));
        left -= block;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = block;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            payload.append(buffer, int(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (left > 0);
    deflateEnd(&stream);

    // Each zero byte multiplies the checksum: c * M^n.
    quint32 checksum = edb::kChecksumStart;
    quint32 factor = edb::kChecksumMultiplier;
    for (quint32 n = plainSize; n > 0; n >>= 1) {
        if (n & 1)
            checksum *= factor;
        factor *= factor;
    }
    // Row offset 0 and key 0: the rows in natural order.
    scrambleBytes(reinterpret_cast<uchar*>(payload.data()), payload.size(), 0, 0);
    QByteArray header(4, '\0');
    header[0] = edb::kModeCompressed;
    return header + bigEndian32(qint32(checksum)) + payload;
}

bool writeToolPackage(const QString& path, const QByteArray& fileBytes)
{
    return writeBytes(path, fileBytes);
}

} // namespace testsupport
