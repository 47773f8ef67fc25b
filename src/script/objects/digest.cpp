#include "script/objects/digest_p.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 readChunk = 64 * 1024;

} // namespace

QCryptographicHash::Algorithm hashAlgorithm(const QString& type)
{
    using H = QCryptographicHash;
    static const struct
    {
        const char* name;
        H::Algorithm algorithm;
    } names[] = {
        {"Md4", H::Md4},
        {"Md5", H::Md5},
        {"Sha1", H::Sha1},
        {"Sha224", H::Sha224},
        {"Sha256", H::Sha256},
        {"Sha384", H::Sha384},
        {"Sha512", H::Sha512},
        {"Keccak_224", H::Keccak_224},
        {"Keccak_256", H::Keccak_256},
        {"Keccak_384", H::Keccak_384},
        {"Keccak_512", H::Keccak_512},
        {"RealSha3_224", H::RealSha3_224},
        {"RealSha3_256", H::RealSha3_256},
        {"RealSha3_384", H::RealSha3_384},
        {"RealSha3_512", H::RealSha3_512},
        {"Sha3_224", H::RealSha3_224},
        {"Sha3_256", H::RealSha3_256},
        {"Sha3_384", H::RealSha3_384},
        {"Sha3_512", H::RealSha3_512},
    };
    for (const auto& n : names) {
        if (type.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.algorithm;
    }
    return H::Md5;
}

QByteArray hexDigest(const QString& type, const QByteArray& data)
{
    return QCryptographicHash::hash(data, hashAlgorithm(type)).toHex();
}

QByteArray hexFileDigest(const QString& type, const QString& path)
{
    // Only regular files: opening a pipe would wait for a writer.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(hashAlgorithm(type));
    // A file that grows while it is read (a log) is hashed as it was.
    qint64 left = file.size();
    QByteArray chunk(int(readChunk), Qt::Uninitialized);
    while (left > 0) {
        const qint64 got = file.read(chunk.data(), qMin(left, readChunk));
        if (got < 0)
            return QByteArray();
        if (got == 0)
            break;
        hash.addData(chunk.constData(), int(got));
        left -= got;
    }
    return hash.result().toHex();
}
