#include "shell/packagedownload.h"

#include "core/fileio.h"
#include "core/translations.h"
#include "net/nethelper.h"
#include "widget/display/loadingtext.h"
#include "widget/windows/appdialog.h"
#include "widget/windows/appwindow.h"

#include <QHash>
#include <QPointer>
#include <QtDebug>

#include <memory>

namespace {

constexpr int downloadAttempts = 3;
constexpr int retryDelayMs = 1800;

// The dialogs of the downloads under way, by app id.
QHash<int, QPointer<AppDialog>> runningDownloads;

void showStartFailed(QWidget* parent, const QString& message)
{
    AppDialog::create(parent, tr("Start Failed"), message)->addConfirm()->make(false);
}

} // namespace

bool acceptsPackage(const PackageHeader& header, int appId)
{
    return header.complete && header.id == appId && header.entries > 0;
}

PackageDownload downloadPackage(QWidget* parent, const AppInfo& info, const QString& loadingText)
{
    const auto running = runningDownloads.constFind(info.id);
    if (running != runningDownloads.constEnd()) {
        if (*running)
            (*running)->raise();
        return PackageDownload::AlreadyRunning;
    }

    QPointer<QWidget> owner(parent);
    auto* dialog = new AppDialog(parent, info.name, QString());
    auto* loading = new LoadingText(dialog);
    loading->setText(loadingText);
    dialog->addCustomerView(loading);
    dialog->addCancel();
    QPointer<AppDialog> guard(dialog);
    runningDownloads.insert(info.id, guard);

    const QString path = AppWindow::getAppPath(&info);
    const int appId = info.id;
    const auto failed = std::make_shared<bool>(false);
    NetHelper* download = NetHelper::get(
        QStringLiteral("app/%1.bpak").arg(info.id),
        [guard, owner, path, appId, failed](NetHelper*, int code, QByteArray& body) {
            bool written = false;
            if (code == 0) {
                if (acceptsPackage(packageHeaderOf(body), appId))
                    written = writeFile(body, path);
                else
                    qWarning() << "refused the downloaded package of app" << appId;
            }
            if (!guard)
                return;
            if (written) {
                guard->confirm();
                return;
            }
            *failed = true;
            guard->cancel();
            showStartFailed(owner, tr("tip_bad_network"));
        },
        false, downloadAttempts, retryDelayMs, false, false);
    download->setLimits(packageLimits);
    QPointer<NetHelper> request(download);
    download->request();

    const int result = dialog->make(true);
    runningDownloads.remove(appId);
    // Cancelled, or the dialog went with its window: the download stops
    // here and reports nothing.
    if (request)
        request->cancel(false);
    if (result == AppDialog::Confirm)
        return PackageDownload::Written;
    return *failed ? PackageDownload::Failed : PackageDownload::Cancelled;
}
