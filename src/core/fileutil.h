#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QUrl>

#include <functional>

// Shared file, byte and colour helpers. The script objects (File, ViewHelper)
// expose them to scripts; the core uses them directly.

// The signed big-endian 32-bit value at `offset`; the caller makes sure the
// four bytes exist.
int readBigEndian32(const QByteArray& data, int offset);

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
// the path (" not open" or " write failed"), when nothing was written; the
// old file is then left as it was.
FileWrite writeFileSafely(const QString& path, const std::function<QByteArray()>& produce);
// The same, true for either kind of success.
bool replaceFile(const QString& path, const std::function<QByteArray()>& produce);

// The old content an in-place write of `path` kept aside and that may not
// have been replaced completely: empty once the write was finished.
QByteArray readKeptFile(const QString& path);

// Copies a file, or a folder tree recursively (hidden entries and links to
// folders left out; empty folders are not created). True at once when both
// name the same file; false when the source does not exist. An existing
// target file is replaced, and kept when the copy fails (copyFileOver); with
// `force` a missing target folder is created.
bool copyPath(const QString& source, const QString& target, bool force);

// A local path from a URL: QUrl::toLocalFile without one trailing separator
// (a one-character path keeps it); empty for a URL that is not local.
QString pathFromUrl(const QUrl& url);
// A text with a leading "file://" cut: "file:///home/a" gives "/home/a",
// "file://server/x" gives "server/x". Case-sensitive; nothing is decoded.
QString pathFromUrlText(const QString& text);
// The text without one trailing "/" or "\" when longer than one character.
QString pathWithoutSeparator(const QString& path);

// "#rrggbb" for an opaque colour, else "#aarrggbb" (lower-case hex).
QString colorToText(const QColor& color);
// Colour numbers read by value: up to 0xFFF RGB, up to 0xFFFF ARGB (one hex
// digit per channel), up to 0xFFFFFF RRGGBB, above that AARRGGBB.
QColor parseColor(uint value);
// The same from a text of hex digits; "#", "0x" and "0X" are removed wherever
// they stand; a text that is no number gives 0 (opaque black).
QColor parseColor(const QString& text);
