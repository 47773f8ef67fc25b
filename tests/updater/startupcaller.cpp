// The program's start-up, as far as an install that was cut off goes: the
// recovery main runs first and, when it leaves the install unfinished, the
// dialog and its retries. Prints what it came to, one line each; the dialogs
// are answered in turn by the arguments ("Retry", or "stop" for a close,
// as the user may end it).
//
//   startupcaller <installed program> [answers...]

#include "shell/startup.h"
#include "shell/update.h"
#include "widget/windows/appdialog.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    updateProgramPath = QString::fromLocal8Bit(argv[1]);
    QStringList answers;
    for (int i = 2; i < argc; ++i)
        answers << QString::fromLocal8Bit(argv[i]);

    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&answers] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<AppDialog*>(widget);
            if (!dialog || !dialog->isVisible() || dialog->finished)
                continue;
            say(QStringLiteral("dialog: ") + dialog->title);
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            if (answer == QLatin1String("Retry"))
                dialog->extra();
            else
                dialog->cancel();
        }
    });
    answering.start(20);

    bool unfinished = false;
    if (recoverInterruptedUpdate(&unfinished)) {
        say(QStringLiteral("restart"));
        return 0;
    }
    if (!unfinished) {
        say(QStringLiteral("go on"));
        return 0;
    }
    say(QStringLiteral("unfinished"));
    say(retryInterruptedUpdate() ? QStringLiteral("restart") : QStringLiteral("stop"));
    return 0;
}
