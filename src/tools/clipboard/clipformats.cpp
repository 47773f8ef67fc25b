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

bool isSecretContent(const QMimeData* mime)
{
    const QString hint = QStringLiteral("x-kde-passwordManagerHint");
    return mime->hasFormat(hint) && mime->data(hint).trimmed() == "secret";
}

QImage boundedClipImage(const QMimeData* mime)
{
    // The raw bytes of an image format, preferring PNG: their header gives
    // the size before any pixel is decoded.
    QString raw;
    const QStringList formats = mime->formats();
    if (formats.contains(QStringLiteral("image/png")))
        raw = QStringLiteral("image/png");
    for (const QString& f : formats) {
        if (raw.isEmpty() && f.startsWith(QLatin1String("image/"), Qt::CaseInsensitive))
            raw = f;
    }
    QImage image;
    QSize size;
    if (!raw.isEmpty()) {
        QByteArray bytes = mime->data(raw);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        size = reader.size();
        if (!size.isValid() || qint64(size.width()) * size.height() >= maxImagePixels)
            return {};
        image = reader.read();
    } else {
        // Our own process's data carries the image itself.
        image = qvariant_cast<QImage>(mime->imageData());
    }
    const qint64 w = image.width();
    const qint64 h = image.height();
    if (w + h <= 0 || w * h >= maxImagePixels)
        return {};
    return image;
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
                     QImage* fullImage)
{
    r->hash = 0;
    if (isSecretContent(mime))
        return false;

    QList<ClipFormat> kept;
    QByteArray buffer;
    const qint64 limit = settings.maxDataBytes();
    for (const QString& f : mime->formats()) {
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

    if (mime->hasImage() && settings.recordsImages()) {
        const QImage image = boundedClipImage(mime);
        if (!image.isNull()) {
            r->thumbnail = thumbnailPng(image);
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
