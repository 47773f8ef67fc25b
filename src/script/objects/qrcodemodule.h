#pragma once

#include <QImage>
#include <QString>

// The entry points of the QR code module (brimlet-qrcode.so), which
// qrcode.cpp loads by name; both answer false where the library threw.
#define BRIMLET_QRCODE_EXPORT __attribute__((visibility("default")))

extern "C" {
using BrimletEncodeQrCode = bool (*)(const QString* text, int size, QImage* image);
using BrimletDecodeBarcode = bool (*)(const QImage* image, QString* text);

BRIMLET_QRCODE_EXPORT bool brimletEncodeQrCode(const QString* text, int size, QImage* image);
BRIMLET_QRCODE_EXPORT bool brimletDecodeBarcode(const QImage* image, QString* text);
}
