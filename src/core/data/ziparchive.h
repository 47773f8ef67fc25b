#pragma once

#include <QString>

// Unpacks the zip archive `zipPath` into `folder` (made when missing) after
// checking every entry first: names that are absolute (or begin with ':' once
// cleaned, which Qt reads as a resource path), climb out with "..", hold a
// NUL or repeat an earlier name, or entries that are links refuse the whole
// archive, as does a declared unpacked size above `maxBytes`. While unpacking,
// an entry that yields more than it declared, or a damaged one, stops it and
// removes what was unpacked. False with `error` set on any refusal or
// failure; nothing is unpacked then.
constexpr qint64 maxUnpackedZipBytes = qint64(1) << 30;
bool extractZipChecked(const QString& zipPath, const QString& folder, QString* error,
                       qint64 maxBytes = maxUnpackedZipBytes);

// Whether the archive's own records agree with each other and with the file:
// the end record and its comment end the file, the central directory lies
// right before it and holds exactly the entries the end record counts, every
// entry's lengths fit the directory, and its local header and data lie inside
// the file before the directory, no two entries sharing bytes. False with
// `error` set otherwise. extractZipChecked asks this first, so that the zip
// library never walks lengths that point past what the file holds.
bool zipHeadersConsistent(const QString& zipPath, QString* error);
