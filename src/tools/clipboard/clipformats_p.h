#pragma once

#include "platform/clipboardreader.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QMimeData;
struct ClipData;
struct ClipboardSettings;

// How clipboard format names are read on X11. One rule:
// - Plain text is the clipboard's text, read once through QMimeData::text();
//   its variants ("text/plain", "text/plain;charset=utf-8", UTF8_STRING,
//   STRING, TEXT, COMPOUND_TEXT) are never kept as further formats.
// - An image is the clipboard's image, read once; "application/x-qt-image"
//   and every "image/*" variant are never kept as further formats.
// - Windows format names of the settings map to their MIME names ("rich text
//   format" is "text/rtf"), both in the type patterns and in what is stored.
// - Content its source marks as secret ("x-kde-passwordManagerHint" =
//   "secret", as password managers set it) is not recorded.
bool isPlainTextFormat(const QString& format);
bool isImageFormat(const QString& format);
QString mimeFormatName(const QString& format);
// The first of `types` that `format` contains, without regard to case, after
// both were mapped; empty when none does.
QString matchingClipType(const QString& format, const QStringList& types);
bool isSecretContent(const QMimeData* mime, const QStringList& formats);

// The full image of a capture; `png` holds the source's own bytes when they
// are PNG already, so that they need no encoding again.
struct ClipImage
{
    QImage image;
    QByteArray png;
};

// Images at or above this many pixels are not recorded.
constexpr qint64 maxImagePixels = 100000000;

// Fills the empty record `r` from `mime` (text, further formats, thumbnail
// and hash) and puts the full image, when one is recorded, into
// `fullImage`. True when there is content with a hash other than 0.
// `formats` are the mime data's formats when the caller has them: each look
// at another client's clipboard is a round trip to it.
bool readMimeContent(const QMimeData* mime, const ClipboardSettings& settings, ClipData* r,
                     ClipImage* fullImage, QStringList formats = QStringList());

// The image of `mime` when it is within the size limit, read from its raw
// bytes only after their header said how large it is; a null image otherwise.
ClipImage boundedClipImage(const QMimeData* mime, const QStringList& formats);
// The thumbnail PNG: the largest size within 128 x 48 px, aspect ratio kept.
QByteArray thumbnailPng(const QImage& image);

// What a read off the GUI thread fetches of an owner's `formats`: the
// secret mark, the kept further formats (each at most the payload limit),
// the text and the one image readMimeContent takes. Nothing else is asked
// of the owner.
QList<platform::ClipboardWant> wantedFormats(const QStringList& formats,
                                             const ClipboardSettings& settings);
// The UTF-8 text of `bytes` stored as "text/plain": what QMimeData::text()
// decodes, encoded again. Well-formed UTF-8 comes back unchanged without
// that round trip.
QByteArray plainTextAsUtf8(const QByteArray& bytes);
// readMimeContent over what such a read found.
bool readSnapshotContent(const platform::ClipboardSnapshot& snapshot,
                         const ClipboardSettings& settings, ClipData* r, ClipImage* fullImage);
