#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>

// A picture that scripts carry between views, files and bytes: a pixmap and
// an image, independent of each other. Where a view takes a picture
// (ImageData) a script may pass an Image.
class Image final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QPixmap pixmap READ pixmap WRITE setPixmap)
    Q_PROPERTY(QImage image READ image WRITE setImage)

public:
    // An Image passed alone is copied (a script's copy: the object is no
    // value), without a parent; any other object becomes the parent.
    Q_INVOKABLE explicit Image(QObject* parent);
    Q_INVOKABLE Image();
    Q_INVOKABLE explicit Image(const QPixmap& pixmap);
    Q_INVOKABLE explicit Image(const QImage& image);
    // Copies of both pictures, without a parent.
    Image(const Image& other);
    Image& operator=(const Image& other);
    ~Image() override;

public Q_SLOTS:
    QPixmap pixmap() const { return m_pixmap; }
    void setPixmap(const QPixmap& pixmap) { m_pixmap = pixmap; }
    QImage image() const { return m_image; }
    void setImage(const QImage& image) { m_image = image; }
    // The pixmap as PNG; empty when it is null. The image plays no part.
    QByteArray data() const;
    // Loads the pixmap from picture bytes of any known format (found from
    // the bytes; `format` is not needed).
    bool setData(const QByteArray& data, const QString& format);
    bool setData(const QByteArray& data);
    bool isNull() const { return m_pixmap.isNull() && m_image.isNull(); }
    // Of the pixmap, or of the image when the pixmap is null.
    int width() const { return m_pixmap.isNull() ? m_image.width() : m_pixmap.width(); }
    int height() const { return m_pixmap.isNull() ? m_image.height() : m_pixmap.height(); }

private:
    QPixmap m_pixmap;
    QImage m_image;
};
