#include "shell/update.h"

#include "catalog/catalogloader.h"
#include "core/data/codec.h"
#include "core/data/desktop.h"
#include "core/data/fileops.h"
#include "core/data/globals.h"
#include "core/data/listfilters.h"
#include "core/data/paths.h"
#include "core/data/translations.h"
#include "core/data/windowhelpers.h"
#include "core/data/ziparchive.h"
#include "core/runtime/hosts.h"
#include "core/runtime/programpath.h"
#include "core/runtime/seams.h"
#include "net/nethelper.h"
#include "platform/elevate.h"
#include "platform/windowlayer.h"
#include "shell/mainapplication.h"
#include "shell/mainwindow.h"
#include "widget/display/downloadprogressbar.h"
#include "widget/windows/appdialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

QString updateProgramPath;

namespace {

constexpr qint64 msPerDay = 86400000;
constexpr int updateRetryDelayMs = 180;

QPointer<AppDialog> downloadDialog;
// The offer on screen: every service that answers a check brings the same
// statement, and one offer is enough.
QPointer<AppDialog> offerDialog;
// The build offered last, shown or downloaded without asking, and the check
// that offered it: the statements that the other services bring for the
// same check come when the offer may already be answered, and must neither
// bring it back nor start a second download.
int offeredCheck = 0;
int offeredCode = 0;

QString updateFolder()
{
    return dataDirPath() + QStringLiteral("/update");
}

void openHomePage()
{
    openUrl(QUrl(homePageUrl));
}

void showDownloadFailed(QWidget* over, QWidget* parent, const QString& url, int kind)
{
    QPointer<QWidget> owner(parent);
    auto* dialog = AppDialog::create(over, tr("Download Failed"), tr("tip_download_failed"));
    dialog->addConfirm(tr("Visit Homepage"), &openHomePage);
    dialog->addCancel(tr("Retry"));
    QObject::connect(dialog, &AppDialog::canceled, [owner, url, kind] {
        QTimer::singleShot(updateRetryDelayMs,
                           [owner, url, kind] { startUpdateDownload(owner, url, kind); });
    });
    dialog->make(false);
}

// Ends the progress dialog of the download.
void closeDownloadDialog()
{
    if (AppDialog* dialog = downloadDialog) {
        downloadDialog = nullptr;
        dialog->setCloseOnCancel(true);
        dialog->cancel();
    }
}

// One running download of a patch, as its steps see it.
struct UpdateDownload
{
    QPointer<AppDialog> dialog; // the progress dialog
    QPointer<QWidget> owner;    // the window that asked
    QString url;
    int kind = UpdatePatch;
    QString target; // where the finished patch goes
    QString part;   // where it grows meanwhile
};

// Kinds other than a patch: the build's page in the browser, for http(s)
// only; other schemes would hand the statement's text to whatever the
// desktop opens them with.
bool openUpdatePage(const QString& url)
{
    const QUrl page(url);
    if (page.scheme() != QLatin1String("https") && page.scheme() != QLatin1String("http")) {
        qWarning().noquote() << "update page refused:" << url;
        return false;
    }
    openUrl(page);
    return true;
}

// The progress dialog, with its bar in `*progress`: "Hide" minimises it,
// "Cancel" asks first; neither closes it.
AppDialog* createDownloadDialog(DownloadProgressBar** progress)
{
    auto* dialog =
        AppDialog::create(nullptr, tr("Update") + QLatin1Char(' ') + versionName, versionDesc);
    *progress = new DownloadProgressBar(dialog);
    dialog->addCustomerView(*progress);
    dialog->addConfirm(tr("Hide"));
    dialog->addCancel(tr("Cancel"));
    dialog->setCloseOnConfirm(false);
    dialog->setCloseOnCancel(false);
    QPointer<AppDialog> guard(dialog);
    QObject::connect(dialog, &AppDialog::confirmed, dialog, [guard] {
        if (guard)
            guard->showMinimized();
    });
    return dialog;
}

// The confirmation of "Cancel" on the progress dialog: its "OK" stops the
// request and drops what came so far.
void askCancelDownload(const QPointer<AppDialog>& guard, const QPointer<NetHelper>& running,
                       const QString& part)
{
    if (!guard || guard != downloadDialog)
        return;
    auto* ask = AppDialog::create(guard, tr("Tip"), tr("tip_cancel_download"));
    ask->addConfirm(tr("OK"), [guard, running, part] {
        if (running)
            running->cancel(false);
        QFile::remove(part);
        closeDownloadDialog();
    });
    ask->addCancel(tr("Cancel"));
    ask->make(false);
}

// Writes the rest of the body to the growing file and keeps it as the patch
// when it is whole (the size the server declared) and not below
// minUpdateSize, with the record start-up reads; false otherwise.
bool keepDownloadedPatch(NetHelper* helper, int code, const QByteArray& rest,
                         const UpdateDownload& download)
{
    auto* file = helper->findChild<QFile*>();
    if (!file || code != 0) {
        if (code != 0)
            qWarning().noquote() << "update download failed:" << QString::fromUtf8(rest);
        return false;
    }
    bool complete = file->write(rest) == rest.size() && file->flush();
    bool known = false;
    const qint64 declared = helper->getHeader("Content-Length").toLongLong(&known);
    const qint64 size = file->size();
    file->close();
    complete = complete && known && declared == size && size >= minUpdateSize;
    if (!complete)
        qWarning() << "update download refused:" << size << "bytes of" << declared;
    if (!complete || !renamePath(download.part, download.target, true))
        return false;
    JSON record;
    record.put("type", download.kind);
    record.put("size", size);
    return writeEdbFile(record.toString().toUtf8(), updateFolder() + QStringLiteral("/config.edb"),
                        true);
}

// A statement's build is offered, or downloaded without asking, once per
// check, and not while a download runs.
bool offerDue(int check, const VersionChoice& choice)
{
    if (check == offeredCheck && choice.code == offeredCode)
        return false;
    return !updateDownloadRunning();
}

// The end of the request: the patch kept and offered for installing, or
// the failure with "Retry".
void onUpdateDownloadFinished(const UpdateDownload& download, NetHelper* helper, int code,
                              QByteArray& rest)
{
    const bool complete = keepDownloadedPatch(helper, code, rest, download);
    if (auto* file = helper->findChild<QFile*>())
        file->close();
    QFile::remove(download.part);
    if (download.dialog && download.dialog->isMinimized())
        download.dialog->showNormal();
    if (complete) {
        auto* done = AppDialog::create(nullptr, tr("Download Finished"), tr("tip_apply_update"));
        done->addConfirm(tr("OK"), [] { applyPendingUpdate(false); });
        closeDownloadDialog();
        done->make(false);
    } else {
        closeDownloadDialog();
        showDownloadFailed(nullptr, download.owner, download.url, download.kind);
    }
}

} // namespace

int updateKindForUrl(const QString& url)
{
    if (url.endsWith(QLatin1String(".zip")))
        return UpdatePatch;
    if (url.endsWith(QLatin1String(".exe")) || url.endsWith(QLatin1String(".dmg")))
        return UpdateInstaller;
    return UpdateOpenPage;
}

VersionChoice chooseVersion(const JSON& statement, int build, bool download)
{
    VersionChoice choice;
    const JSON platforms = statement.get("ver");
    if (!platforms.isArray())
        return choice;
    int platform = -1;
    for (int i = platforms.size() - 1; i >= 0; --i) {
        const JSON entry = platforms.at(i);
        if (entry.isObject() && matchesPlatform(entry)) {
            platform = i;
            break;
        }
    }
    if (platform < 0)
        return choice;
    const JSON versions = platforms.at(platform).get("ver");
    if (!versions.isArray() || versions.size() == 0)
        return choice;
    choice.prompt = download;
    int taken = 0;
    for (int i = versions.size() - 1; i >= 0; --i) {
        if (versions.at(i).getInt("ver", 0) == build) {
            choice.prompt = false;
            taken = i;
            break;
        }
    }
    const JSON entry = versions.at(taken);
    if (!entry.isObject())
        return choice;
    choice.found = true;
    choice.code = entry.getInt("ver", 0);
    choice.name = entry.getString(QStringLiteral("name"));
    choice.desc = entry.getString(QStringLiteral("desc"));
    choice.url = entry.getString(QStringLiteral("url"));
    choice.kind = entry.contains("act") ? entry.getInt("act", 0) : updateKindForUrl(choice.url);
    if (choice.kind < UpdateOpenPage || choice.kind > UpdateZippedInstaller)
        choice.kind = UpdateOpenPage;
    choice.nextDays = qBound(0, entry.getInt("next", 0), 36500);
    // An offer of this very build, or an older one, is no offer.
    if (choice.code <= build)
        choice.prompt = false;
    return choice;
}

bool refusalHolds(const JSON& config, int code, int nextDays, qint64 nowMs)
{
    if (config.getInt64("lastRefuseVer", -1) != code)
        return false;
    const qint64 refused = config.getInt64("lastRefuseTime", -1);
    // A time from the future (a clock set back) or a damaged value holds nothing.
    if (refused < 0 || refused > nowMs / 1000000)
        return false;
    return nowMs - refused * 1000000 < qint64(nextDays) * msPerDay;
}

void onVersionStatement(MainWindow* window, const JSON& statement, bool download, const JSON& ext)
{
    statementText = statement.getString(QStringLiteral("statement"));
    const VersionChoice choice = chooseVersion(statement, buildCode, download);
    // The check ends with its statement, usable or not: a check left running
    // would refuse every later one until the program restarts.
    if (download) {
        lastUpdateCheckTime = QDateTime::currentMSecsSinceEpoch();
        if (window)
            window->catalogue()->setCheckingUpdate(false);
    }
    if (!choice.found)
        return;
    versionCode = choice.code;
    versionName = choice.name;
    versionDesc = choice.desc;
    versionUrl = choice.url;
    updateKind = choice.kind;
    if (ext.contains("home"))
        homePageUrl = ext.getString(QStringLiteral("home"));
    readUpdateLimits(ext);
    if (!choice.prompt || !download || !window)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (refusalHolds(window->config, choice.code, choice.nextDays, now))
        return;
    const int check = window->catalogue()->updateCheck();
    if (!offerDue(check, choice))
        return;
    offeredCheck = check;
    offeredCode = choice.code;
    if (window->config.getInt("auto", 0) == 1) {
        startUpdateDownload(window);
        return;
    }
    QPointer<MainWindow> owner(window);
    const int code = choice.code;
    showCheckedUpdateOffer(window, choice.nextDays, [owner, code] {
        if (!owner)
            return;
        owner->config.put("lastRefuseTime", QDateTime::currentMSecsSinceEpoch() / 1000000);
        owner->config.put("lastRefuseVer", code);
        owner->syncConfig();
    });
}

AppDialog* showCheckedUpdateOffer(QWidget* parent, int nextDays, const std::function<void()>& skip)
{
    AppDialog* dialog = createUpdateOffer(parent, true);
    if (!dialog)
        return nullptr;
    dialog->setConfirmBold(true);
    dialog->setCancelBold(false);
    if (nextDays > 0) {
        dialog->putExtra(tr("Skip For Now"));
        dialog->setExtraBold(false);
        QObject::connect(dialog, &AppDialog::onExtra, skip);
    }
    dialog->vertical = false;
    dialog->make(false);
    return dialog;
}

AppDialog* createUpdateOffer(QWidget* parent, bool wide)
{
    if (AppDialog* shown = offerDialog; shown && !shown->finished) {
        showWindow(shown, true, false);
        shown->raise();
        return nullptr;
    }
    QPointer<QWidget> owner(parent);
    auto* dialog = AppDialog::create(parent, tr("New Version Available"), versionDesc, wide);
    dialog->addConfirm(tr("Install Update"), [owner] { startUpdateDownload(owner); });
    const QString later = tr("Remind Me Later");
    dialog->addCancel(later.isEmpty() ? tr("Cancel") : later);
    offerDialog = dialog;
    return dialog;
}

bool updateUrlAllowed(const QString& url)
{
    const QUrl target(url);
    if (!target.isValid())
        return false;
    if (target.isRelative())
        return true; // under the service's base
    if (target.scheme() == QLatin1String("https"))
        return true;
    const QUrl base(baseUrl);
    return target.scheme() == base.scheme() && target.host() == base.host() &&
           target.port() == base.port();
}

bool updateDownloadRunning()
{
    return !downloadDialog.isNull();
}

bool startUpdateDownload(QWidget* parent)
{
    return startUpdateDownload(parent, versionUrl, updateKind);
}

bool startUpdateDownload(QWidget* parent, const QString& url, int kind)
{
    if (AppDialog* running = downloadDialog) {
        showWindow(running, true, false);
        running->raise();
        return false;
    }
    // Installers are another system's: the page of the build opens instead.
    if (kind != UpdatePatch)
        return openUpdatePage(url);
    if (!updateUrlAllowed(url)) {
        qWarning().noquote() << "update address refused:" << url;
        showDownloadFailed(parent, parent, url, kind);
        return false;
    }
    UpdateDownload download;
    download.owner = parent;
    download.url = url;
    download.kind = kind;
    const QString folder = updateFolder();
    download.target = folder + QStringLiteral("/patch.zip");
    download.part = download.target + QStringLiteral(".part");
    QDir().mkpath(folder);
    QFile::remove(download.part);

    DownloadProgressBar* progress = nullptr;
    AppDialog* dialog = createDownloadDialog(&progress);
    download.dialog = dialog;
    downloadDialog = dialog;

    NetHelper* request = NetHelper::get(url, GetOptions().deferred(),
                                        [download](NetHelper* helper, int code, QByteArray& rest) {
                                            onUpdateDownloadFinished(download, helper, code, rest);
                                        });
    // The whole body goes to the file as it arrives: no size cap in memory.
    request->setLimits(RequestLimits{});
    auto* file = new QFile(download.part, request);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        qWarning().noquote() << "cannot write" << download.part;
    QObject::connect(request, &NetHelper::downloadProgress, progress,
                     [progress, request, file](qlonglong received, qlonglong total) {
                         progress->setProgress(qulonglong(qMax<qlonglong>(0, received)),
                                               qulonglong(qMax<qlonglong>(0, total)));
                         file->write(request->readAll());
                     });
    QPointer<NetHelper> running(request);
    QPointer<AppDialog> guard(dialog);
    const QString part = download.part;
    QObject::connect(dialog, &AppDialog::canceled, dialog,
                     [guard, running, part] { askCancelDownload(guard, running, part); });
    dialog->make(false);
    request->request();
    return true;
}

bool applyUpdate(bool retry)
{
    const QString updates = updateFolder();
    const QString patch = updates + QStringLiteral("/patch");
    const QString program = updateProgramPath.isEmpty() ? programFilePath() : updateProgramPath;
    const QString install = QFileInfo(program).absolutePath();
    const QString updater = updates + QStringLiteral("/brimlet-updater");
    runFlag = false;
    QCoreApplication::exit(0);
    const auto fail = [](const QString& why) {
        qWarning().noquote() << "update not applied:" << why;
        runFlag = true;
        return false;
    };
    if (!retry) {
        deleteDir(patch);
        QString error;
        if (!extractZipChecked(updates + QStringLiteral("/patch.zip"), patch, &error))
            return fail(error);
        // A patch may bring its own updater.
        const QString own = patch + QStringLiteral("/remote_updater");
        const bool moved =
            QFileInfo::exists(own)
                ? renamePath(own, updater, true)
                : copyFileOver(install + QStringLiteral("/brimlet-updater"), updater);
        if (!moved)
            return fail(QStringLiteral("no updater"));
        QFile::setPermissions(updater, QFile::permissions(updater) | QFileDevice::ExeOwner);
    }
    const QStringList args{
        QStringLiteral("--waitPid=%1").arg(QCoreApplication::applicationPid()),
        QStringLiteral("--updateSleep=%1").arg(updaterSleep),
        QStringLiteral("--updatePathSource=") + patch,
        QStringLiteral("--updatePathTarget=") + install,
        QStringLiteral("--runProgramOnFinish=") + program,
        QStringLiteral("--deleteDirOnFinish=") + updates,
        QStringLiteral("--logFile=") + dataDirPath() + QStringLiteral("/log/updater.log"),
    };
    // The administrator's password is asked only where the folder is not ours.
    const QString probe = install + QStringLiteral("/update.log");
    QFile test(probe);
    const bool writable = test.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                          test.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch())) > 0;
    test.close();
    QFile::remove(probe);
    // As administrator only the installation's own updater runs: the copy in
    // the update folder (or one a patch brought) is the user's to change, and
    // running it would turn the administrator's approval into the user's root.
    // Elevated, it reads our display from us: we end only once it says so.
    const bool started =
        writable ? QProcess::startDetached(updater, args, install)
                 : platform::runElevated(install + QStringLiteral("/brimlet-updater"), args,
                                         install, 120000, platform::defaultHandOverMs);
    if (!started)
        return fail(QStringLiteral("the updater did not start"));
    QFile::remove(updates + QStringLiteral("/patch.zip"));
    return true;
}

namespace {

// "Update Failed", whose Retry is its cancel button.
AppDialog* updateFailedDialog()
{
    auto* dialog = AppDialog::create(nullptr, tr("Update Failed"), tr("tip_update_failed"));
    dialog->addConfirm(tr("Visit Homepage"), &openHomePage);
    dialog->addCancel(tr("Retry"));
    return dialog;
}

} // namespace

bool askUpdateRetry()
{
    // The program cannot run on what the install left: closing the dialog
    // (the window manager's close, Escape), or its window going, ends the
    // program; only Retry tries again.
    auto* dialog = AppDialog::create(nullptr, tr("Update Failed"), tr("tip_update_failed"));
    dialog->addConfirm(tr("Visit Homepage"), &openHomePage);
    dialog->putExtra(tr("Retry"));
    dialog->setVertical(false);
    dialog->setCancelable(true);
    dialog->setCancelOnExit();
    platform::whenNativeWindowDestroyed(dialog, [dialog] { dialog->cancel(); });
    // A later start of the program, the user's next try, finds it.
    if (auto* app = qobject_cast<MainApplication*>(QCoreApplication::instance())) {
        QObject::connect(app, &MainApplication::receivedMessage, dialog, [dialog] {
            if (!dialog->finished)
                showWindow(dialog, false, true);
        });
    }
    return dialog->make(true) == AppDialog::Extra;
}

bool applyUpdateOrRetry(bool retry)
{
    if (applyUpdate(retry))
        return true;
    AppDialog* dialog = updateFailedDialog();
    QObject::connect(dialog, &AppDialog::canceled, [] { applyUpdateOrRetry(true); });
    dialog->make(false);
    return false;
}
