#include "shell/mainapplication.h"

#include "core/data/apptime.h"
#include "core/data/globals.h"
#include "core/runtime/seams.h"
#include "core/style/theme.h"
#include "platform/singleinstance.h"

#include <QKeyEvent>
#include <QtDebug>

bool runFlag = true;
bool rebootFlag = false;
QSet<int> pressedKeys;
qint64 lastUpdateCheckTime = currentMSecsSinceEpoch();

namespace {

constexpr qint64 updateCheckIntervalMs = 86400000;

} // namespace

bool dailyUpdateCheckDue(qint64 now, qint64 lastCheck)
{
    return now - lastCheck > updateCheckIntervalMs;
}

MainApplication::MainApplication(int& argc, char** argv, platform::SingleInstance* instance)
    : QApplication(argc, argv), m_instance(instance)
{
    if (!m_instance)
        m_instance = new platform::LocalSingleInstance(QStringLiteral("brimlet"));
    m_instance->setParent(this);
    connect(m_instance, &platform::SingleInstance::receivedMessage, this,
            &MainApplication::receivedMessage);
    registerMainApp(this);
    trackPressedButtons(this);
    connect(appNotifier(), &AppNotifier::appInfoReady, this, &MainApplication::appInfoReady);
    connect(appNotifier(), &AppNotifier::appIconReady, this, &MainApplication::appIconReady);
}

MainApplication::~MainApplication()
{
    runFlag = false;
    // Before the application goes: the lock and the socket are released here.
    delete m_instance;
    if (mainApp == this)
        mainApp = nullptr;
}

bool MainApplication::isPrimary() const
{
    return m_instance->isPrimary();
}

bool MainApplication::isSecondary() const
{
    return m_instance->isSecondary();
}

quint32 MainApplication::instanceId() const
{
    return m_instance->instanceId();
}

bool MainApplication::sendMessage(const QByteArray& message, int timeoutMs)
{
    return m_instance->sendMessage(message, timeoutMs);
}

bool MainApplication::notify(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (receiver == this) {
        if (type == QEvent::Quit) {
            runFlag = false;
        } else if (type == QEvent::ApplicationStateChange &&
                   applicationState() == Qt::ApplicationActive && mainWindowWidget() &&
                   dailyUpdateCheckDue(currentMSecsSinceEpoch(), lastUpdateCheckTime)) {
            startUpdateCheck();
        }
    }
    switch (type) {
    case QEvent::KeyPress:
        pressedKeys.insert(static_cast<QKeyEvent*>(event)->key());
        break;
    case QEvent::KeyRelease:
        pressedKeys.remove(static_cast<QKeyEvent*>(event)->key());
        break;
    case QEvent::Expose:
    case QEvent::ApplicationPaletteChange:
        if (themeMode == 0)
            applySystemTheme();
        break;
    default:
        break;
    }
    return QApplication::notify(receiver, event);
}

void MainApplication::markFinished()
{
    runFlag = false;
}

void MainApplication::markUnFinished()
{
    runFlag = true;
}

void MainApplication::markReboot()
{
    rebootFlag = true;
}

void MainApplication::reboot()
{
    rebootFlag = true;
    runFlag = false;
    QCoreApplication::exit(0);
}

void MainApplication::setMaxDownloadIconCount(int count)
{
    ::maxDownloadIconCount = qMax(::maxDownloadIconCount, count);
}

int MainApplication::maxDownloadIconCount()
{
    return ::maxDownloadIconCount;
}

int runMainLoop(const std::function<int()>& exec)
{
    int code = 0;
    while (runFlag) {
        code = exec();
        if (code == -1) {
            // exec() refused to run (an event loop already runs): going
            // round again would only spin.
            qWarning("the event loop could not run; ending");
            break;
        }
    }
    return code;
}
