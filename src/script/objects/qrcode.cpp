#include "script/objects/qrcode_p.h"

#include "script/objects/picturelimit_p.h"
#include "script/objects/qrcodemodule.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QtDebug>

namespace {

struct QrCodeModule
{
    BrimletEncodeQrCode encode = nullptr;
    BrimletDecodeBarcode decode = nullptr;
};

// The module beside the program (or in a library folder), loaded on the
// first call and kept for the rest of the run.
const QrCodeModule& qrCodeModule()
{
    static const QrCodeModule module = [] {
        QStringList folders{QCoreApplication::applicationDirPath()};
        folders += QCoreApplication::libraryPaths();
        QString errors;
        for (const QString& folder : qAsConst(folders)) {
            QLibrary library(folder + QStringLiteral("/brimlet-qrcode.so"));
            if (!library.load()) {
                errors += QLatin1Char('\n') + library.errorString();
                continue;
            }
            QrCodeModule loaded;
            loaded.encode =
                reinterpret_cast<BrimletEncodeQrCode>(library.resolve("brimletEncodeQrCode"));
            loaded.decode =
                reinterpret_cast<BrimletDecodeBarcode>(library.resolve("brimletDecodeBarcode"));
            if (loaded.encode && loaded.decode)
                return loaded;
        }
        qWarning().noquote() << "no QR code module: QR codes and barcodes are off" << errors;
        return QrCodeModule();
    }();
    return module;
}

} // namespace

QImage encodeQrCode(const QString& text, int size)
{
    if (size < 1 || isOversizedPicture(size, size))
        return QImage();
    const QrCodeModule& module = qrCodeModule();
    QImage image;
    if (!module.encode || !module.encode(&text, size, &image))
        return QImage();
    return image;
}

QString decodeBarcode(const QImage& image)
{
    if (image.isNull() || isOversizedPicture(image.width(), image.height()))
        return QString();
    const QrCodeModule& module = qrCodeModule();
    QString text;
    if (!module.decode || !module.decode(&image, &text))
        return QString();
    return text;
}
