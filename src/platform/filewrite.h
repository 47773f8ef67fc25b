#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>

namespace platform {

// How a file was written: replaced through a temporary file, or written in
// place because its folder takes no new file (a crash mid-write is then
// covered by the copy kept aside, see readKeptFile), or not at all.
enum class FileWrite
{
    Failed,
    Replaced,
    InPlace,
};

// Replaces the file at `path` with the bytes `produce` gives, through a
// temporary file that takes the old one's place only when all of it reached
// the disk: a crash or a full disk never leaves a truncated file. In a folder
// that takes no temporary file an existing file is written in place, after
// its old content was kept aside, and the result says so with a warning.
// `produce` runs only once the file is open. Failed, with a warning naming
// the path (" not open" or " write failed") and the reason in `error`, when
// nothing was written; the old file is then left as it was.
// Given `permissions`, the file has exactly those once it is in place (a
// desktop entry must be executable); otherwise a replaced file keeps the old
// one's and a new file gets the usual ones.
FileWrite writeFileSafely(const QString& path, const std::function<QByteArray()>& produce,
                          QString* error = nullptr, QFileDevice::Permissions permissions = {});
// The same with bytes at hand.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                 QFileDevice::Permissions permissions = {});
// The same, true for either kind of success.
bool replaceFile(const QString& path, const std::function<QByteArray()>& produce,
                 QString* error = nullptr, QFileDevice::Permissions permissions = {});

// The old content an in-place write of `path` kept aside and that may not
// have been replaced completely: empty once the write was finished.
QByteArray readKeptFile(const QString& path);

} // namespace platform
