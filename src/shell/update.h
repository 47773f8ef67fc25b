#pragma once

#include "core/data/globals.h"
#include "core/data/json.h"

#include <QString>

#include <functional>

class AppDialog;
class MainWindow;
class QWidget;

// Kinds of download of an offered build.
enum UpdateKind
{
    UpdateOpenPage = 0,  // open the URL in the browser
    UpdateInstaller = 1, // an installer: on this system opened like a page
    UpdatePatch = 2,     // an archive for the updater
    UpdateZippedInstaller = 3,
};

// What the last version statement said, read by the about page and the
// download: the update check's names for the program-wide update values
// (core/globals.h), with versionCode, updateKind, minUpdateSize and
// updaterSleep.
inline QString& statementText = updateStatement;
inline QString& versionName = updateName;
inline QString& versionDesc = updateDesc;
inline QString& versionUrl = updateUrl;
// The installed program the updater replaces and restarts; empty: this one.
extern QString updateProgramPath;

// The entry of the statement that describes this build or the build on
// offer. `prompt`: a newer build is on offer in an update check.
struct VersionChoice
{
    bool found = false;
    bool prompt = false;
    int code = 0;
    QString name;
    QString desc;
    QString url;
    int kind = UpdateOpenPage;
    int nextDays = 0;
};
VersionChoice chooseVersion(const JSON& statement, int build, bool download);
int updateKindForUrl(const QString& url);
// An earlier "Skip For Now" of build `code` still holds at `nowMs`.
bool refusalHolds(const JSON& config, int code, int nextDays, qint64 nowMs);

// Evaluates a version statement for the main window: stores what it says,
// ends the running check and offers a newer build (or downloads it at once
// when the window's configuration says "auto").
void onVersionStatement(MainWindow* window, const JSON& statement, bool download, const JSON& ext);

// The offer of the build on offer: "Install Update" starts the download,
// "Remind Me Later" closes it; not yet shown. Null while an offer is up:
// that one is raised instead.
AppDialog* createUpdateOffer(QWidget* parent, bool wide);

// The offer of an update check, shown: wide, its buttons in one row, with
// "Skip For Now" calling `skip` when a refusal is honoured (`nextDays` above
// 0). Null while an offer is up.
AppDialog* showCheckedUpdateOffer(QWidget* parent, int nextDays, const std::function<void()>& skip);

// Where an update may come from: https, or the service's own scheme and host.
bool updateUrlAllowed(const QString& url);

// Downloads the build on offer with a progress dialog and hands it over;
// false when nothing started (a download runs already: its dialog is raised).
bool startUpdateDownload(QWidget* parent);
bool startUpdateDownload(QWidget* parent, const QString& url, int kind);
bool updateDownloadRunning();

// Unpacks the downloaded patch, starts the updater and asks the program to
// end; false (and the program goes on) when any step failed.
bool applyUpdate(bool retry);
// The same, telling the user of a failure with a retry.
bool applyUpdateOrRetry(bool retry);
// The start's "Update Failed" dialog, waited for: true when the user chose
// Retry; false for "Visit Homepage", for a close in any way and when its
// window is destroyed. A later start of the program raises it.
bool askUpdateRetry();
