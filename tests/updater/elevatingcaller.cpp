// The program an administrator's update replaces, as far as the hand-over
// goes: it starts the installation's updater through pkexec as the program
// does, passing its own process as the one to wait for, and ends `delay` ms
// after that returned.
//
//   elevatingcaller <program> <work folder> <delay ms> <hand-over ms> [arguments...]

#include "platform/elevate.h"

#include <QStringList>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 5)
        return 2;
    QStringList arguments{QStringLiteral("--waitPid=%1").arg(::getpid())};
    for (int i = 5; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const bool started =
        platform::runElevated(QString::fromLocal8Bit(argv[1]), arguments,
                              QString::fromLocal8Bit(argv[2]), 120000, std::atoi(argv[4]));
    std::printf("%s\n", started ? "started" : "not started");
    std::fflush(stdout);
    QThread::msleep(static_cast<unsigned long>(std::atoi(argv[3])));
    return started ? 0 : 1;
}
