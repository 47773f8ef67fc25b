#include "core/appidentity.h"

#include "core/globals.h"

#include <QCoreApplication>

// resources.cpp: referencing it keeps the resources in every program.
void ensureResourcesRegistered();

void setAppIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Brimlet"));
    QCoreApplication::setApplicationName(QStringLiteral("Brimlet"));
    QCoreApplication::setApplicationVersion(appVersion);
    ensureResourcesRegistered();
}
