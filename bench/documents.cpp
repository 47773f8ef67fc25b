// Outside data at its caps: a catalogue page and a plain service document of
// 8 MiB decoded and parsed, a tool package of 64 MiB decoded and parsed, the
// 255 KiB decode bomb (256 MiB of zeros) refused by each, and a damaged
// 147-byte archive refused, beside the zip library walking it alone. Each
// figure is the median of a few runs, in milliseconds of wall and of
// processor time.

#include "benchstats.h"

#include "catalog/catalogpage.h"
#include "core/data/appinfo.h"
#include "core/data/codec.h"
#include "core/data/json.h"
#include "core/data/ziparchive.h"
#include "net/nethelper.h"
#include "script/host/toolpackage.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QVector>

#include <quazip/quazip.h>

#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

QByteArray bigEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
    return b;
}

QByteArray littleEndian(quint32 v, int width)
{
    QByteArray b(width, '\0');
    for (int i = 0; i < width; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

// Words that look like descriptions, so that the text compresses as real
// documents do rather than as one repeated letter.
QByteArray words(QRandomGenerator& random, int length)
{
    static const char* const list[] = {
        "tool ",   "fast ", "notes ", "clip ",  "image ", "text ",  "search ", "convert ",
        "colour ", "file ", "daily ", "timer ", "list ",  "quick ", "web ",    "format "};
    QByteArray out;
    while (out.size() < length)
        out += list[random.bounded(16)];
    out.truncate(length);
    return out;
}

// An apps page of exactly `size` bytes: entries with names, descriptions and
// tags, then padding inside the last description.
QByteArray appsPage(qint64 size)
{
    QRandomGenerator random(20261215);
    QByteArray page = "{\"id\":3,\"group\":[{\"apps\":[";
    const QByteArray end = "]}]}";
    int id = 3000;
    while (page.size() + 600 + end.size() < size) {
        if (id > 3000)
            page += ',';
        page += "{\"id\":" + QByteArray::number(id++) + ",\"name\":\"" + words(random, 20) +
                "\",\"desc\":\"" + words(random, 500) + "\",\"ver\":\"1.2\",\"tag\":[\"" +
                words(random, 10) + "\"]}";
    }
    page += ",{\"id\":" + QByteArray::number(id) + ",\"name\":\"last\",\"desc\":\"";
    page += QByteArray(int(size - page.size() - 3 - end.size()), 'x') + "\"}" + end;
    return page;
}

// A package of exactly `size` bytes: scripts and layouts of a megabyte each.
QByteArray package(qint64 size)
{
    QRandomGenerator random(20261216);
    const QByteArray header = "{\"id\":2001,\"name\":\"Big\"}";
    QByteArray out = bigEndian32(0) + bigEndian32(quint32(header.size())) + header;
    for (int n = 0; out.size() < size; ++n) {
        const QByteArray name = "part" + QByteArray::number(n) + ".js";
        const qint64 room = size - out.size() - 8 - name.size();
        const QByteArray data = words(random, int(std::min<qint64>(room, 1 << 20)));
        out += bigEndian32(quint32(name.size())) + name + bigEndian32(quint32(data.size())) + data;
    }
    return out;
}

QByteArray packed(QByteArray plain)
{
    encodeEdb(plain, true);
    return plain;
}

// The 255 KiB bomb: 256 MiB of zeros, checksum and all.
QByteArray zerosBomb()
{
    const quint32 size = 256u << 20;
    QByteArray payload = bigEndian32(size);
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15, 9, Z_RLE);
    const QByteArray zeros(1 << 20, '\0');
    char buffer[1 << 16];
    for (int block = 0; block < 256; ++block) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = uInt(zeros.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, block == 255 ? Z_FINISH : Z_NO_FLUSH);
            payload.append(buffer, int(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    scrambleBytes(reinterpret_cast<uchar*>(payload.data()), payload.size(), 0, 0);
    return QByteArray(1, '\2') + QByteArray(7, '\0') + payload;
}

// One stored entry whose directory entry claims 0xFFFF bytes of extra field
// and whose end record claims 0xFFFF bytes of comment.
QByteArray damagedArchive()
{
    const QByteArray name = "brimlet-update/readme.txt";
    const QByteArray data = "hello";
    const quint32 crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    QByteArray zip = littleEndian(0x04034b50, 4) + littleEndian(10, 2) + littleEndian(0, 2) +
                     littleEndian(0, 2) + littleEndian(0, 4) + littleEndian(crc, 4) +
                     littleEndian(quint32(data.size()), 4) + littleEndian(quint32(data.size()), 4) +
                     littleEndian(quint32(name.size()), 2) + littleEndian(0, 2) + name + data;
    const int directory = zip.size();
    zip += littleEndian(0x02014b50, 4) + littleEndian(0x031e, 2) + littleEndian(10, 2) +
           littleEndian(0, 2) + littleEndian(0, 2) + littleEndian(0, 4) + littleEndian(crc, 4) +
           littleEndian(quint32(data.size()), 4) + littleEndian(quint32(data.size()), 4) +
           littleEndian(quint32(name.size()), 2) + littleEndian(0xFFFF, 2) + littleEndian(0, 2) +
           littleEndian(0, 2) + littleEndian(0, 2) + littleEndian(0, 4) + littleEndian(0, 4) + name;
    const int directorySize = zip.size() - directory;
    zip += littleEndian(0x06054b50, 4) + littleEndian(0, 2) + littleEndian(0, 2) +
           littleEndian(1, 2) + littleEndian(1, 2) + littleEndian(quint32(directorySize), 4) +
           littleEndian(quint32(directory), 4) + littleEndian(0xFFFF, 2);
    return zip;
}

// The thread's processor time: on a loaded machine the wall time says more
// about the other processes than about the work.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs `work` a few times and prints the median wall and processor times and
// whether its last run gave what was expected.
void line(const char* what, int runs, const bool& ok, const std::function<void()>& work)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        work();
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    std::printf("%-50s %9.2f ms wall %9.2f ms cpu  %s\n", what, median(wall), median(cpu),
                ok ? "ok" : "UNEXPECTED");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = 7;
    bool ok = true;

    const QByteArray page = packed(appsPage(maxDocumentBytes));
    int records = 0;
    line("catalogue page at 8 MiB: decode, parse", runs, ok, [&] {
        JSON document;
        ok = readServiceDocument(page, document);
    });
    line("catalogue page at 8 MiB: decode, parse, records", runs, ok, [&] {
        JSON document;
        QVector<AppInfo> apps;
        ok = readServiceDocument(page, document) && parseAppsPage(document, apps);
        records = apps.size();
    });
    std::printf("  (%d records)\n", records);
    const QByteArray plain =
        packed("{\"id\":7,\"msg\":\"" + QByteArray(int(maxDocumentBytes) - 17, 'a') + "\"}");
    line("service document at 8 MiB: decode, parse", runs, ok, [&] {
        JSON document;
        ok = readServiceDocument(plain, document);
    });

    const QByteArray bigPackage = packed(package(maxPackageBytes));
    line("tool package at 64 MiB: decode", runs, ok, [&] {
        QByteArray bytes = bigPackage;
        ok = decodeEdb(bytes, quint32(maxPackageBytes));
    });
    line("tool package at 64 MiB: decode, parse", runs, ok, [&] {
        ToolPackage result;
        QByteArray bytes = bigPackage;
        ok = parseToolPackage(result, bytes) && result.id == 2001;
    });

    const QByteArray bomb = zerosBomb();
    std::printf("bomb: %d bytes\n", bomb.size());
    line("bomb as a catalogue document: refused", runs, ok, [&] {
        JSON document;
        ok = !readServiceDocument(bomb, document);
    });
    line("bomb as a tool package: refused", runs, ok, [&] {
        ToolPackage result;
        QByteArray bytes = bomb;
        ok = !parseToolPackage(result, bytes);
    });

    QTemporaryDir dir;
    const QString zipPath = dir.filePath("patch.zip");
    QFile zipFile(zipPath);
    const QByteArray damaged = damagedArchive();
    zipFile.open(QIODevice::WriteOnly);
    zipFile.write(damaged);
    zipFile.close();
    std::printf("damaged archive: %d bytes\n", damaged.size());
    line("damaged archive: refused by extractZipChecked", runs, ok, [&] {
        QString error;
        ok = !extractZipChecked(zipPath, dir.filePath("out"), &error);
    });
    line("damaged archive: the zip library walking it alone", runs, ok, [&] {
        QuaZip zip(zipPath);
        if (zip.open(QuaZip::mdUnzip)) {
            for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            }
        }
        ok = true;
    });
    return 0;
}
