#pragma once

#include "core/data/appinfo.h"

#include <QApplication>
#include <QByteArray>
#include <QSet>

#include <functional>

namespace platform {
class SingleInstance;
}

// Process-wide state of the run loop and of the application object.
extern bool runFlag;    // the run loop of main goes on while set
extern bool rebootFlag; // main starts the program again after the loop
// Qt key codes held down, as the application delivered their presses.
extern QSet<int> pressedKeys;
// When the last version statement arrived (ms since the epoch); the process
// start until then.
extern qint64 lastUpdateCheckTime;

// The program's application object: one primary instance per user (a later
// start only hands its command line over), the run loop's flags, the limit
// of icon downloads, the catalogue's notifications, and an application-wide
// look at every event (held keys and buttons, the system theme, a daily
// update check when the user comes back).
class MainApplication final : public QApplication
{
    Q_OBJECT

public:
    // `instance` tells primary from secondary and carries the messages
    // (taken over); null: the real one of this user.
    MainApplication(int& argc, char** argv, platform::SingleInstance* instance = nullptr);
    ~MainApplication() override;

    bool isPrimary() const;
    bool isSecondary() const;
    quint32 instanceId() const;
    // Hands `message` to the primary; true when it was delivered (see
    // SingleInstance::sendMessage).
    bool sendMessage(const QByteArray& message, int timeoutMs);

    bool notify(QObject* receiver, QEvent* event) override;

signals:
    // The catalogue was loaded or reloaded.
    void appInfoReady();
    // The icon of `info` was stored; match the record by id.
    void appIconReady(const AppInfo* info);
    // A later start sent its command line.
    void receivedMessage(quint32 instanceId, QByteArray message);

public slots:
    void markFinished();
    void markUnFinished();
    void markReboot();
    void reboot();
    // Raises the limit to `count`; it is never lowered.
    void setMaxDownloadIconCount(int count);
    int maxDownloadIconCount();

private:
    platform::SingleInstance* m_instance;
};

// Whether the check on return to the program is due: more than 24 hours
// after the last version statement.
bool dailyUpdateCheckDue(qint64 now, qint64 lastCheck);

// Runs `exec` (the application's event loop) while runFlag is set: an exit
// that leaves the flag set starts the loop again, once per exit. A loop that
// refuses to run (-1) ends it rather than spinning.
int runMainLoop(const std::function<int()>& exec = &QApplication::exec);
