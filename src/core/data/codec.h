#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The storage container: an 8-byte header (big-endian fields) followed by the
// payload, compressed with qCompress (mode 2) or stored (mode 1), and
// scrambled byte by byte through the codec's substitution rows.
struct EdbHeader
{
    quint8 mode = 1;      // 1 stored, 2 compressed
    qint8 rowOffset = 0;  // 0..126 when written; negative is invalid
    quint16 key = 0;      // 0: rows in natural order
    quint32 checksum = 0; // edbChecksum of the plain payload
};

// Turns plain bytes into a container, in place. Compresses when asked and the
// data is 128 bytes or longer.
void encodeEdb(QByteArray& data, bool compress);
// Turns a container into its payload, in place; on failure clears the array
// and returns false.
bool decodeEdb(QByteArray& data);
// The same for a payload the caller expects to be at most `maxSize` bytes: a
// container that declares more fails at once, before anything is inflated.
bool decodeEdb(QByteArray& data, quint32 maxSize);

// The decoded payload of a container file; empty when the file is missing,
// unreadable or does not decode. A file an in-place write left incomplete
// gives the content kept aside before that write (core/data/fileutil.h). With `resourceAware` a
// path starting with
// ":res/" is returned as read (the resources are stored plain).
QByteArray readEdbFile(const QString& path, bool resourceAware = true);
// The same for content the caller expects to be at most `maxSize` bytes.
QByteArray readEdbFile(const QString& path, bool resourceAware, quint32 maxSize);
// Encodes `data` in place and writes it (replaceFile); false, with a
// warning, when the file cannot be written.
bool writeEdbFile(QByteArray& data, const QString& path, bool compress);
// The same for a value the caller does not need back.
bool writeEdbFile(const QByteArray& data, const QString& path, bool compress);

// File-name-safe tokens for short texts: the same text always gives the same
// token. decodeEdbString gives "" for anything that is no token.
QString encodeEdbString(const QString& text);
QString decodeEdbString(const QString& token);

// The codec's building blocks, exposed for tests and the benchmark.
quint32 edbChecksum(const char* data, int length);
void scrambleBytes(uchar* data, int length, uint rowOffset, int key);
void unscrambleBytes(uchar* data, int length, uint rowOffset, int key);
void shuffleRows(uchar* order, uint count, int seed);
int nextRandom15();
qint32 nextRandom32();
void buildEdbTables();
