// ViewHelper: clipboard, messages and pictures.
#include "script/objects/viewhelper.h"

#include "core/data/fileutil.h"
#include "script/objects/image_p.h"
#include "script/objects/picturelimit_p.h"
#include "script/objects/qrcode_p.h"
#include "widget/display/toaster.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace {

// The pixmap in `format` (the path's suffix when empty), or nothing when it
// cannot be encoded so.
QByteArray encodedPicture(const QPixmap& pixmap, const QString& path, const QString& format,
                          int quality)
{
    const QByteArray name =
        (format.isEmpty() ? QFileInfo(path).suffix() : format).toLower().toLatin1();
    if (pixmap.isNull() || name.isEmpty())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, name);
    writer.setQuality(quality);
    if (!writer.write(pixmap.toImage()))
        return QByteArray();
    return bytes;
}

// The picture of a file; of an icon file, its largest size: the first is
// often the smallest, and drawn larger it blurs.
QPixmap readPicture(const QString& fileName)
{
    QImageReader reader(fileName);
    if (reader.format() != "ico" || reader.imageCount() < 2)
        return QPixmap(fileName);
    QImage largest;
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (qint64(image.width()) * image.height() > qint64(largest.width()) * largest.height())
            largest = image;
    }
    return largest.isNull() ? QPixmap(fileName) : QPixmap::fromImage(largest);
}

template <class Picture> Picture scaledDown(const Picture& picture, int maxSize)
{
    const int w = picture.width();
    const int h = picture.height();
    if (maxSize <= 0 || qMax(w, h) <= maxSize)
        return picture;
    if (w > h)
        return picture.scaledToWidth(maxSize, Qt::FastTransformation);
    if (h > w)
        return picture.scaledToHeight(maxSize, Qt::FastTransformation);
    return picture.scaled(maxSize, maxSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

void ViewHelper::setClipboardData(const QString& valueStr)
{
    QApplication::clipboard()->setText(valueStr);
}

void ViewHelper::copy(const QString& valueStr)
{
    QApplication::clipboard()->clear();
    setClipboardData(valueStr);
}

void ViewHelper::copy(const QPixmap& pixmap)
{
    QApplication::clipboard()->setImage(pixmap.toImage());
}

void ViewHelper::copyImage(const QPixmap& pixmap)
{
    copy(pixmap);
}

QPixmap ViewHelper::pastePixmap(int maxSize)
{
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull())
        return QPixmap();
    return QPixmap::fromImage(scaleDownToMax(image, maxSize));
}

void ViewHelper::toast(const QString& text, QWidget* parent, int duration)
{
    Toaster::make(text, parent, duration);
}

QPixmap ViewHelper::getPixmap(const QString& fileName, int maxSize)
{
    return scaleDownToMax(readPicture(fileName), maxSize);
}

Image* ViewHelper::getImage(const QString& fileName, int maxSize)
{
    return new Image(getPixmap(fileName, maxSize));
}

QPixmap ViewHelper::scaleToSize(const QPixmap& pixmap, int maxSize, bool autoScale)
{
    if (maxSize < 0 || pixmap.isNull())
        return pixmap;
    if (autoScale && qMax(pixmap.width(), pixmap.height()) < maxSize)
        return pixmap;
    const bool byWidth = pixmap.height() <= pixmap.width();
    const qint64 longer = byWidth ? pixmap.width() : pixmap.height();
    const qint64 shorter = byWidth ? pixmap.height() : pixmap.width();
    if (isOversizedPicture(maxSize, shorter * maxSize / longer))
        return QPixmap();
    return byWidth ? pixmap.scaledToWidth(maxSize, Qt::FastTransformation)
                   : pixmap.scaledToHeight(maxSize, Qt::FastTransformation);
}

QPixmap ViewHelper::scaleToSize(const QPixmap& pixmap)
{
    return pixmap;
}

int ViewHelper::getWidth(const QPixmap& pixmap)
{
    return pixmap.width();
}

int ViewHelper::getWidth(const QImage& image)
{
    return image.width();
}

int ViewHelper::getHeight(const QPixmap& pixmap)
{
    return pixmap.height();
}

int ViewHelper::getHeight(const QImage& image)
{
    return image.height();
}

bool ViewHelper::isNull(const QPixmap& pixmap)
{
    return pixmap.isNull();
}

bool ViewHelper::saveImage(const QPixmap& pixmap, const QString& path, const QString& format,
                           int quality)
{
    const QByteArray bytes = encodedPicture(pixmap, path, format, quality);
    if (bytes.isEmpty())
        return false;
    return replaceFile(path, [&bytes] { return bytes; });
}

QImage ViewHelper::getQRImage(const QString& text, int size)
{
    return encodeQrCode(text, size);
}

QPixmap ViewHelper::getQRPixmap(const QString& text, int size)
{
    return QPixmap::fromImage(encodeQrCode(text, size));
}

QString ViewHelper::getQRString(const QImage& image)
{
    return decodeBarcode(image);
}

QString ViewHelper::getQRString(const QPixmap& pixmap)
{
    // Refused before a copy of a huge picture is made.
    if (isOversizedPicture(pixmap.width(), pixmap.height()))
        return QString();
    return decodeBarcode(pixmap.toImage());
}

QPixmap scaleDownToMax(const QPixmap& pixmap, int maxSize)
{
    return scaledDown(pixmap, maxSize);
}

QImage scaleDownToMax(const QImage& image, int maxSize)
{
    return scaledDown(image, maxSize);
}
