// ViewHelper: units, input state, data, paths and the system.
#include "script/objects/viewhelper.h"

#include "core/data/apptime.h"
#include "core/data/desktop.h"
#include "core/data/fileutil.h"
#include "core/runtime/seams.h"
#include "core/style/units.h"
#include "net/nethelper.h"
#include "script/host/deletionhold_p.h"
#include "script/host/scriptpermission_p.h"
#include "script/host/scriptwatchdog_p.h"
#include "script/objects/digest_p.h"
#include "view/autosize.h"
#include "view/scriptownership.h"
#include "widget/windows/appwindow.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QScreen>
#include <QTextCodec>
#include <QThread>
#include <QTimer>

int ViewHelper::getPX(const QString& str, QWidget* widget)
{
    const AutoSize size(str);
    return convertUnit(size.value, size.unit, px, widget);
}

int ViewHelper::getPT(const QString& str, QWidget* widget)
{
    const AutoSize size(str);
    if (size.unit == pt || size.value < 1)
        return size.value;
    return convertUnit(size.value, px, pt, widget);
}

double ViewHelper::getPX(int pt)
{
    return pt * logicalDpi() / 72.0;
}

double ViewHelper::getPX()
{
    return getPX(1);
}

double ViewHelper::getPT(int px)
{
    return px * 72.0 / logicalDpi();
}

double ViewHelper::getPT()
{
    return getPT(1);
}

QPoint ViewHelper::getCursorPos()
{
    return QCursor::pos();
}

Qt::KeyboardModifiers ViewHelper::keyboardModifiers()
{
    return QGuiApplication::keyboardModifiers();
}

Qt::KeyboardModifiers ViewHelper::queryKeyboardModifiers()
{
    return QGuiApplication::queryKeyboardModifiers();
}

Qt::MouseButtons ViewHelper::mouseButtons()
{
    return QGuiApplication::mouseButtons();
}

QByteArray ViewHelper::getInfo(const QString& type, const QByteArray& data)
{
    return hexDigest(type, data);
}

QByteArray ViewHelper::getBase64(const QByteArray& data)
{
    return data.toBase64();
}

QByteArray ViewHelper::fromBase64(const QByteArray& data)
{
    return QByteArray::fromBase64(data);
}

QString ViewHelper::getPath(const QUrl& url)
{
    return pathFromUrl(url);
}

QString ViewHelper::getPath(const QString& path)
{
    return pathFromUrlText(path);
}

QByteArray ViewHelper::parseCodec(const QByteArray& data, const QString& source,
                                  const QString& target)
{
    QTextCodec* from = QTextCodec::codecForName(source.toLatin1());
    QTextCodec* to = QTextCodec::codecForName(target.toLatin1());
    if (!from || !to)
        return QByteArray();
    return to->fromUnicode(from->toUnicode(data));
}

bool ViewHelper::openUrl(const QUrl& url, QWidget*)
{
    return ::openUrl(url);
}

NetHelper* ViewHelper::getNetHelper(QObject* parent)
{
    // A helper the script never starts never reports, so never deletes
    // itself: without a parent it would outlive its tool for good, and a
    // reply arriving after the tool closed would call into its gone script.
    if (!parent)
        parent = toolWindowOf(this);
    // The script's garbage collection must not delete it before it reports.
    return ownedByProgram(new NetHelper(parent, true));
}

qint64 ViewHelper::getElapsedTime()
{
    return appElapsedTime();
}

QStringList ViewHelper::allAddressesString()
{
    QStringList addresses;
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        addresses.append(address.toString());
    return addresses;
}

QList<QScreen*> ViewHelper::screens()
{
    const QList<QScreen*> all = QGuiApplication::screens();
    for (QScreen* screen : all)
        keepFromScripts(screen);
    return all;
}

QScreen* ViewHelper::primaryScreen()
{
    return ownedByProgram(QGuiApplication::primaryScreen());
}

QScreen* ViewHelper::focusedScreen()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return ownedByProgram(screen ? screen : QGuiApplication::primaryScreen());
}

void ViewHelper::sleep(int ms)
{
    if (ms <= 0)
        return;
    // Blocks the GUI thread as asked, but never past what the watchdog allows.
    scriptSleep(ms);
}

void ViewHelper::sleepAsync(int ms)
{
    if (ms <= 0)
        return;
    const DeletionHold hold(toolWindowOf(this));
    // A timer runs on the monotonic clock: a clock change or midnight
    // neither ends the wait early nor stretches it.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool ViewHelper::updateVersion()
{
    QWidget* window = toolWindowOf(this);
    const DeletionHold hold(window);
    if (!askForTool(this, "tip_tool_update", QString()))
        return false;
    return downloadProgramUpdate(window);
}

bool ViewHelper::startApp(int id)
{
    return startAppById(toolWindowOf(this), id, LaunchFromScript, false);
}
