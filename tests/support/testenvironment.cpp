#include "support/testenvironment.h"

#include "support/homefolders.h"

#include <QApplication>
#include <QWidget>

namespace testsupport {

TestEnvironment::TestEnvironment()
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary home folder");
    useHomeFolders(m_dir.path());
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
