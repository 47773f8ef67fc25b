#include "shell/packagedownload_p.h"

#include "core/data/fileio.h"
#include "core/data/translations.h"
#include "net/nethelper.h"
#include "widget/display/loadingtext.h"
#include "widget/windows/appdialog.h"
#include "widget/windows/appwindow.h"

#include <QHash>
#include <QNetworkReply>
#include <QPointer>
#include <QtDebug>

#include <memory>

namespace {

constexpr int downloadAttempts = 3;
constexpr int packageRetryDelayMs = 1800;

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

namespace {

// Why a request brought no package: its HTTP status, or the network's error,
// and the path it asked for (never the host's query or credentials).
QString requestFailure(NetHelper* request, int code, const QByteArray& errorText,
                       const QString& path)
{
    QNetworkReply* reply = request ? request->getReply() : nullptr;
    const QString asked = reply ? reply->url().path() : path;
    const int status = request ? request->getCode() : 0;
    if (status != 0)
        return QStringLiteral("HTTP %1 for %2").arg(status).arg(asked);
    const QString text = QString::fromUtf8(errorText).trimmed();
    return QStringLiteral("%1 for %2 (error %3)")
        .arg(text.isEmpty() ? QStringLiteral("no answer") : text, asked)
        .arg(code);
}

} // namespace

PackageDownload downloadPackage(QWidget* parent, const AppInfo& info, const QString& loadingText,
                                QString* failure)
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
    const auto why = std::make_shared<QString>();
    const QString remotePath = QStringLiteral("app/%1.bpak").arg(info.id);
    NetHelper* download = NetHelper::get(
        remotePath,
        GetOptions().attempts(downloadAttempts).retryDelay(packageRetryDelayMs).deferred(),
        [guard, owner, path, appId, failed, why, remotePath](NetHelper* request, int code,
                                                             QByteArray& body) {
            bool written = false;
            if (code != 0) {
                *why = requestFailure(request, code, body, remotePath);
            } else if (!acceptsPackage(packageHeaderOf(body), appId)) {
                *why = QStringLiteral("the reply for %1 is no complete package of app %2")
                           .arg(remotePath)
                           .arg(appId);
            } else {
                written = writeFile(body, path);
                if (!written)
                    *why = QStringLiteral("cannot write %1").arg(path);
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
        });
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
    if (failure)
        *failure = *why;
    return *failed ? PackageDownload::Failed : PackageDownload::Cancelled;
}
