#include "core/appidentity.h"

#include "core/globals.h"

#include <QCoreApplication>

void setAppIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Brimlet"));
    QCoreApplication::setApplicationName(QStringLiteral("Brimlet"));
    QCoreApplication::setApplicationVersion(appVersion);
}
