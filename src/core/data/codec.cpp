#include "core/data/codec.h"

#include "core/data/codecconstants.h"
#include "core/data/fileio.h"
#include "core/data/fileutil.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

using namespace edb;

struct Tables
{
    uchar encode[kRowCount][256];
    uchar decode[kRowCount][256];
    char tokenForward[128];
    char tokenInverse[128];
};

Tables g_tables;

quint32 tableSeed()
{
    // The seed is assembled from its two halves through a format text.
    const QString text = QStringLiteral("%1%2")
                             .arg(kTableSeed >> 16, 4, 16, QLatin1Char('0'))
                             .arg(kTableSeed & 0xFFFFu, 4, 16, QLatin1Char('0'));
    return text.toUInt(nullptr, 16);
}

void fillTables(Tables& t)
{
    quint32 state = tableSeed();
    for (auto& row : t.encode) {
        for (int v = 0; v < 256; ++v)
            row[v] = uchar(v);
        for (int p = 0; p < 256; ++p) {
            state = state * kTableMultiplier + kTableIncrement;
            std::swap(row[p], row[(state >> kTableShift) & 0xFFu]);
        }
    }
    for (int r = 0; r < kRowCount; ++r)
        for (int v = 0; v < 256; ++v)
            t.decode[r][t.encode[r][v]] = uchar(v);

    // Characters outside the token alphabet map to a blank, which the Base64
    // decoder skips.
    std::fill(std::begin(t.tokenForward), std::end(t.tokenForward), ' ');
    std::fill(std::begin(t.tokenInverse), std::end(t.tokenInverse), ' ');
    static_assert(sizeof(kBase64Alphabet) == sizeof(kTokenAlphabet), "token map is not 1:1");
    for (size_t i = 0; i + 1 < sizeof(kBase64Alphabet); ++i) {
        t.tokenForward[int(kBase64Alphabet[i])] = kTokenAlphabet[i];
        t.tokenInverse[int(kTokenAlphabet[i])] = kBase64Alphabet[i];
    }
}

const Tables& tables()
{
    buildEdbTables();
    return g_tables;
}

// Built before main, as every reader expects; the one-time guard also covers
// a codec call from another static initialiser that runs first.
const bool g_tablesBuiltAtStart = (buildEdbTables(), true);

quint32 timeSeed()
{
    return quint32(QDateTime::currentMSecsSinceEpoch());
}

quint32 advance(std::atomic<quint32>& state, quint32 multiplier, quint32 increment)
{
    quint32 old = state.load(std::memory_order_relaxed);
    quint32 next;
    do {
        next = old * multiplier + increment;
    } while (!state.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return next;
}

quint32 absolute(qint32 v)
{
    return quint32(std::llabs(qint64(v)));
}

void writeBigEndian32(char* out, quint32 v)
{
    out[0] = char(v >> 24);
    out[1] = char(v >> 16);
    out[2] = char(v >> 8);
    out[3] = char(v);
}

// Inputs at least this long copy their rows into one contiguous table first.
constexpr int kContiguousThreshold = 16 * 1024;
constexpr int kWordSize = 8;

// Large inputs: the rows in the order the bytes use them, copied into one
// table (with the first rows repeated at its end), so that eight bytes in a
// row read eight consecutive rows at fixed distances and are stored at once.
void substituteContiguous(const uchar* const* sequence, uchar* data, int length)
{
    alignas(64) uchar table[(kRowCount + kWordSize - 1) * 256];
    for (int j = 0; j < kRowCount + kWordSize - 1; ++j)
        std::memcpy(table + j * 256, sequence[j % kRowCount], 256);

    int row = 0;
    int i = 0;
    for (; i + kWordSize <= length; i += kWordSize) {
        const uchar* t = table + row * 256;
        const uchar* s = data + i;
        const quint64 word = quint64(t[s[0]]) | quint64(t[256 + s[1]]) << 8 |
                             quint64(t[512 + s[2]]) << 16 | quint64(t[768 + s[3]]) << 24 |
                             quint64(t[1024 + s[4]]) << 32 | quint64(t[1280 + s[5]]) << 40 |
                             quint64(t[1536 + s[6]]) << 48 | quint64(t[1792 + s[7]]) << 56;
        // Byte order of the word matches memory only on little-endian machines.
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            std::memcpy(data + i, &word, sizeof word);
        } else {
            for (int b = 0; b < kWordSize; ++b)
                data[i + b] = uchar(word >> (8 * b));
        }
        row += kWordSize;
        if (row >= kRowCount)
            row -= kRowCount;
    }
    for (; i < length; ++i) {
        data[i] = table[row * 256 + data[i]];
        if (++row == kRowCount)
            row = 0;
    }
}

void substitute(const uchar (*rows)[256], uchar* data, int length, uint rowOffset, int key)
{
    if (!data || length <= 0)
        return;
    // Two turns of the row sequence starting at the row offset, so that byte i
    // reads sequence[i mod kRowCount] without a modulo per byte.
    const uchar* sequence[2 * kRowCount];
    uchar order[kRowCount];
    if (key != 0)
        shuffleRows(order, kRowCount, key);
    for (int k = 0; k < kRowCount; ++k)
        sequence[k] = sequence[k + kRowCount] = rows[key != 0 ? order[k] : k];
    const uchar* const* run = sequence + rowOffset % kRowCount;

    if (length >= kContiguousThreshold) {
        substituteContiguous(run, data, length);
        return;
    }
    for (int i = 0; i < length; i += kRowCount) {
        const int n = std::min(kRowCount, length - i);
        uchar* block = data + i;
        for (int j = 0; j < n; ++j)
            block[j] = run[j][block[j]];
    }
}

// Undoes qCompress (a 4-byte big-endian length, then a zlib stream). The
// declared length is capped and is only an upper bound: the buffer grows with
// what the stream really produces, so a lying header costs no memory.
bool uncompressPayload(QByteArray& data, quint32 maxSize)
{
    if (data.size() < 4)
        return false;
    const quint32 declared = quint32(readBigEndian32(data, 0));
    if (declared > maxSize)
        return false;

    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(data.data() + 4);
    stream.avail_in = uInt(data.size() - 4);

    const quint32 firstGuess = quint32(std::min<qint64>(qint64(data.size()) * 4 + 1024, 1 << 20));
    QByteArray out(int(std::max<quint32>(std::min(declared, firstGuess), 1)), Qt::Uninitialized);
    int rc = Z_OK;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(out.data()) + stream.total_out;
        stream.avail_out = uInt(quint32(out.size()) - stream.total_out);
        rc = inflate(&stream, Z_FINISH);
        if (rc != Z_BUF_ERROR && rc != Z_OK)
            break;
        // Output space ran out: grow up to the declared length, no further.
        if (stream.avail_out != 0 || quint32(out.size()) >= declared)
            break;
        out.resize(int(std::min<qint64>(qint64(out.size()) * 2, declared)));
    }
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    if (rc != Z_STREAM_END || produced > declared)
        return false;
    out.truncate(int(produced));
    data = out;
    return true;
}

void tokenRowAndKey(quint32 checksum, uint& rowOffset, int& key)
{
    const quint32 a = absolute(qint32(checksum));
    rowOffset = a % kTokenRowModulus;
    key = int(a % kTokenKeyModulus);
}

} // namespace

void buildEdbTables()
{
    static const bool built = (fillTables(g_tables), true);
    Q_UNUSED(built);
}

quint32 edbChecksum(const char* data, int length)
{
    quint32 c = kChecksumStart;
    for (int i = 0; i < length; ++i)
        c = c * kChecksumMultiplier + quint32(qint32(qint8(data[i])));
    return c;
}

void shuffleRows(uchar* order, uint count, int seed)
{
    for (uint i = 0; i < count; ++i)
        order[i] = uchar(i);
    quint32 state = quint32(seed);
    for (uint i = 0; i < count; ++i) {
        state = state * kOrderMultiplier + kOrderIncrement;
        std::swap(order[i], order[((state >> kOrderShift) & kOrderMask) % count]);
    }
}

void scrambleBytes(uchar* data, int length, uint rowOffset, int key)
{
    substitute(tables().encode, data, length, rowOffset, key);
}

void unscrambleBytes(uchar* data, int length, uint rowOffset, int key)
{
    substitute(tables().decode, data, length, rowOffset, key);
}

int nextRandom15()
{
    static std::atomic<quint32> state{timeSeed()};
    return int((advance(state, kRandom15Multiplier, kRandom15Increment) >> 16) & 0x7FFFu);
}

qint32 nextRandom32()
{
    static std::atomic<quint32> state{timeSeed() ^ 0x9E3779B9u};
    return qint32(advance(state, kRandom32Multiplier, kRandom32Increment));
}

void encodeEdb(QByteArray& data, bool compress)
{
    const quint32 checksum = edbChecksum(data.constData(), data.size());
    const uint rowOffset = uint(nextRandom15()) % kRowCount;
    const quint16 key = quint16(absolute(nextRandom32()) % kKeyModulus);

    char mode = kModeStored;
    if (compress && data.size() >= kCompressThreshold) {
        data = qCompress(data, kCompressLevel);
        mode = kModeCompressed;
    }
    scrambleBytes(reinterpret_cast<uchar*>(data.data()), data.size(), rowOffset, key);

    char header[kHeaderSize];
    header[0] = mode;
    header[1] = char(rowOffset);
    header[2] = char(key >> 8);
    header[3] = char(key);
    writeBigEndian32(header + 4, checksum);
    data.prepend(header, kHeaderSize);
}

bool decodeEdb(QByteArray& data)
{
    return decodeEdb(data, kMaxUncompressedSize);
}

bool decodeEdb(QByteArray& data, quint32 maxSize)
{
    if (data.size() < kHeaderSize || qint8(data.at(1)) < 0 ||
        (data.at(0) != kModeCompressed && quint32(data.size() - kHeaderSize) > maxSize)) {
        data.clear();
        return false;
    }
    const char mode = data.at(0);
    const uint rowOffset = uchar(data.at(1));
    const int key = (uchar(data.at(2)) << 8) | uchar(data.at(3));
    const quint32 checksum = quint32(readBigEndian32(data, 4));

    unscrambleBytes(reinterpret_cast<uchar*>(data.data()) + kHeaderSize, data.size() - kHeaderSize,
                    rowOffset, key);
    data.remove(0, kHeaderSize);
    if (mode == kModeCompressed && !uncompressPayload(data, maxSize)) {
        data.clear();
        return false;
    }
    if (edbChecksum(data.constData(), data.size()) != checksum) {
        data.clear();
        return false;
    }
    return true;
}

QByteArray readEdbFile(const QString& path, bool resourceAware)
{
    return readEdbFile(path, resourceAware, kMaxUncompressedSize);
}

QByteArray readEdbFile(const QString& path, bool resourceAware, quint32 maxSize)
{
    QByteArray data = readFile(path);
    if (resourceAware && path.startsWith(QLatin1String(":res/")))
        return data;
    if (decodeEdb(data, maxSize))
        return data;
    // An in-place write cut short by a crash: what the file held before.
    data = readKeptFile(path);
    if (!data.isEmpty() && decodeEdb(data, maxSize))
        qWarning().noquote() << path + QLatin1String(" is incomplete; read its earlier content");
    return data;
}

bool writeEdbFile(QByteArray& data, const QString& path, bool compress)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        return false;
    return replaceFile(path, [&data, compress] {
        encodeEdb(data, compress);
        return data;
    });
}

bool writeEdbFile(const QByteArray& data, const QString& path, bool compress)
{
    QByteArray copy = data;
    return writeEdbFile(copy, path, compress);
}

QString encodeEdbString(const QString& text)
{
    QByteArray payload = text.toUtf8();
    const quint32 checksum = edbChecksum(payload.constData(), payload.size());
    uint rowOffset;
    int key;
    tokenRowAndKey(checksum, rowOffset, key);

    char mode = kModeStored;
    if (payload.size() >= kCompressThreshold) {
        payload = qCompress(payload, kCompressLevel);
        mode = kModeCompressed;
    }
    scrambleBytes(reinterpret_cast<uchar*>(payload.data()), payload.size(), rowOffset, key);

    char header[kTokenHeaderSize];
    header[0] = mode;
    writeBigEndian32(header + 1, checksum);
    payload.prepend(header, kTokenHeaderSize);

    QByteArray base64 = payload.toBase64();
    const Tables& t = tables();
    for (char& ch : base64)
        ch = t.tokenForward[uchar(ch) & 0x7F];
    return QString::fromLatin1(base64);
}

QString decodeEdbString(const QString& token)
{
    if (token.size() < 8)
        return QString();
    const Tables& t = tables();
    QByteArray base64(token.size(), Qt::Uninitialized);
    for (int i = 0; i < token.size(); ++i) {
        const ushort code = token.at(i).unicode();
        if (code >= 128)
            return QString();
        base64[i] = t.tokenInverse[code];
    }
    QByteArray bytes = QByteArray::fromBase64(base64);
    if (bytes.size() < kTokenHeaderSize)
        return QString();

    const char mode = bytes.at(0);
    const quint32 checksum = quint32(readBigEndian32(bytes, 1));
    uint rowOffset;
    int key;
    tokenRowAndKey(checksum, rowOffset, key);
    unscrambleBytes(reinterpret_cast<uchar*>(bytes.data()) + kTokenHeaderSize,
                    bytes.size() - kTokenHeaderSize, rowOffset, key);
    bytes.remove(0, kTokenHeaderSize);
    if (mode == kModeCompressed && !uncompressPayload(bytes, kMaxUncompressedSize))
        return QString();
    if (edbChecksum(bytes.constData(), bytes.size()) != checksum)
        return QString();
    return QString::fromUtf8(bytes);
}
