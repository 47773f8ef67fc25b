#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace testsupport {

// One entry of a zip archive written by a test; `mode` is the Unix mode
// stored in the entry (a folder: 040755, a link: 0120777).
struct ZipEntry
{
    QString name;
    QByteArray bytes;
    quint32 mode = 0100644; // regular file
};

// Writes `entries` as the archive `path`, with zip64 records when asked;
// the test links QuaZip::QuaZip.
inline bool writeZip(const QString& path, const QList<ZipEntry>& entries, bool zip64 = false)
{
    QuaZip zip(path);
    zip.setZip64Enabled(zip64);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const ZipEntry& e : entries) {
        QuaZipNewInfo info(e.name);
        info.externalAttr = e.mode << 16;
        QuaZipFile out(&zip);
        if (!out.open(QIODevice::WriteOnly, info))
            return false;
        out.write(e.bytes);
        out.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}

} // namespace testsupport
