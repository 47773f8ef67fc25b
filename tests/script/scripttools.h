#pragma once

#include "core/data/appinfo.h"
#include "script/host/jswindow.h"
#include "script/host/scriptwatchdog_p.h"
#include "support/filebytes.h"
#include "support/toolpackages.h"
#include "widget/windows/appwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QPixmap>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace scripttest {

using testsupport::readBytes;
using testsupport::writeBytes;

// A pixmap of one colour.
inline QPixmap filled(const QSize& size, const QColor& colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

// A tool record of a downloaded tool.
inline AppInfo toolRecord(int id)
{
    AppInfo info;
    info.id = id;
    info.name = QStringLiteral("Tool %1").arg(id);
    info.icon = QStringLiteral(":res/svg/img.svg");
    return info;
}

// Stores a package for `info` where its window looks for it.
inline void storePackage(const AppInfo& info, const QByteArray& fileBytes)
{
    QVERIFY(testsupport::writeToolPackage(AppWindow::getAppPath(&info), fileBytes));
}

inline void storePackage(const AppInfo& info, const QList<testsupport::PackageEntry>& entries)
{
    storePackage(info, testsupport::toolPackageFile(info.id, entries));
}

// The script time limit for one test; it counts from when it is set.
class ScopedTimeLimit final
{
public:
    explicit ScopedTimeLimit(int ms) : m_old(scriptTimeLimit()) { setScriptTimeLimit(ms); }
    ~ScopedTimeLimit() { setScriptTimeLimit(m_old); }
    ScopedTimeLimit(const ScopedTimeLimit&) = delete;
    ScopedTimeLimit& operator=(const ScopedTimeLimit&) = delete;

private:
    int m_old;
};

// The window of `info` with its package stored, run; deleted at the end.
struct RunningTool
{
    AppInfo info;
    std::unique_ptr<JSWindow> window;

    RunningTool(int id, const QByteArray& mainJs,
                QList<testsupport::PackageEntry> more = QList<testsupport::PackageEntry>())
        : info(toolRecord(id))
    {
        more.prepend({"main.js", mainJs});
        storePackage(info, more);
        window = std::make_unique<JSWindow>(&info, nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        ran = window->run();
    }

    QJSValue global(const QString& name) const
    {
        return window->engine->globalObject().property(name);
    }

    QJSValue eval(const QString& program) const { return window->engine->evaluate(program); }

    bool ran = false;
};

// The window of `info` with its package stored, run and shown as the tool
// start path shows it: deleted when closed.
inline QPointer<JSWindow> openClosingTool(int id, const QByteArray& mainJs)
{
    const AppInfo info = toolRecord(id);
    storePackage(info, {{"main.js", mainJs}});
    QPointer<JSWindow> window = new JSWindow(&info, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    window->run();
    window->show();
    return window;
}

} // namespace scripttest
