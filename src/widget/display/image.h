#pragma once

#include <QImage>
#include <QMetaType>
#include <QPixmap>

// The picture value that scripts hand to views. The script host takes this
// type over with its own operations; views read only the two pictures: the
// pixmap when it is not null, else the image.
struct Image
{
    QPixmap pixmap;
    QImage image;
};

Q_DECLARE_METATYPE(Image)

// Registers Image under its own name for queued calls and calls by name.
inline int registerImageType()
{
    static const int id = qRegisterMetaType<Image>("Image");
    return id;
}
