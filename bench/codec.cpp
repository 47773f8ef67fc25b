// Throughput of the storage codec on one 8 MiB buffer: memcpy as the ceiling,
// the byte substitution alone, zlib alone, and the whole encode and decode.
//
// The substitution reads a table keyed by each byte and its position: one
// dependent load per byte, which does not vectorise, so memcpy is no bound
// for it. Its bound is the plainest table substitution, one 256-byte table
// for every byte, timed in the same run: the substitution should stay within
// 1.5 times that. Encoding with compression should cost at most 15% more
// than zlib alone (the substitution is noise next to zlib there).

#include "core/data/codec.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>

namespace {

constexpr int kBufferSize = 8 * 1024 * 1024;

// Text-like data that compresses about as well as settings and catalogues.
QByteArray makeBuffer()
{
    QRandomGenerator random(20211027);
    static const char* const words[] = {"\"name\":", "\"id\":",   "\"icon\":", "2001,",
                                        "\"Clip\",", "{",         "}",         "[",
                                        "]",         "\"time\":", "true,",     " "};
    QByteArray buffer;
    buffer.reserve(kBufferSize);
    while (buffer.size() < kBufferSize) {
        buffer += words[random.bounded(int(std::size(words)))];
        if (random.bounded(8) == 0)
            buffer += QByteArray::number(random.generate());
    }
    buffer.truncate(kBufferSize);
    return buffer;
}

// Best of a few runs, in seconds.
double timeBest(int runs, const std::function<void()>& work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray source = makeBuffer();
    const double mb = double(source.size()) / (1024.0 * 1024.0);

    QByteArray target(source.size(), Qt::Uninitialized);
    const double memcpySeconds = timeBest(
        20, [&] { std::memcpy(target.data(), source.constData(), size_t(source.size())); });

    QByteArray scrambled = source;
    const double scrambleSeconds = timeBest(20, [&] {
        scrambleBytes(reinterpret_cast<uchar*>(scrambled.data()), scrambled.size(), 17, 4242);
    });

    // The floor: one table for every position.
    uchar plainTable[256];
    for (int i = 0; i < 256; ++i)
        plainTable[i] = uchar(i * 167 + 13);
    QByteArray plain = source;
    const double plainSeconds = timeBest(20, [&] {
        uchar* bytes = reinterpret_cast<uchar*>(plain.data());
        for (int i = 0, n = plain.size(); i < n; ++i)
            bytes[i] = plainTable[bytes[i]];
    });

    QByteArray compressed;
    const double compressSeconds = timeBest(3, [&] { compressed = qCompress(source, 9); });

    QByteArray container;
    const double encodeSeconds = timeBest(3, [&] {
        container = source;
        encodeEdb(container, true);
    });

    QByteArray decoded;
    bool ok = true;
    const double decodeSeconds = timeBest(5, [&] {
        decoded = container;
        ok = decodeEdb(decoded) && ok;
    });
    if (!ok || decoded != source) {
        std::fprintf(stderr, "decode did not give the source back\n");
        return 1;
    }

    const auto row = [mb](const char* name, double seconds, double reference, const char* of) {
        std::printf("%-28s %9.1f MB/s   %6.3fx %s\n", name, mb / seconds, seconds / reference, of);
    };
    std::printf("buffer %.0f MiB, compressed to %.1f%%\n", mb,
                100.0 * double(compressed.size()) / double(source.size()));
    row("memcpy", memcpySeconds, memcpySeconds, "memcpy time");
    row("one-table substitution", plainSeconds, memcpySeconds, "memcpy time");
    row("scrambleBytes", scrambleSeconds, memcpySeconds, "memcpy time");
    row("qCompress(9)", compressSeconds, compressSeconds, "qCompress time");
    row("encodeEdb(compress)", encodeSeconds, compressSeconds, "qCompress time");
    row("decodeEdb", decodeSeconds, memcpySeconds, "memcpy time");

    const bool scrambleOk = scrambleSeconds <= 1.5 * plainSeconds;
    const bool encodeOk = encodeSeconds <= 1.15 * compressSeconds;
    std::printf("row\tcodec: byte substitution, 8 MiB (ms)\t%.2f\t%.2f\t%.2f\t"
                "<= 1.5x one-table substitution\t%s\n",
                scrambleSeconds * 1e3, plainSeconds * 1e3, scrambleSeconds / plainSeconds,
                scrambleOk ? "yes" : "no");
    std::printf("row\tcodec: encode with compression, 8 MiB (ms)\t%.2f\t%.2f\t%.2f\t"
                "<= 1.15x zlib alone\t%s\n",
                encodeSeconds * 1e3, compressSeconds * 1e3, encodeSeconds / compressSeconds,
                encodeOk ? "yes" : "no");
    return 0;
}
