#include "core/data/desktop.h"

#include <QDesktopServices>
#include <QOperatingSystemVersion>

namespace {

bool isWindowsAtLeast(const QOperatingSystemVersion& version)
{
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    return current.type() == QOperatingSystemVersion::Windows && current >= version;
}

} // namespace

bool openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool isWindows11()
{
    static const bool result =
        isWindowsAtLeast(QOperatingSystemVersion(QOperatingSystemVersion::Windows, 10, 0, 22000));
    return result;
}

bool isWindows7OrOlder()
{
    static const bool result =
        QOperatingSystemVersion::current().type() == QOperatingSystemVersion::Windows &&
        QOperatingSystemVersion::current() <= QOperatingSystemVersion::Windows7;
    return result;
}
