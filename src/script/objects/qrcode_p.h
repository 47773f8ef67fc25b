#pragma once

#include <QImage>
#include <QString>

// A QR code of `text`, `size` x `size` px, with the highest error
// correction, no border, opaque. A null image for a size below 1 or above
// the picture limit, and for text the encoder cannot take.
QImage encodeQrCode(const QString& text, int size);

// The text of the QR code or EAN-13 barcode in the picture; empty when none
// is found, and for pictures above the picture limit (a decoder would work on
// their every pixel).
QString decodeBarcode(const QImage& image);
