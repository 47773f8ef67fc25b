#include "core/data/globals.h"

#include "core/data/apptime.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QTextCodec>
#include <QWidget>

// Defined together in one file so that their static initialisation runs in
// this order.
QString appName = QStringLiteral("Brimlet");
const QString appVersion = QStringLiteral("1.2");
const int buildCode = 6;
const int buildDate = 20211027;
QString defaultLanguage = QStringLiteral("en");
QString homePageUrl = QStringLiteral("https://brimlet.example/");
QString lastDir;

JSON globalConfig(true);
JSON shortcutConfig(true);
JSON languageTable(true);
JSON fallbackLanguageTable(true);

QElapsedTimer* appElapsedTimer = new QElapsedTimer;

QString gid;
QString ext;
QString luid;
QString localeName;
QString languageCode;

bool stayTop = false;
bool runAtStartup = true;
int themeMode = 0;
bool darkTheme = false;

QTextCodec* gb18030Codec = QTextCodec::codecForName("GB18030");

QString updateStatement;
QString updateName;
QString updateDesc;
QString updateUrl;
int versionCode = 0;
int updateKind = 0;
qint64 minUpdateSize = 16384;
int updaterSleep = 1000;

int maxDownloadIconCount = 16;
QList<AppInfo> iconQueue;
QMutex iconQueueMutex;

QList<WindowRect> windowRects;
QHash<int, QPoint> pressPositions;
QSet<int> pressedMouseButtons;

const QByteArray emptyBytes;

void readUpdateLimits(const JSON& ext)
{
    if (ext.contains("minSize"))
        minUpdateSize = qMax<qint64>(1, ext.getInt64("minSize", minUpdateSize));
    if (ext.contains("sleep"))
        updaterSleep = qBound(0, ext.getInt("sleep", updaterSleep), maxUpdaterSleepMs);
}

namespace {

GlobalMimeData* g_mimeData = new GlobalMimeData;

// Milliseconds since the epoch of the last event that should make Quit ask
// first; nothing sets it yet.
qint64 g_quitGuardTime = 0;
constexpr qint64 kQuitGuardMs = 18000;

} // namespace

GlobalMimeData::~GlobalMimeData()
{
    // The clipboard deletes the payload it was given when its content
    // changes; the program-wide pointer must never name a deleted object.
    if (g_mimeData == this)
        g_mimeData = new GlobalMimeData;
}

GlobalMimeData* globalMimeData(bool clear)
{
    if (clear)
        g_mimeData->clear();
    return g_mimeData;
}

bool isMouseButtonPressed(Qt::MouseButtons buttons)
{
    const Qt::MouseButtons down = QGuiApplication::mouseButtons();
    if ((down & buttons) != buttons)
        return false;
    if (buttons == Qt::NoButton && down != Qt::NoButton)
        return false;
    return pressedMouseButtons.contains(int(buttons));
}

namespace {

class PressedButtonTracker final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Seen once per receiver while a press propagates: a set of buttons
        // takes that in its stride.
        if (event->type() == QEvent::MouseButtonPress)
            pressedMouseButtons.insert(int(static_cast<QMouseEvent*>(event)->button()));
        else if (event->type() == QEvent::MouseButtonRelease)
            pressedMouseButtons.remove(int(static_cast<QMouseEvent*>(event)->button()));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void trackPressedButtons(QCoreApplication* app)
{
    // One tracker per application object; it goes with the application.
    static QPointer<PressedButtonTracker> tracker;
    if (!app || (tracker && tracker->parent() == app))
        return;
    tracker = new PressedButtonTracker(app);
    app->installEventFilter(tracker);
}

bool isQuitGuardActive()
{
    return currentMSecsSinceEpoch(g_quitGuardTime) < kQuitGuardMs;
}
