#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace testsupport {

// Points HOME and the XDG folders (data, configuration, cache, state, and a
// private runtime folder for sockets) below `home`, so that a test or a
// benchmark run of the program touches nothing of the user's.
inline void useHomeFolders(const QString& home)
{
    const auto makeDir = [&home](const char* name) {
        const QString path = home + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(path);
        return path.toLocal8Bit();
    };
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", makeDir(".config"));
    qputenv("XDG_DATA_HOME", makeDir(".local/share"));
    qputenv("XDG_CACHE_HOME", makeDir(".cache"));
    qputenv("XDG_STATE_HOME", makeDir(".local/state"));
    const QByteArray runtime = makeDir("runtime");
    QFile::setPermissions(QString::fromLocal8Bit(runtime),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime);
}

} // namespace testsupport
