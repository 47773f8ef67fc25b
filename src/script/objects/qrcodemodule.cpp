// The QR code and barcode library and what it pulls in (multimedia, Qt
// Quick, sound libraries) are a large part of what a start would map and
// relocate, for a feature few tools use: they live in this module, which
// qrcode.cpp loads on the first QR code.
#include "script/objects/qrcodemodule.h"

// The library's encoder is compiled in only with this defined.
#define ENABLE_ENCODER_GENERIC
#include <QZXing.h>

extern "C" {

BRIMLET_QRCODE_EXPORT bool brimletEncodeQrCode(const QString* text, int size, QImage* image)
{
    try {
        *image = QZXing::encodeData(*text, QZXing::EncoderFormat_QR_CODE, QSize(size, size),
                                    QZXing::EncodeErrorCorrectionLevel_H, false, false);
        return true;
    } catch (...) {
        // The encoder throws for text it cannot encode (too long).
        return false;
    }
}

BRIMLET_QRCODE_EXPORT bool brimletDecodeBarcode(const QImage* image, QString* text)
{
    QZXing decoder;
    decoder.setDecoder(QZXing::DecoderFormat_QR_CODE | QZXing::DecoderFormat_EAN_13);
    decoder.setTryHarderBehaviour(QZXing::TryHarderBehaviour_ThoroughScanning);
    decoder.setSourceFilterType(QZXing::SourceFilter_ImageNormal |
                                QZXing::SourceFilter_ImageInverted);
    try {
        *text = decoder.decodeImage(*image, -1, -1, false);
        return true;
    } catch (...) {
        return false;
    }
}

} // extern "C"
