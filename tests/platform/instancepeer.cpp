// A program of its own for the single-instance tests: two real processes
// that find each other the way two starts of Brimlet do.
//
//   instancepeer <folder> [message]
//
// Prints "primary" or "secondary" first. A primary then prints
// "message <id> <base64>" for each message it receives, until it is ended.
// A secondary sends `message` (or, given "-", its standard input), prints
// "sent 1" or "sent 0", and exits with 0.
#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    platform::LocalSingleInstance instance(QStringLiteral("brimlet"), nullptr, args.at(1));
    if (instance.isSecondary()) {
        std::printf("secondary\n");
        std::fflush(stdout);
        QByteArray message = args.size() > 2 ? args.at(2).toUtf8() : QByteArray();
        if (message == "-") {
            QFile in;
            in.open(stdin, QIODevice::ReadOnly);
            message = in.readAll();
        }
        std::printf("sent %d\n", instance.sendMessage(message, 2000) ? 1 : 0);
        return 0;
    }
    std::printf("primary\n");
    std::fflush(stdout);
    QObject::connect(&instance, &platform::SingleInstance::receivedMessage,
                     [](quint32 id, const QByteArray& message) {
                         std::printf("message %u %s\n", id, message.toBase64().constData());
                         std::fflush(stdout);
                     });
    return app.exec();
}
