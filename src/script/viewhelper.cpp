#include "script/viewhelper.h"

#include "core/apptime.h"
#include "core/fileutil.h"
#include "core/globalconfig.h"
#include "core/globals.h"
#include "core/translations.h"
#include "net/nethelper.h"
#include "script/jsfunction.h"
#include "script/scriptwatchdog.h"
#include "view/scriptownership.h"
#include "widget/display/toaster.h"
#include "widget/inputs/baseinput.h"
#include "widget/inputs/baselineinput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QJSEngine>
#include <QThread>

ViewHelper::ViewHelper(QJSEngine* engine, QObject* parent) : QObject(parent), engine(engine)
{
    setObjectName(QStringLiteral("ViewHelper"));
}

ViewHelper::ViewHelper(QJSEngine* engine) : ViewHelper(engine, nullptr) {}

ViewHelper::ViewHelper() : ViewHelper(nullptr, nullptr) {}

void ViewHelper::setOnClick(QWidget* widget, const QString& text)
{
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (button && engine)
        bindScriptFunction(button, &QAbstractButton::clicked, engine, text);
}

void ViewHelper::setOnChange(QWidget* widget, const QString& text)
{
    if (!engine)
        return;
    if (auto* line = qobject_cast<BaseLineInput*>(widget))
        bindScriptFunction(line, &QLineEdit::textChanged, engine, text);
    else if (auto* input = qobject_cast<BaseInput*>(widget))
        bindScriptFunction(input, &QTextEdit::textChanged, engine, text);
}

void ViewHelper::setClipboardData(const QString& valueStr)
{
    QApplication::clipboard()->setText(valueStr);
}

void ViewHelper::copy(const QString& valueStr)
{
    QApplication::clipboard()->clear();
    setClipboardData(valueStr);
}

void ViewHelper::toast(const QString& text, QWidget* parent, int duration)
{
    Toaster::make(text, parent, duration);
}

QString ViewHelper::getAppRes(const QString& key)
{
    return ::tr(key);
}

QString ViewHelper::getRes(const QString& text)
{
    return ::tr(text);
}

QPixmap ViewHelper::getPixmap(const QString& fileName, int maxSize)
{
    return scaleDownToMax(QPixmap(fileName), maxSize);
}

QString ViewHelper::getSelectFileName(const QString& caption, const QString& dir,
                                      const QString& filter)
{
    const QString title = caption.isEmpty() ? ::tr("Select File") : caption;
    const QString path =
        QFileDialog::getOpenFileName(nullptr, title, pathInLastDir(dir, lastDir), filter);
    if (!path.isEmpty())
        rememberLastDir(QFileInfo(path).absolutePath());
    return path;
}

QString ViewHelper::getPath(const QUrl& url)
{
    return pathFromUrl(url);
}

QString ViewHelper::getPath(const QString& path)
{
    return pathFromUrlText(path);
}

NetHelper* ViewHelper::getNetHelper(QObject* parent)
{
    // It deletes itself once it has reported; a script's garbage collection
    // must not delete it before.
    return ownedByProgram(new NetHelper(parent, true));
}

qint64 ViewHelper::getElapsedTime()
{
    return appElapsedTime();
}

void ViewHelper::sleep(int ms)
{
    if (ms <= 0)
        return;
    const ScriptSleep sleeping;
    QThread::msleep(ulong(ms));
}

QString pathInLastDir(const QString& dir, const QString& lastDir)
{
    if (dir.contains(QLatin1Char('/')) || dir.contains(QLatin1Char('\\')))
        return dir;
    if (dir.isEmpty())
        return lastDir;
    if (lastDir.endsWith(QLatin1Char('/')) || lastDir.endsWith(QLatin1Char('\\')))
        return lastDir + dir;
    return lastDir + QLatin1Char('/') + dir;
}

void rememberLastDir(const QString& folder)
{
    if (folder.isEmpty())
        return;
    const bool changed = folder != lastDir;
    lastDir = folder;
    if (changed) {
        globalConfig.put("lastDir", folder);
        saveGlobalConfig();
    }
}

QPixmap scaleDownToMax(const QPixmap& pixmap, int maxSize)
{
    const int w = pixmap.width();
    const int h = pixmap.height();
    if (maxSize <= 0 || qMax(w, h) <= maxSize)
        return pixmap;
    if (w > h)
        return pixmap.scaledToWidth(maxSize, Qt::FastTransformation);
    if (h > w)
        return pixmap.scaledToHeight(maxSize, Qt::FastTransformation);
    return pixmap.scaled(maxSize, maxSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
