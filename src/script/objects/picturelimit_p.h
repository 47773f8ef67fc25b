#pragma once

#include <QtGlobal>

// Pictures that scripts make or hand over are bounded: above 64 megapixels
// (256 MB as 32-bit pixels) one is refused rather than made or searched. A
// script's stray size must not take the memory of the whole tray program,
// and no photo of a code or picture for a view is that big.
constexpr qint64 maxPicturePixels = 64LL * 1000 * 1000;

inline bool isOversizedPicture(qint64 width, qint64 height)
{
    return width * height > maxPicturePixels;
}
