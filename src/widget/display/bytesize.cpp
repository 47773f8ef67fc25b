#include "widget/display/bytesize_p.h"

QString formatByteSize(quint64 bytes)
{
    constexpr quint64 kb = 1024;
    constexpr quint64 mb = kb * 1024;
    constexpr quint64 gb = mb * 1024;
    const double n = double(bytes);
    if (bytes < kb)
        return QStringLiteral("%1B").arg(bytes);
    if (bytes < mb)
        return QStringLiteral("%1KB").arg(QString::number(n / 1024, 'f', 1));
    if (bytes < gb)
        return QStringLiteral("%1MB").arg(QString::number(n / 1024 / 1024, 'f', 1));
    return QStringLiteral("%1GB").arg(QString::number(n / 1024 / 1024 / 1024, 'f', 1));
}
