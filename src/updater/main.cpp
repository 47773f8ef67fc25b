#include "updater/processplace_p.h"
#include "updater/processstate_p.h"
#include "updater/standardstreams_p.h"
#include "updater/updater_p.h"

#include <QCoreApplication>
#include <QtDebug>

#include <unistd.h>

namespace {

// Qt's own messages go where the log lines go, and hold nothing either.
void writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    writeStandard(STDERR_FILENO, qFormatLogMessage(type, context, message).toLocal8Bit() + '\n');
}

} // namespace

int main(int argc, char* argv[])
{
    takeProcessState();
    qInstallMessageHandler(writeMessage);
    QCoreApplication app(argc, argv);
    UpdaterOptions options;
    QString error;
    if (!parseUpdaterArgs(QCoreApplication::arguments().mid(1), &options, &error)) {
        qCritical().noquote() << "brimlet-updater:" << error;
        return 2;
    }
    const int code = runUpdater(options);
    leaveOwnCgroup();
    return code;
}
