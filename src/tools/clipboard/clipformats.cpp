#include "tools/clipboard/clipformats_p.h"

#include "tools/clipboard/clipdata.h"
#include "tools/clipboard/clipsettings.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>

#include <cstring>
#include <functional>

bool isPlainTextFormat(const QString& format)
{
    static const QStringList atoms{QStringLiteral("UTF8_STRING"), QStringLiteral("STRING"),
                                   QStringLiteral("TEXT"), QStringLiteral("COMPOUND_TEXT")};
    return format == QLatin1String("text/plain") ||
           format.startsWith(QLatin1String("text/plain;"), Qt::CaseInsensitive) ||
           atoms.contains(format);
}

bool isImageFormat(const QString& format)
{
    return format == QLatin1String("application/x-qt-image") ||
           format.startsWith(QLatin1String("image/"), Qt::CaseInsensitive);
}

QString mimeFormatName(const QString& format)
{
    if (format.compare(QLatin1String("rich text format"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("text/rtf");
    return format;
}

QString matchingClipType(const QString& format, const QStringList& types)
{
    const QString name = mimeFormatName(format);
    for (const QString& type : types) {
        if (!type.isEmpty() && name.contains(mimeFormatName(type), Qt::CaseInsensitive))
            return type;
    }
    return {};
}

namespace {

const char secretHint[] = "x-kde-passwordManagerHint";

// The format of an image's raw bytes: PNG when offered, else the first
// image type.
QString rawImageFormat(const QStringList& formats)
{
    if (formats.contains(QStringLiteral("image/png")))
        return QStringLiteral("image/png");
    for (const QString& f : formats) {
        if (f.startsWith(QLatin1String("image/"), Qt::CaseInsensitive))
            return f;
    }
    return {};
}

} // namespace

bool isSecretContent(const QMimeData* mime, const QStringList& formats)
{
    const QString hint = QLatin1String(secretHint);
    return formats.contains(hint) && mime->data(hint).trimmed() == "secret";
}

ClipImage boundedClipImage(const QMimeData* mime, const QStringList& formats)
{
    // The raw bytes of an image format, preferring PNG: their header gives
    // the size before any pixel is decoded.
    const QString raw = rawImageFormat(formats);
    ClipImage out;
    if (!raw.isEmpty()) {
        QByteArray bytes = mime->data(raw);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (!size.isValid() || qint64(size.width()) * size.height() >= maxImagePixels)
            return {};
        const bool png = reader.format() == "png";
        // Pixels up to about a 4K screen go into a buffer this thread keeps:
        // fresh memory for them costs thousands of page faults per capture,
        // which took longer than the decoding itself on a busy machine. A
        // buffer someone still holds is not written over.
        thread_local QImage kept;
        constexpr qint64 keptBytes = 40 * 1024 * 1024;
        if (qint64(size.width()) * size.height() * 4 <= keptBytes) {
            if (!kept.isDetached())
                kept = QImage();
            if (reader.read(&kept))
                out.image = kept;
        } else {
            out.image = reader.read();
        }
        if (!out.image.isNull() && png)
            out.png = bytes;
    } else {
        // Our own process's data carries the image itself.
        out.image = qvariant_cast<QImage>(mime->imageData());
    }
    const qint64 w = out.image.width();
    const qint64 h = out.image.height();
    if (w + h <= 0 || w * h >= maxImagePixels)
        return {};
    return out;
}

QByteArray thumbnailPng(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.scaled(128, 48, Qt::KeepAspectRatio, Qt::FastTransformation).save(&buffer, "png");
    return png;
}

namespace {

// True when `bytes` are UTF-8 that QMimeData's decoding keeps as they are:
// shortest forms of scalar values, no noncharacter and no leading byte order
// mark, which Qt may treat otherwise. Other bytes take Qt's own way.
bool keptAsUtf8(const QByteArray& bytes)
{
    const auto* s = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 3 && s[0] == 0xef && s[1] == 0xbb && s[2] == 0xbf)
        return false;
    qsizetype i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: text is mostly ASCII.
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const uchar b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        char32_t least = 0;
        if (b >= 0xc2 && b <= 0xdf) {
            length = 2;
            cp = b & 0x1f;
            least = 0x80;
        } else if (b >= 0xe0 && b <= 0xef) {
            length = 3;
            cp = b & 0x0f;
            least = 0x800;
        } else if (b >= 0xf0 && b <= 0xf4) {
            length = 4;
            cp = b & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (n - i < length)
            return false;
        for (int k = 1; k < length; ++k) {
            const uchar c = s[i + k];
            if ((c & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3f);
        }
        if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) ||
            (cp >= 0xfdd0 && cp <= 0xfdef) || (cp & 0xfffe) == 0xfffe)
            return false;
        i += length;
    }
    return true;
}

// The clipboard's text as UTF-8, as QMimeData::text() and QString::toUtf8()
// give it.
QByteArray mimeTextUtf8(const QMimeData* mime)
{
    return mime->text().toUtf8();
}

bool fillRecord(const QMimeData* mime, const ClipboardSettings& settings, ClipData* r,
                ClipImage* fullImage, QStringList formats,
                const std::function<QByteArray()>& textUtf8)
{
    r->hash = 0;
    if (formats.isEmpty())
        formats = mime->formats();
    if (isSecretContent(mime, formats))
        return false;

    QList<ClipFormat> kept;
    QByteArray buffer;
    const qint64 limit = settings.maxDataBytes();
    bool hasImage = false;
    for (const QString& f : qAsConst(formats)) {
        hasImage = hasImage || isImageFormat(f);
        if (isPlainTextFormat(f) || isImageFormat(f))
            continue;
        if (matchingClipType(f, settings.types).isEmpty())
            continue;
        QByteArray payload = mime->data(f);
        if (f == QLatin1String("text/uri-list") && !payload.endsWith("\r\n"))
            payload.append("\r\n");
        // A payload that does not fit is skipped; a later, smaller one can.
        if (payload.isEmpty() || qint64(buffer.size()) + payload.size() > limit)
            continue;
        kept.append({mimeFormatName(f), payload});
        buffer.append(payload);
    }

    r->text = textUtf8();
    if (!r->text.isEmpty())
        r->hash = wrapMulAdd(r->hash, 31, ClipData::hashBytes(r->text));

    if (hasImage && settings.recordsImages()) {
        const ClipImage image = boundedClipImage(mime, formats);
        if (!image.image.isNull()) {
            r->thumbnail = thumbnailPng(image.image);
            r->hash = wrapMulAdd(r->hash, 31, ClipData::hashBytes(r->thumbnail));
            if (fullImage)
                *fullImage = image;
        }
    }

    if (!buffer.isEmpty())
        r->hash = ClipData::hashBytes(buffer);
    if (r->thumbnail.isEmpty() && r->text.isEmpty() && buffer.isEmpty())
        return false;
    if (!kept.isEmpty()) {
        r->formats = formatsJson(kept);
        r->data = buffer;
        r->hash = wrapMulAdd(r->hash, 31, ClipData::hashBytes(r->data));
    }
    return r->hash != 0;
}

} // namespace

QByteArray plainTextAsUtf8(const QByteArray& bytes)
{
    if (keptAsUtf8(bytes))
        return bytes;
    QMimeData mime;
    mime.setData(QStringLiteral("text/plain"), bytes);
    return mimeTextUtf8(&mime);
}

bool readMimeContent(const QMimeData* mime, const ClipboardSettings& settings, ClipData* r,
                     ClipImage* fullImage, QStringList formats)
{
    return fillRecord(mime, settings, r, fullImage, std::move(formats),
                      [mime] { return mimeTextUtf8(mime); });
}

QList<platform::ClipboardWant> wantedFormats(const QStringList& formats,
                                             const ClipboardSettings& settings)
{
    QList<platform::ClipboardWant> wants;
    if (formats.contains(QLatin1String(secretHint)))
        wants.append({QLatin1String(secretHint), 4096});
    bool text = false;
    bool image = false;
    for (const QString& f : formats) {
        text = text || f == QLatin1String("text/plain") ||
               f.compare(QLatin1String("text/plain;charset=utf-8"), Qt::CaseInsensitive) == 0;
        image = image || isImageFormat(f);
        if (isPlainTextFormat(f) || isImageFormat(f) ||
            matchingClipType(f, settings.types).isEmpty())
            continue;
        // One payload above the limit can never be kept.
        wants.append({f, settings.maxDataBytes()});
    }
    if (text)
        wants.append({QStringLiteral("text/plain"), -1});
    if (image && settings.recordsImages()) {
        const QString raw = rawImageFormat(formats);
        if (!raw.isEmpty())
            wants.append({raw, -1});
    }
    return wants;
}

bool readSnapshotContent(const platform::ClipboardSnapshot& snapshot,
                         const ClipboardSettings& settings, ClipData* r, ClipImage* fullImage)
{
    QMimeData mime;
    for (auto it = snapshot.payloads.cbegin(); it != snapshot.payloads.cend(); ++it)
        mime.setData(it.key(), it.value());
    // The reader hands the text over as UTF-8 under "text/plain" alone: most
    // of it needs no decoding and encoding again to be what Qt makes of it.
    const QString utf8Name = QStringLiteral("text/plain;charset=utf-8");
    const QString plainName = QStringLiteral("text/plain");
    if (snapshot.payloads.contains(utf8Name) || !snapshot.payloads.contains(plainName))
        return readMimeContent(&mime, settings, r, fullImage, snapshot.formats);
    const QByteArray plain = snapshot.payloads.value(plainName);
    return fillRecord(&mime, settings, r, fullImage, snapshot.formats,
                      [&plain] { return plainTextAsUtf8(plain); });
}
