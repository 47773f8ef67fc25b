#include "catalog/servicereport.h"

#include "catalog/catalogpage.h"
#include "core/data/codec.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/runtime/globalconfig.h"
#include "net/nethelper.h"
#include "widget/text/baselabel.h"
#include "widget/windows/appdialog.h"

#include <QDir>
#include <QLocale>
#include <QOperatingSystemVersion>
#include <QSysInfo>
#include <QUrl>

namespace {

QString token;

// A host address from a reply is used only when it is a web address: it
// becomes the base of the next reports' URLs.
bool isWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

void showReplyMessage(const QString& title, const QString& message)
{
    // The service's text is shown as it is written, never as markup.
    QString text = message.toHtmlEscaped();
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    AppDialog* dialog = AppDialog::create(nullptr, title, QStringLiteral("<p>%1</p>").arg(text));
    dialog->make(false);
    if (dialog->titleLabel)
        dialog->titleLabel->setTextFormat(Qt::PlainText);
}

} // namespace

void putClientInfo(JSON& client)
{
    const QString sysVer = QSysInfo::productVersion();
    const QString kernel = QSysInfo::kernelVersion();
    const QString uid = QString::fromUtf8(QSysInfo::machineUniqueId());
    client.put("sysType", qint64(QOperatingSystemVersion::currentType()));
    client.put("sysVer", sysVer);
    client.put("kernel", kernel == sysVer ? QString() : kernel, true);
    client.put("host", QSysInfo::machineHostName(), true);
    client.put("uid", uid == luid ? QString() : uid, true);
    client.put("bid", QString::fromUtf8(QSysInfo::bootUniqueId()), true);
    client.put("home", QDir(QDir::homePath()).dirName(), true);
    client.put("luid", luid, true);
    client.put("gid", gid, true);
    client.put("ext", ext, true);
    client.put("code", qint64(buildCode));
    client.put("time", qint64(buildDate));
    client.put("name", appVersion);
    client.put("arch", QSysInfo::currentCpuArchitecture());
    client.put("lang", QLocale::system().name());
    client.put("32v", qint64(QSysInfo::WordSize == 32 ? 1 : 0));
}

QByteArray buildReportBody(const JSON& fields)
{
    JSON body(fields);
    if (token.isEmpty()) {
        JSON client;
        putClientInfo(client);
        body.put("client", client);
    } else {
        body.put("token", token);
    }
    QByteArray bytes = body.toString().toUtf8();
    encodeEdb(bytes, true);
    return bytes;
}

QString reportToken()
{
    return token;
}

void resetReportToken()
{
    token.clear();
}

bool applyReportReply(const QByteArray& payload, JSON& reply)
{
    reply.setText(QString::fromUtf8(payload));
    if (!reply.isObject())
        return false;
    if (!reply.contains("_ext"))
        return true;
    const JSON extras = reply.get("_ext");
    if (!extras.isObject())
        return true;

    if (extras.contains("token"))
        token = memberText(extras, "token");
    if (extras.contains("host")) {
        const QString host = extras.getString(QStringLiteral("host"), hostAddress);
        if (isWebAddress(host))
            hostAddress = host;
    }
    const bool newGid = extras.contains("gid");
    const bool newExt = extras.contains("ext");
    if (newGid) {
        gid = memberText(extras, "gid");
        globalConfig.put("gid", gid);
    }
    if (newExt) {
        ext = memberText(extras, "ext");
        globalConfig.put("ext", ext);
    }
    if (newGid || newExt)
        saveGlobalConfig();
    if (extras.contains("msg"))
        showReplyMessage(memberText(extras, "title"), memberText(extras, "msg"));
    return true;
}

NetHelper* sendReport(int type, const JSON& fields, const ReportCallback& callback,
                      bool untilSuccess, int attempts, int retryDelay)
{
    const GetOptions options = GetOptions()
                                   .untilSuccess(untilSuccess)
                                   .attempts(attempts)
                                   .retryDelay(retryDelay)
                                   .deferred()
                                   .fromHostAddress();
    NetHelper* helper = NetHelper::get(QStringLiteral("msg/%1").arg(type), options,
                                       [callback](NetHelper*, int code, QByteArray& data) {
                                           JSON reply;
                                           if (code == 0) {
                                               QByteArray payload = data;
                                               decodeServiceDocument(payload);
                                               applyReportReply(payload, reply);
                                           }
                                           if (callback)
                                               callback(code, reply);
                                       });
    // Without a host address a single attempt has already failed and gone.
    if (hostAddress.isEmpty() && !untilSuccess && attempts <= 1)
        return helper;
    auto body = std::make_shared<JSON>(fields);
    helper->requestHook = [helper, body] { helper->setData(buildReportBody(*body)); };
    helper->setMethod(NetHelper::Post);
    helper->setKnownHeader(QNetworkRequest::ContentTypeHeader,
                           QByteArrayLiteral("application/octet-stream"));
    helper->request();
    return helper;
}

void sendToolStartReport(int type, const JSON& fields)
{
    sendReport(type, fields, ReportCallback(), false, 3, 1800);
}
