#include "script/objects/qrcode_p.h"

#include "script/objects/picturelimit_p.h"

// The library's encoder is compiled in only with this defined.
#define ENABLE_ENCODER_GENERIC
#include <QZXing.h>

#include <QtDebug>

QImage encodeQrCode(const QString& text, int size)
{
    if (size < 1 || isOversizedPicture(size, size))
        return QImage();
    try {
        return QZXing::encodeData(text, QZXing::EncoderFormat_QR_CODE, QSize(size, size),
                                  QZXing::EncodeErrorCorrectionLevel_H, false, false);
    } catch (...) {
        // The encoder throws for text it cannot encode (too long).
        return QImage();
    }
}

QString decodeBarcode(const QImage& image)
{
    if (image.isNull() || isOversizedPicture(image.width(), image.height()))
        return QString();
    QZXing decoder;
    decoder.setDecoder(QZXing::DecoderFormat_QR_CODE | QZXing::DecoderFormat_EAN_13);
    decoder.setTryHarderBehaviour(QZXing::TryHarderBehaviour_ThoroughScanning);
    decoder.setSourceFilterType(QZXing::SourceFilter_ImageNormal |
                                QZXing::SourceFilter_ImageInverted);
    try {
        return decoder.decodeImage(image, -1, -1, false);
    } catch (...) {
        return QString();
    }
}
