#include "core/data/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVector>

#include <algorithm>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace {

bool unsafeName(const QString& name)
{
    // A file is opened by its name up to a NUL: it would be written under
    // another name than the one checked.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
        (name.size() >= 2 && name.at(1) == QLatin1Char(':')) || name.contains(QChar(0)))
        return true;
    const QString slashed = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Qt takes a path that begins with ':' for a resource, and so for
    // absolute; cleaning drops a leading "./" and can bring one to the front.
    if (QDir::cleanPath(slashed).startsWith(QLatin1Char(':')))
        return true;
    return slashed.split(QLatin1Char('/'), Qt::SkipEmptyParts).contains(QStringLiteral(".."));
}

bool isLink(const QuaZipFileInfo64& info)
{
    // Unix mode in the high half of the external attributes.
    constexpr quint32 typeMask = 0170000;
    constexpr quint32 linkType = 0120000;
    return ((info.externalAttr >> 16) & typeMask) == linkType;
}

// The records of a zip archive, by their signatures and fixed sizes.
constexpr quint32 localSignature = 0x04034b50;
constexpr quint32 centralSignature = 0x02014b50;
constexpr quint32 endSignature = 0x06054b50;
constexpr quint32 end64Signature = 0x06064b50;
constexpr quint32 locator64Signature = 0x07064b50;
constexpr qint64 localSize = 30;
constexpr qint64 centralSize = 46;
constexpr qint64 endSize = 22;
constexpr qint64 locator64Size = 20;
constexpr qint64 end64Size = 56;
constexpr qint64 maxCommentLength = 0xFFFF;
constexpr quint16 zip64ExtraId = 0x0001;

quint64 littleEndian(const char* bytes, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | uchar(bytes[i]);
    return value;
}

// `length` bytes at `offset`; empty when the file holds fewer.
QByteArray readAt(QFile& file, qint64 offset, qint64 length)
{
    if (offset < 0 || length <= 0 || offset > file.size() || length > file.size() - offset ||
        !file.seek(offset))
        return QByteArray();
    const QByteArray bytes = file.read(length);
    return bytes.size() == length ? bytes : QByteArray();
}

bool inconsistent(QString* error, const QString& what)
{
    *error = QStringLiteral("inconsistent archive headers: %1").arg(what);
    return false;
}

// What the central directory says of one entry.
struct CentralEntry
{
    quint64 localOffset = 0;
    quint64 compressedSize = 0;
    quint64 nameLength = 0;
};

// Takes the zip64 values of the fields that hold their marker, in the order
// the format stores them; false when the block is too short for them.
bool readZip64Extra(const char* block, quint64 blockSize, quint64& uncompressed,
                    quint64& compressed, quint64& offset, quint64& disk)
{
    quint64 used = 0;
    const auto take = [&](quint64& field, int width, quint64 marker) {
        if (field != marker)
            return true;
        if (blockSize - used < quint64(width))
            return false;
        field = littleEndian(block + used, width);
        used += quint64(width);
        return true;
    };
    return take(uncompressed, 8, 0xFFFFFFFFu) && take(compressed, 8, 0xFFFFFFFFu) &&
           take(offset, 8, 0xFFFFFFFFu) && take(disk, 4, 0xFFFFu);
}

} // namespace

bool zipHeadersConsistent(const QString& zipPath, QString* error)
{
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the archive");
        return false;
    }
    const qint64 size = file.size();

    // The end record: the last one whose comment ends the file exactly.
    const qint64 tailStart = std::max<qint64>(0, size - endSize - maxCommentLength);
    const QByteArray tail = readAt(file, tailStart, size - tailStart);
    qint64 end = -1;
    bool signatureSeen = false;
    for (qint64 i = qint64(tail.size()) - endSize; i >= 0 && end < 0; --i) {
        const char* record = tail.constData() + i;
        if (littleEndian(record, 4) != endSignature)
            continue;
        signatureSeen = true;
        if (i + endSize + qint64(littleEndian(record + 20, 2)) == tail.size())
            end = tailStart + i;
    }
    if (end < 0) {
        if (!signatureSeen) {
            *error = QStringLiteral("not a zip archive");
            return false;
        }
        return inconsistent(error, QStringLiteral("the comment does not end the file"));
    }
    const char* record = tail.constData() + (end - tailStart);
    quint64 disk = littleEndian(record + 4, 2);
    quint64 directoryDisk = littleEndian(record + 6, 2);
    quint64 diskEntries = littleEndian(record + 8, 2);
    quint64 entries = littleEndian(record + 10, 2);
    quint64 directorySize = littleEndian(record + 12, 4);
    quint64 directoryOffset = littleEndian(record + 16, 4);
    qint64 directoryEnd = end;

    // A zip64 archive: the locator right before the end record points at the
    // zip64 end record, which holds the real counts and offsets.
    const QByteArray locator = readAt(file, end - locator64Size, locator64Size);
    if (!locator.isEmpty() && littleEndian(locator.constData(), 4) == locator64Signature) {
        const quint64 at = littleEndian(locator.constData() + 8, 8);
        if (littleEndian(locator.constData() + 4, 4) != 0 ||
            littleEndian(locator.constData() + 16, 4) != 1)
            return inconsistent(error, QStringLiteral("the archive spans several disks"));
        if (end - locator64Size < end64Size || at > quint64(end - locator64Size - end64Size))
            return inconsistent(error, QStringLiteral("the zip64 end record is out of range"));
        const QByteArray record64 = readAt(file, qint64(at), end64Size);
        const char* r = record64.constData();
        if (record64.isEmpty() || littleEndian(r, 4) != end64Signature ||
            littleEndian(r + 4, 8) != quint64(end - locator64Size) - at - 12)
            return inconsistent(error, QStringLiteral("the zip64 end record is damaged"));
        disk = littleEndian(r + 16, 4);
        directoryDisk = littleEndian(r + 20, 4);
        diskEntries = littleEndian(r + 24, 8);
        entries = littleEndian(r + 32, 8);
        directorySize = littleEndian(r + 40, 8);
        directoryOffset = littleEndian(r + 48, 8);
        directoryEnd = qint64(at);
    }
    if (disk != 0 || directoryDisk != 0)
        return inconsistent(error, QStringLiteral("the archive spans several disks"));
    if (diskEntries != entries)
        return inconsistent(error, QStringLiteral("the entry counts disagree"));
    if (directoryOffset > quint64(directoryEnd) ||
        directorySize != quint64(directoryEnd) - directoryOffset)
        return inconsistent(error,
                            QStringLiteral("the central directory does not end at the end record"));
    if (entries > directorySize / centralSize)
        return inconsistent(error, QStringLiteral("more entries than the directory can hold"));

    // The directory, read in order; its entries must fill it exactly.
    QVector<CentralEntry> central;
    central.reserve(int(entries));
    if (entries > 0 && !file.seek(qint64(directoryOffset)))
        return inconsistent(error, QStringLiteral("the central directory is out of range"));
    quint64 position = 0;
    for (quint64 i = 0; i < entries; ++i) {
        const QByteArray fixed = directorySize - position >= quint64(centralSize)
                                     ? file.read(centralSize)
                                     : QByteArray();
        const char* c = fixed.constData();
        if (fixed.size() != centralSize || littleEndian(c, 4) != centralSignature)
            return inconsistent(error, QStringLiteral("entry %1 is no directory entry").arg(i));
        CentralEntry entry;
        entry.nameLength = littleEndian(c + 28, 2);
        const quint64 extraLength = littleEndian(c + 30, 2);
        const quint64 commentLength = littleEndian(c + 32, 2);
        const quint64 variable = entry.nameLength + extraLength + commentLength;
        if (variable > directorySize - position - quint64(centralSize))
            return inconsistent(error, QStringLiteral("entry %1 runs past the directory").arg(i));
        const QByteArray rest = file.read(qint64(variable));
        if (quint64(rest.size()) != variable)
            return inconsistent(error, QStringLiteral("entry %1 runs past the file").arg(i));

        quint64 uncompressed = littleEndian(c + 24, 4);
        entry.compressedSize = littleEndian(c + 20, 4);
        entry.localOffset = littleEndian(c + 42, 4);
        quint64 entryDisk = littleEndian(c + 34, 2);
        const char* extra = rest.constData() + entry.nameLength;
        quint64 x = 0;
        while (extraLength - x >= 4) {
            const quint64 id = littleEndian(extra + x, 2);
            const quint64 blockSize = littleEndian(extra + x + 2, 2);
            if (blockSize > extraLength - x - 4)
                return inconsistent(error,
                                    QStringLiteral("entry %1's extra field runs past it").arg(i));
            if (id == zip64ExtraId &&
                !readZip64Extra(extra + x + 4, blockSize, uncompressed, entry.compressedSize,
                                entry.localOffset, entryDisk))
                return inconsistent(error,
                                    QStringLiteral("entry %1's zip64 field is too short").arg(i));
            x += 4 + blockSize;
        }
        if (entryDisk != 0)
            return inconsistent(error, QStringLiteral("the archive spans several disks"));
        central.append(entry);
        position += quint64(centralSize) + variable;
    }
    if (position != directorySize)
        return inconsistent(error, QStringLiteral("the directory holds more than its entries"));

    // Each entry's local header and data lie before the directory, apart
    // from every other entry's.
    QVector<QPair<quint64, quint64>> spans;
    spans.reserve(central.size());
    for (int i = 0; i < central.size(); ++i) {
        const CentralEntry& entry = central.at(i);
        if (entry.localOffset > directoryOffset ||
            directoryOffset - entry.localOffset < quint64(localSize))
            return inconsistent(error, QStringLiteral("entry %1's header is out of range").arg(i));
        const QByteArray local = readAt(file, qint64(entry.localOffset), localSize);
        if (local.isEmpty() || littleEndian(local.constData(), 4) != localSignature)
            return inconsistent(error, QStringLiteral("entry %1 has no local header").arg(i));
        const quint64 localName = littleEndian(local.constData() + 26, 2);
        const quint64 localExtra = littleEndian(local.constData() + 28, 2);
        if (localName != entry.nameLength)
            return inconsistent(error, QStringLiteral("entry %1's two names differ").arg(i));
        const quint64 dataStart = entry.localOffset + quint64(localSize) + localName + localExtra;
        if (dataStart > directoryOffset || entry.compressedSize > directoryOffset - dataStart)
            return inconsistent(error,
                                QStringLiteral("entry %1's data runs into the directory").arg(i));
        spans.append({entry.localOffset, dataStart + entry.compressedSize});
    }
    std::sort(spans.begin(), spans.end());
    for (int i = 1; i < spans.size(); ++i) {
        if (spans.at(i).first < spans.at(i - 1).second)
            return inconsistent(error, QStringLiteral("two entries share bytes"));
    }
    return true;
}

bool extractZipChecked(const QString& zipPath, const QString& folder, QString* error,
                       qint64 maxBytes)
{
    // The library walks whatever lengths the headers give, slowly when they
    // point past the file: they are checked first.
    if (!zipHeadersConsistent(zipPath, error))
        return false;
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

    // Joined by hand: QDir would take a name it reads as absolute as it is.
    const QString root = QDir(folder).absolutePath() + QLatin1Char('/');
    const auto fail = [&](const QString& text) {
        *error = text;
        QDir(folder).removeRecursively();
        return false;
    };
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create %1").arg(folder));
    qint64 written = 0;
    for (const QuaZipFileInfo64& info : entries) {
        const QString to = root + QDir::cleanPath(info.name);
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
