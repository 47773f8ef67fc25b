#pragma once

#include "core/data/appinfo.h"
#include "core/data/json.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMimeData>
#include <QMutex>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>

class QCoreApplication;
class QTextCodec;
class QWidget;

// Program-wide values. All exist from static initialisation on; those taken
// from the global configuration are filled in at start-up.

extern QString appName;          // "Brimlet", then tr("app_name")
extern const QString appVersion; // "1.2"
extern const int buildCode;      // the build's code, compared with a tool's "require"
extern const int buildDate;      // yyyymmdd
extern QString defaultLanguage;  // the tool catalogue's language
extern QString homePageUrl;      // the product's home page
extern QString lastDir;          // folder last used in a file dialog

extern JSON globalConfig;
extern JSON shortcutConfig;
extern JSON languageTable;         // the user's language
extern JSON fallbackLanguageTable; // always English

extern QElapsedTimer* appElapsedTimer;

extern QString gid;          // the service's id of this installation, from its report reply
extern QString ext;          // the service's extra value, sent back with every report
extern QString luid;         // this machine's id: the configuration's "luid", else the system's
extern QString localeName;   // e.g. "zh_CN"
extern QString languageCode; // e.g. "zh"

extern bool stayTop;
extern bool runAtStartup;
extern int themeMode; // the configured theme: 0 follow the system, 1 light, 2 dark
extern bool darkTheme;

// The GB18030 codec, looked up once. The pinyin converter (match, Qt Core
// only) carries its own generated table instead; kept as a program-wide value
// for code that needs GB18030 bytes.
extern QTextCodec* gb18030Codec;

// The update on offer, as the last version statement described it: its
// "statement", "name", "desc" and "url". The update check and the about page
// know them by their own names (shell/update.h), which refer to these.
extern QString updateStatement;
extern QString updateName;
extern QString updateDesc;
extern QString updateUrl;
extern int versionCode; // the build code on offer ("ver"); 0 before a statement
// How the offered build is fetched and installed (UpdateKind, shell/update.h).
extern int updateKind;
// Set by the catalogue's ext document ("minSize", "sleep"): a smaller update
// download is refused; the updater waits this long before it copies.
extern qint64 minUpdateSize;
extern int updaterSleep;
constexpr int maxUpdaterSleepMs = 60000;
// Takes "minSize" and "sleep" from the ext document, each only when present,
// clamped to what the download and the updater can use.
void readUpdateLimits(const JSON& ext);

// How many icon downloads the queue keeps waiting at most (16 at start); it is
// only ever raised.
extern int maxDownloadIconCount;

// App records whose icons wait for download (the icon queue of AppWindow);
// guarded by iconQueueMutex, which goes with it.
extern QList<AppInfo> iconQueue;
extern QMutex iconQueueMutex;

// One window found by the snipping tool's window detection.
struct WindowRect
{
    int depth = 0; // 0 for a top-level window
    QRect rect;
};
extern QList<WindowRect> windowRects;

// Press positions (global) of pending clicks, by mouse button (the
// Qt::MouseButton value).
extern QHash<int, QPoint> pressPositions;

// Mouse buttons pressed while the program saw the press; the event filter
// of trackPressedButtons() adds a button on press and removes it on release.
extern QSet<int> pressedMouseButtons;

// Installs, on the application object, the event filter that keeps
// pressedMouseButtons; whoever creates the application calls it once.
void trackPressedButtons(QCoreApplication* app);

// Whether every one of `buttons` is down and the program saw that press
// (for 0: no button is down). Tells our own presses from ones that began
// elsewhere.
bool isMouseButtonPressed(Qt::MouseButtons buttons);

// What the package reader hands out for a missing entry.
extern const QByteArray emptyBytes;

// The program's clipboard payload. When the clipboard deletes the instance it
// was given, the destructor first installs a fresh one, so globalMimeData()
// never dangles.
class GlobalMimeData final : public QMimeData
{
public:
    ~GlobalMimeData() override;
};

// The program-wide instance, cleared first when `clear` is true.
GlobalMimeData* globalMimeData(bool clear = false);

// Whether a Quit request must be confirmed (fewer than 18 s since the quit
// guard stamp). Nothing sets the stamp yet.
bool isQuitGuardActive();
