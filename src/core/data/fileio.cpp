#include "core/data/fileio.h"

#include "core/data/fileutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString readTextFile(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString(QLatin1String(""));
    return QString::fromUtf8(file.readAll());
}

bool writeFile(const char* data, int size, const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    return replaceFile(path, [data, size] { return QByteArray::fromRawData(data, size); });
}

bool writeFile(const QByteArray& data, const QString& path)
{
    return writeFile(data.constData(), data.size(), path);
}
