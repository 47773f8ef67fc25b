#include "core/runtime/hosts.h"

#include <QRegularExpression>

#ifndef BRIMLET_SERVICE_HOSTS
#error "BRIMLET_SERVICE_HOSTS must name the service hosts"
#endif

QStringList hostList;
QString baseUrl;

namespace {

QStringList splitHosts(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    QStringList hosts = text.split(separators, Qt::SkipEmptyParts);
    for (QString& host : hosts) {
        while (host.endsWith(QLatin1Char('/')))
            host.chop(1);
    }
    hosts.removeAll(QString());
    return hosts;
}

} // namespace

QString apiVersion()
{
    return QStringLiteral("v1");
}

QStringList serviceHosts()
{
    const QStringList fromEnvironment = splitHosts(qEnvironmentVariable("BRIMLET_SERVICE_HOSTS"));
    return fromEnvironment.isEmpty() ? splitHosts(QStringLiteral(BRIMLET_SERVICE_HOSTS))
                                     : fromEnvironment;
}

void buildHostList()
{
    hostList = serviceHosts();
    baseUrl = hostList.isEmpty() ? QString() : hostList.first() + QLatin1Char('/') + apiVersion();
}
