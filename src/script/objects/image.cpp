#include "script/objects/image_p.h"

#include <QBuffer>

Image::Image(QObject* parent) : QObject(qobject_cast<Image*>(parent) ? nullptr : parent)
{
    setObjectName(QStringLiteral("Image"));
    if (const auto* other = qobject_cast<Image*>(parent))
        *this = *other;
}

Image::Image() : Image(static_cast<QObject*>(nullptr)) {}

Image::Image(const QPixmap& pixmap) : Image(static_cast<QObject*>(nullptr))
{
    m_pixmap = pixmap;
}

Image::Image(const QImage& image) : Image(static_cast<QObject*>(nullptr))
{
    m_image = image;
}

Image::Image(const Image& other) : Image(static_cast<QObject*>(nullptr))
{
    *this = other;
}

Image& Image::operator=(const Image& other)
{
    m_pixmap = other.m_pixmap;
    m_image = other.m_image;
    return *this;
}

Image::~Image() = default;

QByteArray Image::data() const
{
    QByteArray bytes;
    if (m_pixmap.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    m_pixmap.save(&buffer, "png", -1);
    return bytes;
}

bool Image::setData(const QByteArray& data, const QString&)
{
    return m_pixmap.loadFromData(data);
}

bool Image::setData(const QByteArray& data)
{
    return setData(data, QString());
}
