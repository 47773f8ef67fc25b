#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// The hash algorithm a script names ("Md5", "sha256", "Sha3_512", ...),
// compared without case; MD5 for a name it does not know.
QCryptographicHash::Algorithm hashAlgorithm(const QString& type);

// The digest of `data` in lower-case hexadecimal.
QByteArray hexDigest(const QString& type, const QByteArray& data);

// The digest of a file's content, read piece by piece (never whole), up to
// the size the file had when it was opened. Empty when the file cannot be
// opened or a read fails.
QByteArray hexFileDigest(const QString& type, const QString& path);
