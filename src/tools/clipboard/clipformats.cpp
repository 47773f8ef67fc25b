#include "tools/clipboard/clipformats.h"

#include "tools/clipboard/clipdata.h"
#include "tools/clipboard/clipsettings.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>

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

bool isSecretContent(const QMimeData* mime, const QStringList& formats)
{
    const QString hint = QStringLiteral("x-kde-passwordManagerHint");
    return formats.contains(hint) && mime->data(hint).trimmed() == "secret";
}

ClipImage boundedClipImage(const QMimeData* mime, const QStringList& formats)
{
    // The raw bytes of an image format, preferring PNG: their header gives
    // the size before any pixel is decoded.
    QString raw;
    if (formats.contains(QStringLiteral("image/png")))
        raw = QStringLiteral("image/png");
    for (const QString& f : formats) {
        if (raw.isEmpty() && f.startsWith(QLatin1String("image/"), Qt::CaseInsensitive))
            raw = f;
    }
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
        out.image = reader.read();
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

bool readMimeContent(const QMimeData* mime, const ClipboardSettings& settings, ClipData* r,
                     ClipImage* fullImage, QStringList formats)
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

    r->text = mime->text().toUtf8();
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
