#include "script/objects/dataarray_p.h"

#include "core/data/fileutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <limits>

namespace {

// A QByteArray holds less than 2 GiB.
constexpr qint64 maxBytes = std::numeric_limits<int>::max() - 64;

} // namespace

DataArray::DataArray(DataArray* object) : DataArray()
{
    if (object)
        m_bytes = object->m_bytes;
}

DataArray::DataArray()
{
    setObjectName(QStringLiteral("DataArray"));
}

DataArray::~DataArray()
{
    qDebug(" ~DataArray()");
}

bool DataArray::readFile(const QString& name)
{
    QFile file(name);
    if (!QFileInfo(name).isFile() || file.size() > maxBytes || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    m_bytes = std::move(bytes);
    return true;
}

bool DataArray::save(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return replaceFile(path, [this] { return m_bytes; });
}

char DataArray::at(int i) const
{
    return i >= 0 && i < m_bytes.size() ? m_bytes.at(i) : '\0';
}

void DataArray::insert(int index, const QString& text)
{
    // QByteArray pads an index past the end with blanks: a script's stray
    // index would grow the buffer without bound.
    if (index < 0 || index > m_bytes.size())
        return;
    m_bytes.insert(index, text.toUtf8());
}
