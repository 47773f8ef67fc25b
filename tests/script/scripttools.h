#pragma once

#include "core/appinfo.h"
#include "script/jswindow.h"
#include "support/toolpackages.h"
#include "widget/windows/appwindow.h"

#include <QJSEngine>
#include <QtTest>

#include <memory>

namespace scripttest {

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

} // namespace scripttest
