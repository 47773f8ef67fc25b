#include "updater/updater_p.h"

#include <QCoreApplication>
#include <QtDebug>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    UpdaterOptions options;
    QString error;
    if (!parseUpdaterArgs(QCoreApplication::arguments().mid(1), &options, &error)) {
        qCritical().noquote() << "brimlet-updater:" << error;
        return 2;
    }
    return runUpdater(options);
}
