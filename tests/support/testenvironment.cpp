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
    // Otherwise a test's first window under X asks for a GL-capable surface
    // and loads the GL driver stack (Mesa, LLVM), whose block LeakSanitizer
    // reports once the driver is unloaded at exit.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);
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
