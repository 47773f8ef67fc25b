#pragma once

#include "platform/filewrite.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QUrl>

// Shared file, byte and colour helpers. The script objects (File, ViewHelper)
// expose them to scripts; the core uses them directly.

// The signed big-endian 32-bit value at `offset`; the caller makes sure the
// four bytes exist.
int readBigEndian32(const QByteArray& data, int offset);

// The safe writer lives in platform, which writes files of its own; core
// and the libraries above use it by these names.
using platform::FileWrite;
using platform::readKeptFile;
using platform::replaceFile;
using platform::writeFileSafely;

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
