#include "core/data/appidentity.h"

#include "core/data/globals.h"

#include <QCoreApplication>

void setAppIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Corvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Brimlet"));
    QCoreApplication::setApplicationVersion(appVersion);
}
