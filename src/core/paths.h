#pragma once

#include <QByteArray>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

class JSON;
class QWidget;

// The data folder: ".Brimlet" in the home folder, without a trailing slash.
// Computed once per run; not created here.
QString dataDirPath();

// Settings files "<data>/bdb/<token>.bdb"; each call makes sure "<data>/bdb"
// exists (a failure is logged and the path still returned).
QString globalConfigPath();
QString shortcutConfigPath();
QString appConfigPath(int appId);

// The backup of the global configuration, outside the data folder.
QString globalBackupPath();

// The applications menu folder; with `sub` our own subfolder, created when missing.
QString programsMenuPath(bool sub = false);

QString standardPath(QStandardPaths::StandardLocation location);
QString homeDirName();

// Milliseconds since the epoch, minus `since`.
qint64 currentMSecsSinceEpoch(qint64 since = 0);
// Milliseconds since start-up started appElapsedTimer.
qint64 appElapsedTime();

bool openUrl(const QUrl& url);

// Windows version tests: false on this platform.
bool isWindows11();
bool isWindows7OrOlder();

// Shows and raises a window; with `fit` keeps it on a screen, with
// `activate` asks the window system to activate it.
void showWindow(QWidget* window, bool fit = false, bool activate = false);

// Geometry tests (QRect right and bottom are inclusive).
bool isPointInRect(int x, int y, const QRect& rect, int inset = 0);
bool isRectOnScreen(const QRect& rect, const QRect& screen, int margin = 0, int inset = 0);

// Whole-file reading: empty when the file does not exist or cannot be read.
QByteArray readFile(const QString& path);
QString readTextFile(const QString& path);

// Replaces the file atomically (a crash mid-write leaves the old file);
// creates the folder when missing. False, with a warning, when it fails.
bool writeFile(const char* data, int size, const QString& path);
bool writeFile(const QByteArray& data, const QString& path);

// Removes every later repetition of an entry (case-sensitive), in place.
void removeDuplicates(QStringList& list);

// The catalogue's filter: false only for an object whose "match1" text
// names another platform ("@mac", "@win64").
bool matchesPlatform(const JSON& item);
