#include "script/host/toolpackage.h"

#include "core/data/codec.h"
#include "core/data/fileutil.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "net/nethelper.h"

#include "core/data/fileio.h"
#include <rapidjson/document.h>

#include <QtDebug>

namespace {

// Length fields are signed 32-bit values; every sum is formed in 64 bits so
// that a length near 2^31 cannot wrap around and pass the bound check.
bool readLength(const QByteArray& bytes, qint64 offset, qint64& length)
{
    if (offset < 0 || bytes.size() - offset < 4)
        return false;
    length = readBigEndian32(bytes, int(offset));
    return length >= 0;
}

// A tool's entries are files, each of which costs the stored package some
// bytes however well it compresses; a package that inflates to more entries
// than that is a bomb (64 MiB of zeros reads as 8 million empty entries).
constexpr int minStoredBytesPerEntry = 4;
constexpr int entriesOfAnyPackage = 1024;

int maxPackageEntries(int storedSize)
{
    return entriesOfAnyPackage + storedSize / minStoredBytesPerEntry;
}

qint32 headerInt(const JSON& header, const char* key)
{
    // Truncated to 32 bits as the header's integers are defined.
    return qint32(quint32(quint64(header.getInt64(key, 0))));
}

QString headerText(const JSON& header, const char* key)
{
    const JSON::Value* value = header.member(key, int(qstrlen(key)));
    return value ? JSON::valueToString(*value, "") : QString();
}

} // namespace

void ToolPackage::clear()
{
    name.clear();
    desc.clear();
    ver.clear();
    icon.clear();
    author.clear();
    email.clear();
    tag.clear();
    files.clear();
}

bool readPackageHeader(ToolPackage& package, const JSON& header)
{
    package.id = headerInt(header, "id");
    package.time = headerInt(header, "time");
    package.require = headerInt(header, "require");
    package.name = headerText(header, "name");
    package.desc = headerText(header, "desc");
    package.ver = headerText(header, "ver");
    package.icon = headerText(header, "icon");
    package.author = headerText(header, "author");
    package.email = headerText(header, "email");
    package.tag.clear();
    const JSON::Value* tags = header.member("tag", 3);
    if (tags && tags->IsArray()) {
        for (const JSON::Value& t : tags->GetArray())
            package.tag << JSON::valueToString(t, "");
    }
    return true;
}

bool parseToolPackage(ToolPackage& package, QByteArray& bytes)
{
    if (bytes.size() < 4)
        return false;
    const int maxEntries = maxPackageEntries(bytes.size());
    decodeEdb(bytes, quint32(maxPackageBytes));
    const qint64 size = bytes.size();
    if (size < 8)
        return false;

    qint64 headerLength = 0;
    if (!readLength(bytes, 4, headerLength) || 8 + headerLength >= size)
        return false;
    QByteArray headerText = bytes.mid(8, int(headerLength));
    const int zero = headerText.indexOf('\0');
    if (zero >= 0)
        headerText.truncate(zero);
    readPackageHeader(package, JSON(headerText));

    qint64 p = 8 + headerLength;
    for (int entries = 0; p < size; ++entries) {
        if (entries == maxEntries)
            return false;
        qint64 nameLength = 0;
        if (!readLength(bytes, p, nameLength) || nameLength > size - p - 4)
            return false;
        const qint64 q = p + 4 + nameLength;
        qint64 dataLength = 0;
        if (!readLength(bytes, q, dataLength) || dataLength > size - q - 4)
            return false;
        const QString name = QString::fromUtf8(bytes.constData() + p + 4, int(nameLength));
        package.files.insert(name, bytes.mid(int(q + 4), int(dataLength)));
        p = q + 4 + dataLength;
    }
    return true;
}

bool loadToolPackage(ToolPackage& package, const QString& path, int appId)
{
    QByteArray bytes = readFile(path);
    if (bytes.isEmpty()) {
        qWarning().noquote() << "tool package missing or empty:" << path;
        return false;
    }
    const bool whole = parseToolPackage(package, bytes);
    if (!whole) {
        qWarning().noquote() << "tool package damaged or truncated:" << path;
        return false;
    }
    if (appId > 0 && package.id != appId) {
        qWarning().noquote() << "tool package" << path << "belongs to app" << package.id << "not"
                             << appId;
        return false;
    }
    return true;
}

const QByteArray& findPackageFile(const ToolPackage& package, const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const auto it = package.files.constFind(name);
    if (it != package.files.constEnd())
        return it.value();
    qCritical().noquote() << path + QLatin1String(" not fount");
    return emptyBytes;
}

bool isCompleteToolPackage(const QByteArray& fileBytes, int appId)
{
    ToolPackage package;
    QByteArray bytes = fileBytes;
    return parseToolPackage(package, bytes) && package.id == appId && package.id != 0 &&
           !package.files.isEmpty();
}
