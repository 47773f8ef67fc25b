#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

namespace testsupport {

TestEnvironment::TestEnvironment()
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary home folder");
    const QString home = m_dir.path();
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
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
}

TestEnvironment::~TestEnvironment() = default;

int reportLeakedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows)
        qWarning("leaked window: %s \"%s\", never deleted", window->metaObject()->className(),
                 qPrintable(window->objectName()));
    return int(windows.size());
}

} // namespace testsupport
