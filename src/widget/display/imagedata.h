#pragma once

#include <QImage>
#include <QMetaType>
#include <QPixmap>

// The picture value that views take from scripts. Scripts hold pictures in
// the script host's Image objects, which convert to this type where a view
// takes one; views read only the two pictures: the pixmap when it is not
// null, else the image.
struct ImageData
{
    QPixmap pixmap;
    QImage image;
};

Q_DECLARE_METATYPE(ImageData)

// Registers ImageData under its own name for queued calls and calls by name.
inline int registerImageDataType()
{
    static const int id = qRegisterMetaType<ImageData>("ImageData");
    return id;
}
