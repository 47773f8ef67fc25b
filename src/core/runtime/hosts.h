#pragma once

#include <QString>
#include <QStringList>

// The download service: its alternative base addresses and the base URL of
// relative request paths.
extern QStringList hostList;
extern QString baseUrl;

// The version part of the service's paths ("v1").
QString apiVersion();

// The service hosts: the build setting BRIMLET_SERVICE_HOSTS, unless the
// environment variable of the same name names hosts (separated by blanks,
// commas or semicolons).
QStringList serviceHosts();

// Fills hostList and sets baseUrl to its first entry + "/" + apiVersion().
void buildHostList();
