#pragma once

#include <QString>

// Unpacks the zip archive `zipPath` into `folder` (made when missing) after
// checking every entry first: names that are absolute, climb out with "..",
// repeat an earlier name, or entries that are links refuse the whole archive,
// as does a declared unpacked size above `maxBytes`. While unpacking, an entry
// that yields more than it declared, or a damaged one, stops it and removes
// what was unpacked. False with `error` set on any refusal or failure; nothing
// is unpacked then.
constexpr qint64 maxUnpackedZipBytes = qint64(1) << 30;
bool extractZipChecked(const QString& zipPath, const QString& folder, QString* error,
                       qint64 maxBytes = maxUnpackedZipBytes);
