#include "core/appidentity.h"

#include "core/globals.h"

#include <QCoreApplication>

void setAppIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Corvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Brimlet"));
    QCoreApplication::setApplicationVersion(appVersion);
}
